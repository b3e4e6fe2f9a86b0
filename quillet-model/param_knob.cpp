/*
 * Routes a knob's drag, wheel and click events to edits on its one parameter and reports what the
 * view draws. Drags use the shared DragState with the feel's travel as the distance for the full
 * range, the wheel goes through wheel_turn, and only a reset click does anything. display gives
 * the normalised value, the arc origin and the list steps; attach checks the control kind and the
 * parameter.
 */
#include "quillet-model/param_knob.h"

namespace quillet {

void ParamKnob::on_event(const ControlEvent& event, Edit& edit) {
    if (event.get<ControlEvent::DragStart>()) {
        drag_.start(edit, param_);
    } else if (const auto* m = event.get<ControlEvent::DragMove>()) {
        drag_.move(edit, param_, *m, feel_.travel, feel_.fine);
    } else if (event.get<ControlEvent::DragEnd>()) {
        drag_.finish(edit, param_);
    } else if (const auto* w = event.get<ControlEvent::Wheel>()) {
        wheel_turn(edit, param_, *w, feel_.wheel_step, feel_.fine);
    } else if (const auto* c = event.get<ControlEvent::Click>()) {
        // A click that is not a reset click does nothing.
        if (is_reset_click(*c)) reset_to_default(edit, param_);
    }
}

ControlState ParamKnob::display(const Model& model) const {
    ControlState s;
    // Outside the table the default ControlState is shown.
    if (!model.contains(param_)) return s;
    s.value = model.get_normalized(param_);
    s.origin = model.origin(param_);
    s.steps = steps_of(model.param_spec(param_));
    return s;
}

std::optional<std::string> ParamKnob::attach(const ControlInfo& control,
                                             std::span<const bridge::ParamSpec> specs) {
    if (!control.is(ControlKind::Knob)) return wrong_kind_message(control, "ParamKnob", "knobs");
    if (param_ >= specs.size()) return missing_param_message(param_, specs.size());
    return continuous_param_check("ParamKnob", specs[param_]);
}

}  // namespace quillet
