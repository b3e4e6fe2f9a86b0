#pragma once
// Switches: a toggle that flips a two-state parameter on every click, and one button of a
// radio group that selects its own position of a list parameter. Main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "quillet-model/binding.h"

namespace quillet {

class ParamToggle final : public Binding {
  public:
    explicit ParamToggle(uint32_t param) : param_(param) {}
    // Click: the value flips (1 minus the rounded normalised value), as one gesture.
    void on_event(const ControlEvent& event, Edit& edit) override;
    // Normalised value, 2 steps.
    ControlState display(const Model& model) const override;
    std::vector<uint32_t> params() const override { return {param_}; }
    // A toggle or button control (with a two-frame sprite if it has one); a toggle parameter.
    std::optional<std::string> attach(const ControlInfo& control,
                                      std::span<const bridge::ParamSpec> specs) override;

  private:
    uint32_t param_;
};

class ParamRadio final : public Binding {
  public:
    // The button takes its position from its control when attached.
    explicit ParamRadio(uint32_t param) : param_(param) {}
    // The button made for one place, checked when attached.
    ParamRadio(uint32_t param, std::string_view group, uint16_t position)
        : param_(param), made_for_(Place{std::string(group), position}), position_(position) {}

    // Click: when the parameter is not at this button's position, set it there as one gesture.
    void on_event(const ControlEvent& event, Edit& edit) override;
    // 1 when the parameter is at this position, else 0; 2 steps.
    ControlState display(const Model& model) const override;
    std::vector<uint32_t> params() const override { return {param_}; }
    // A radio control (of the group and position it was made for, if any); a list parameter
    // with one label per button of the group.
    std::optional<std::string> attach(const ControlInfo& control,
                                      std::span<const bridge::ParamSpec> specs) override;

    uint16_t position() const { return position_; }

  private:
    struct Place {
        std::string group;
        uint16_t item = 0;
    };
    uint32_t param_;
    std::optional<Place> made_for_;
    uint16_t position_ = 0;
};

}  // namespace quillet
