#pragma once
// The synthesizer's bindings: one per control of the layout (controls_for), the value text of
// tooltips (display_text), and the bindings of its own: Shown (a tooltip with the parameter's
// name and value) and CutoffKnob (a cutoff knob that moves in semitones while Cutoff Tuned is
// on). Main thread only.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ostrel/src/view_cells.h"
#include "quillet-model/binding.h"
#include "quillet-model/param_knob.h"
#include "quillet-model/wrapping_bindings.h"

namespace ostrel {

using OperatorViewCell = std::shared_ptr<OperatorView>;
// The pixel scale the LCD widgets last drew with; they store it, the LCD bindings read it.
using LcdScaleCell = std::shared_ptr<float>;

// Table index of a parameter's textual id ("op3-fine"); a name no parameter has is a
// programming error.
uint32_t param_index_of_id(std::string_view id);
// The parameter a knob, fader or button control drives: its name with '_' as '-'.
uint32_t param_of_control(std::string_view name);
// The parameter a radio group drives ("quality" is Quality, 331).
uint32_t param_of_radio_group(std::string_view group);

// The text shown for a parameter's current value (`values` are table values, one per
// parameter): the engine's readout, the note name of a tuned cutoff, or the division label of
// a synced rate; empty for parameters the engine does not describe.
std::string display_text(std::span<const float> values, std::size_t index);

// Whether operator k (1..6) is a carrier of the algorithm at table value `algo` (0..31).
bool is_carrier(int k, float algo);

// The wrapped binding with the tooltip "{name}  {display_text}" of its parameter.
class Shown final : public quillet::WrappingBinding {
  public:
    Shown(std::unique_ptr<quillet::Binding> inner, uint32_t param);
    std::optional<std::string> describe(const quillet::Model& model) const override;

  private:
    uint32_t param_;
};

// Filter Cutoff: a plain knob while Cutoff Tuned is off; while on, the knob's position is the
// note over four octaves (C0..C4) and every drag, wheel step or reset lands on a semitone.
class CutoffKnob final : public quillet::Binding {
  public:
    CutoffKnob();
    void on_event(const quillet::ControlEvent& event, quillet::Edit& edit) override;
    quillet::ControlState display(const quillet::Model& model) const override;
    std::vector<uint32_t> params() const override;
    std::optional<std::string> attach(const quillet::ControlInfo& control,
                                      std::span<const quillet::bridge::ParamSpec> specs) override;

    // Knob position 0..1 of a cutoff in Hz while tuned, and the cutoff of a position.
    static float position_of(float hz);
    static float cutoff_at(float position);

  private:
    quillet::ParamKnob plain_;
    std::optional<double> running_;  // knob position during a tuned drag
};

// The 191 bindings in control order.
std::vector<std::unique_ptr<quillet::Binding>> controls_for(LcdScaleCell lcd_scale,
                                                            OperatorViewCell op_view);

}  // namespace ostrel
