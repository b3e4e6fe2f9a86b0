/*
 * Implements the two switch bindings. A toggle click flips its parameter between normalised 0 and
 * 1, and a radio click moves a list parameter to the button's own position; each change is wrapped
 * in one gesture, so a click logs a begin and an end around it and leaves one undo entry. attach
 * checks the control kind and the parameter's shape, and for a radio button it also reads the
 * button's position from the control, so display and clicks depend on attach having run.
 */
#include "quillet-model/param_switch.h"

#include <cmath>

namespace quillet {

namespace {

// The same description ends both kind errors ParamRadio can return.
constexpr std::string_view kRadioDrives = "radio buttons (radio.<group>.<position>)";

// Wraps the text in double quotes with no escaping, for error messages.
std::string quoted(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 2);
    out += '"';
    out += s;
    out += '"';
    return out;
}

}  // namespace

// ---- ParamToggle ----

void ParamToggle::on_event(const ControlEvent& event, Edit& edit) {
    if (!event.get<ControlEvent::Click>() || !edit.model().contains(param_)) return;
    // Rounding first makes a value between the ends flip to the far side: 0.3 rounds to 0 and
    // becomes 1, and 0.7 rounds to 1 and becomes 0.
    const float n = 1.0f - std::round(edit.model().get_normalized(param_));
    one_gesture(edit, param_, [&] { edit.set_normalized(param_, n); });
}

ControlState ParamToggle::display(const Model& model) const {
    ControlState s;
    if (model.contains(param_)) s.value = model.get_normalized(param_);
    s.steps = 2;
    return s;
}

std::optional<std::string> ParamToggle::attach(const ControlInfo& control,
                                               std::span<const bridge::ParamSpec> specs) {
    // Both toggle and button controls may carry a toggle.
    if (!control.is(ControlKind::Toggle) && !control.is(ControlKind::Button))
        return wrong_kind_message(control, "ParamToggle", "toggles and buttons");
    if (param_ >= specs.size()) return missing_param_message(param_, specs.size());
    const bridge::ParamSpec& spec = specs[param_];
    if (spec.kind != bridge::ParamKind::Toggle)
        return "uses ParamToggle on param " + quoted(spec.name) +
               ", which is not a toggle. Make it ParamSpec::toggle(..)";
    // A control with no sprite passes; a sprite is accepted only when it has exactly two frames.
    if (control.sprite && control.sprite->frames != 2) {
        const std::string n = std::to_string(control.sprite->frames);
        return "has skin " + quoted(control.sprite->name) + " of " + n + " frames, a " + n +
               "-way switch, but is bound with ParamToggle, which flips between two. Bind it "
               "with ParamSelector to a stepped param";
    }
    return std::nullopt;
}

// ---- ParamRadio ----

void ParamRadio::on_event(const ControlEvent& event, Edit& edit) {
    if (!event.get<ControlEvent::Click>() || !edit.model().contains(param_)) return;
    // The position is a label index in table units, so it is compared with get rather than the
    // normalised value.
    const float target = static_cast<float>(position_);
    // Clicking the button that is already selected starts no gesture, so nothing is logged or
    // recorded for undo.
    if (edit.model().get(param_) == target) return;
    one_gesture(edit, param_, [&] { edit.set(param_, target); });
}

ControlState ParamRadio::display(const Model& model) const {
    ControlState s;
    // An exact comparison is enough because set rounds every non-continuous value to a whole label
    // index.
    if (model.contains(param_) && model.get(param_) == static_cast<float>(position_))
        s.value = 1.0f;
    s.steps = 2;
    return s;
}

std::optional<std::string> ParamRadio::attach(const ControlInfo& control,
                                              std::span<const bridge::ParamSpec> specs) {
    if (!control.is(ControlKind::Radio))
        return wrong_kind_message(control, "ParamRadio", kRadioDrives);
    // A button made for one place refuses any control whose group or item differs from it.
    if (made_for_ && (made_for_->group != control.group || made_for_->item != control.item))
        return wrong_kind_message(control, "ParamRadio", kRadioDrives, "radio");
    if (param_ >= specs.size()) return missing_param_message(param_, specs.size());
    const bridge::ParamSpec& spec = specs[param_];
    if (spec.kind != bridge::ParamKind::Choices)
        return "uses ParamRadio on param " + quoted(spec.name) +
               ", which is not stepped. Make it ParamSpec::stepped(..) with one label per "
               "button of group " +
               quoted(control.group);
    // The parameter needs exactly one label per button in the group, so every position has a
    // button.
    if (spec.labels.size() != control.group_buttons)
        return "is in radio group " + quoted(control.group) + ", which has " +
               std::to_string(control.group_buttons) + " buttons, but param " + quoted(spec.name) +
               " has " + std::to_string(spec.labels.size()) +
               " positions. Give the param one label per button";
    // The position is taken from the control only after every check has passed.
    position_ = control.item;
    return std::nullopt;
}

}  // namespace quillet
