#pragma once
// Bindings of controls that ask the view to do something rather than change a value: tabs
// (show a page), panel buttons (open a panel), the preset box and the preset commands. They
// leave requests in the model; the view carries them out. Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillet-model/binding.h"

namespace quillet {

class TabButton final : public Binding {
  public:
    // A tab, optionally lit from a parameter (at least 0.5 lights it).
    explicit TabButton(std::optional<uint32_t> param = std::nullopt) : param_(param) {}
    // A tab made for one place of one page group, checked when attached.
    TabButton(std::string_view group, uint16_t item, std::optional<uint32_t> param = std::nullopt)
        : param_(param), made_for_(Place{std::string(group), item}) {}

    // Press: request to show this tab's page.
    void on_event(const ControlEvent& event, Edit& edit) override;
    ControlState display(const Model& model) const override;
    std::vector<uint32_t> params() const override;
    std::optional<std::string> attach(const ControlInfo& control,
                                      std::span<const bridge::ParamSpec> specs) override;

  private:
    struct Place {
        std::string group;
        uint16_t item = 0;
    };
    std::optional<uint32_t> param_;
    std::optional<Place> made_for_;
    ControlId control_ = 0;
};

class PanelButton final : public Binding {
  public:
    // Lit while `is_open` says so (never without one); depends on `params` for repainting.
    explicit PanelButton(std::function<bool(const Model&)> is_open = {},
                         std::vector<uint32_t> params = {})
        : is_open_(std::move(is_open)), params_(std::move(params)) {}

    // Click: request to open the panel belonging to this control.
    void on_event(const ControlEvent& event, Edit& edit) override;
    ControlState display(const Model& model) const override;
    std::vector<uint32_t> params() const override { return params_; }
    // A button or action control.
    std::optional<std::string> attach(const ControlInfo& control,
                                      std::span<const bridge::ParamSpec> specs) override;

  private:
    std::function<bool(const Model&)> is_open_;
    std::vector<uint32_t> params_;
    ControlId control_ = 0;
};

// The preset name box: a press in the left arrow zone steps to the previous preset, in the
// right one to the next, anywhere between opens the browser; the click carries it out.
class PresetButton final : public Binding {
  public:
    enum class Zone : uint8_t { Previous, Browse, Next };

    void on_event(const ControlEvent& event, Edit& edit) override;
    // The preset control.
    std::optional<std::string> attach(const ControlInfo& control,
                                      std::span<const bridge::ParamSpec> specs) override;

    // The zone under x: each arrow zone is min(0.25 times the width, 16) units wide.
    Zone zone_at(float x) const;

  private:
    ControlId control_ = 0;
    float x_ = 0.0f;
    float width_ = 0.0f;
    std::optional<Zone> pressed_;
};

enum class PresetCommandKind : uint8_t { Save, SaveAs, Init, Random, Previous, Next, Browse };

// An action button that runs one preset command on a click; its tooltip names the command.
class PresetCommand final : public Binding {
  public:
    explicit PresetCommand(PresetCommandKind command) : command_(command) {}

    void on_event(const ControlEvent& event, Edit& edit) override;
    std::optional<std::string> describe(const Model& model) const override;
    // An action control.
    std::optional<std::string> attach(const ControlInfo& control,
                                      std::span<const bridge::ParamSpec> specs) override;

    // "Save preset", "Save preset as…", ... "Browse presets".
    static std::string_view name(PresetCommandKind command);

  private:
    PresetCommandKind command_;
    ControlId control_ = 0;
};

}  // namespace quillet
