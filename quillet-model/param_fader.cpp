/*
 * Implements the geometry and pointer handling shared by faders and selectors. FaderTrack converts
 * between a pointer's height and a normalised value using the cap length and the travel left over.
 * TrackBinding turns press, click, drag and wheel events into edits on its one parameter: a press
 * on the track, off the cap, arms a jump target that the following click applies, while drags and
 * the wheel go through the shared DragState and wheel_turn helpers. ParamFader and ParamSelector
 * differ only in what they display and which parameters attach accepts; attach stores the track,
 * so it has to run before events are handled.
 */
#include "quillet-model/param_fader.h"

#include <algorithm>
#include <cmath>

namespace quillet {

// ---- FaderTrack ----

FaderTrack FaderTrack::of(const ControlInfo& control) {
    FaderTrack t{control.x, control.y, control.width, control.height, 0.0f};
    // Example: a 20 by 200 control gives min(12, 50) = 12 as the cap length.
    t.cap = std::min(0.6f * control.width, 0.25f * control.height);
    return t;
}

float FaderTrack::travel() const {
    // The floor of 1 keeps value_at from dividing by zero or a negative number when the cap fills
    // the track. Example: height 200 and cap 12 give a travel of 188.
    return std::max(height - cap, 1.0f);
}

bool FaderTrack::on_cap(float v, float px, float py) const {
    // Value 1 puts the cap's top at y and value 0 puts it at y + travel. Example: y 0, travel 188
    // and v 0.5 give a top of 94, so the cap spans 94 to 106.
    const float top = y + (1.0f - v) * travel();
    return px >= x && px < x + width && py >= top && py < top + cap;
}

std::optional<float> FaderTrack::value_at(float py) const {
    // Inverts on_cap's mapping for the cap's centre, y + cap/2 + (1 - v) * travel. Example: y 0,
    // cap 12, travel 188 and py 100 give 1 - 94/188 = 0.5; points past either end clamp to 1 or 0.
    const float v = 1.0f - (py - (y + cap / 2.0f)) / travel();
    if (std::isnan(v)) return std::nullopt;
    return std::clamp(v, 0.0f, 1.0f);
}

// ---- TrackBinding ----

void TrackBinding::on_event(const ControlEvent& event, Edit& edit) {
    const Model& model = edit.model();
    // A parameter outside the model's table makes the binding ignore every event.
    if (!model.contains(param_)) return;
    if (const auto* p = event.get<ControlEvent::Press>()) {
        // Every press drops an earlier target first, so a right press or a press on the cap leaves
        // nothing armed.
        jump_.reset();
        if (p->button != MouseButton::Left) return;
        if (!track_.on_cap(model.get_normalized(param_), p->x, p->y)) jump_ = track_.value_at(p->y);
    } else if (const auto* c = event.get<ControlEvent::Click>()) {
        // The target is taken out whichever branch runs, so a press arms at most one jump.
        const std::optional<float> jump = std::exchange(jump_, std::nullopt);
        // A reset click wins over an armed jump.
        if (is_reset_click(*c))
            reset_to_default(edit, param_);
        else if (jump)
            one_gesture(edit, param_, [&] { edit.set_normalized(param_, *jump); });
    } else if (event.get<ControlEvent::DragStart>()) {
        // A press that becomes a drag must not also jump when a click follows.
        jump_.reset();
        drag_.start(edit, param_);
    } else if (const auto* m = event.get<ControlEvent::DragMove>()) {
        // The track's travel is the drag distance for the full range, so a drag spanning the track
        // moves the value from one end to the other.
        drag_.move(edit, param_, *m, track_.travel(), feel_.fine);
    } else if (event.get<ControlEvent::DragEnd>()) {
        drag_.finish(edit, param_);
    } else if (const auto* w = event.get<ControlEvent::Wheel>()) {
        wheel_turn(edit, param_, *w, feel_.wheel_step, feel_.fine);
    }
}

// ---- ParamFader ----

ControlState ParamFader::display(const Model& model) const {
    ControlState s;
    // Outside the table the default ControlState is shown.
    if (model.contains(param_)) s.value = model.get_normalized(param_);
    return s;
}

std::optional<std::string> ParamFader::attach(const ControlInfo& control,
                                              std::span<const bridge::ParamSpec> specs) {
    if (!control.is(ControlKind::Fader)) return wrong_kind_message(control, "ParamFader", "faders");
    if (param_ >= specs.size()) return missing_param_message(param_, specs.size());
    if (auto error = continuous_param_check("ParamFader", specs[param_])) return error;
    // The track is stored only once every check has passed.
    attach_track(control);
    return std::nullopt;
}

// ---- ParamSelector ----

ControlState ParamSelector::display(const Model& model) const {
    ControlState s;
    if (!model.contains(param_)) return s;
    s.value = model.get_normalized(param_);
    // The positions let the view draw the selector's stops.
    s.steps = steps_of(model.param_spec(param_));
    return s;
}

std::optional<std::string> ParamSelector::attach(const ControlInfo& control,
                                                 std::span<const bridge::ParamSpec> specs) {
    if (!control.is(ControlKind::Selector))
        return wrong_kind_message(control, "ParamSelector", "selectors");
    if (param_ >= specs.size()) return missing_param_message(param_, specs.size());
    const bridge::ParamSpec& spec = specs[param_];
    // Only the Continuous kind is refused here; any other kind attaches.
    if (spec.kind == bridge::ParamKind::Continuous)
        return "uses ParamSelector on param \"" + std::string(spec.name) +
               "\", which is continuous. ParamSelector needs a stepped param; use a knob or "
               "fader control for continuous ones";
    attach_track(control);
    return std::nullopt;
}

}  // namespace quillet
