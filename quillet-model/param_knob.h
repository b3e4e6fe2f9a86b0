#pragma once
// A knob driving one parameter: vertical drags move it (up raises), the wheel nudges it, a
// double click or a command-click returns it to its default. Main thread only.

#include <cstdint>

#include "quillet-model/binding.h"

namespace quillet {

class ParamKnob final : public Binding {
  public:
    explicit ParamKnob(uint32_t param, DragFeel feel = {}) : param_(param), feel_(feel) {}

    // Drags move the value by dy / travel (DragState), the wheel by wheel_turn, a reset click
    // returns the default.
    void on_event(const ControlEvent& event, Edit& edit) override;
    // Normalised value; origin 0.5 for a bipolar parameter; the steps of a list.
    ControlState display(const Model& model) const override;
    std::vector<uint32_t> params() const override { return {param_}; }
    // A knob control, and a continuous or list parameter.
    std::optional<std::string> attach(const ControlInfo& control,
                                      std::span<const bridge::ParamSpec> specs) override;

  private:
    uint32_t param_;
    DragFeel feel_;
    DragState drag_;
};

}  // namespace quillet
