#pragma once
// Bindings that wrap another one and change one aspect of it: its tooltip (Described) or its
// dimmed look (Dimmed). Everything else is the wrapped binding's. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quillet-model/binding.h"

namespace quillet {

// Forwards every slot to the wrapped binding.
class WrappingBinding : public Binding {
  public:
    void on_event(const ControlEvent& event, Edit& edit) override;
    ControlState display(const Model& model) const override;
    std::vector<uint32_t> params() const override;
    std::optional<std::string> describe(const Model& model) const override;
    Cursor cursor(const Model& model) const override;
    std::optional<std::string> attach(const ControlInfo& control,
                                      std::span<const bridge::ParamSpec> specs) override;

    const Binding& inner() const { return *inner_; }

  protected:
    explicit WrappingBinding(std::unique_ptr<Binding> inner);
    std::unique_ptr<Binding> inner_;
};

// The wrapped binding with its own tooltip: a fixed text, or a text made from the model; when
// the function gives none, the wrapped binding's tooltip.
class Described final : public WrappingBinding {
  public:
    using TextFn = std::function<std::optional<std::string>(const Model&)>;
    Described(std::unique_ptr<Binding> inner, std::string text);
    Described(std::unique_ptr<Binding> inner, TextFn text);

    std::optional<std::string> describe(const Model& model) const override;

  private:
    TextFn text_;
};

// The wrapped binding, drawn dimmed while `test` holds over the model. It still works. It also
// depends on `extra_params` (what the test reads), so a change of those repaints it.
class Dimmed final : public WrappingBinding {
  public:
    Dimmed(std::unique_ptr<Binding> inner, std::function<bool(const Model&)> test,
           std::vector<uint32_t> extra_params = {});

    ControlState display(const Model& model) const override;
    std::vector<uint32_t> params() const override;

  private:
    std::function<bool(const Model&)> test_;
    std::vector<uint32_t> extra_params_;
};

}  // namespace quillet
