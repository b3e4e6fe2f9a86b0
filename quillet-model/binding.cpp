/*
 * Holds the Binding defaults, the two parameterless bindings, the helpers parameter bindings
 * share, and DragState. Changes go through Edit inside begin/end gestures. one_gesture wraps one
 * change, while DragState spreads a single gesture over start, move and finish. one_gesture sees a
 * gesture that is already open and runs inside it without ending it.
 */
#include "quillet-model/binding.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillet {

// ---- defaults ----

void Binding::on_event(const ControlEvent&, Edit&) {}

ControlState Binding::display(const Model&) const {
    return {};
}

std::vector<uint32_t> Binding::params() const {
    return {};
}

std::optional<std::string> Binding::describe(const Model&) const {
    return std::nullopt;
}

Cursor Binding::cursor(const Model&) const {
    return Cursor::KindDefault;
}

std::optional<std::string> Binding::attach(const ControlInfo&, std::span<const bridge::ParamSpec>) {
    return std::nullopt;
}

// ---- Unbound ----

std::optional<std::string> Unbound::attach(const ControlInfo& control,
                                           std::span<const bridge::ParamSpec>) {
    // Only the three display kinds pass; any other kind gets a message pointing at its own
    // binding.
    if (control.is(ControlKind::Scope) || control.is(ControlKind::Meter) ||
        control.is(ControlKind::Canvas))
        return std::nullopt;
    const std::string kind = kind_name(control.kind);
    return "is a " + kind +
           " but is bound with Unbound, which binds only display controls (scope, meter, "
           "canvas). Use the " +
           kind + "'s own binding";
}

// ---- FnBinding ----

void FnBinding::on_event(const ControlEvent& event, Edit& edit) {
    if (on_event_fn) on_event_fn(event, edit);
}

ControlState FnBinding::display(const Model& model) const {
    return display_fn ? display_fn(model) : ControlState{};
}

std::optional<std::string> FnBinding::describe(const Model& model) const {
    return describe_fn ? describe_fn(model) : std::nullopt;
}

Cursor FnBinding::cursor(const Model& model) const {
    return cursor_fn ? cursor_fn(model) : Cursor::KindDefault;
}

std::optional<std::string> FnBinding::attach(const ControlInfo& control,
                                             std::span<const bridge::ParamSpec> specs) {
    return attach_fn ? attach_fn(control, specs) : std::nullopt;
}

// ---- helpers ----

void one_gesture(Edit& edit, uint32_t index, bridge::FnRef<void()> fn) {
    // An open gesture on the parameter belongs to another caller, such as a running drag, so it is
    // neither begun nor ended here.
    const bool owned = edit.model().contains(index) && edit.model().gesture(index).active();
    if (!owned) edit.begin(index);
    fn();
    if (!owned) edit.end(index);
}

uint16_t steps_of(const bridge::ParamSpec& spec) {
    switch (spec.kind) {
        case bridge::ParamKind::Continuous:
            return 0;
        case bridge::ParamKind::Toggle:
            return 2;
        case bridge::ParamKind::Choices:
            break;
    }
    // The Choices case falls out of the switch to here; the cap keeps the narrowing cast from
    // wrapping.
    return static_cast<uint16_t>(
        std::min<std::size_t>(spec.labels.size(), std::numeric_limits<uint16_t>::max()));
}

void wheel_turn(Edit& edit, uint32_t index, const ControlEvent::Wheel& wheel, float step,
                float fine) {
    const Model& model = edit.model();
    if (!model.contains(index) || !std::isfinite(wheel.dy) || wheel.dy == 0.0f) return;
    // Fewer than 2 steps covers continuous parameters and also a choices list with zero or one
    // label; both move smoothly.
    if (steps_of(model.param_spec(index)) < 2) {
        const float scale = wheel.modifiers.shift ? step * fine : step;
        // Clamped here so a wheel of any size lands on an end of the range.
        const float delta = std::clamp(wheel.dy * scale, -1.0f, 1.0f);
        // With step 0.01 and dy 3 the value rises by 0.03; with shift and fine 0.1 it rises by
        // 0.003.
        const float n = std::clamp(model.get_normalized(index) + delta, 0.0f, 1.0f);
        one_gesture(edit, index, [&] { edit.set_normalized(index, n); });
    } else {
        // One table unit per event whatever the size of dy: dy 0.2 and dy 5 both add 1.
        const float v = model.get(index) + (wheel.dy > 0.0f ? 1.0f : -1.0f);
        one_gesture(edit, index, [&] { edit.set(index, v); });
    }
}

void reset_to_default(Edit& edit, uint32_t index) {
    if (!edit.model().contains(index)) return;
    const float v = edit.model().param_spec(index).default_value;
    one_gesture(edit, index, [&] { edit.set(index, v); });
}

std::string wrong_kind_message(const ControlInfo& control, std::string_view binding,
                               std::string_view drives, std::string_view kind_word) {
    const std::string kind = kind_word.empty() ? kind_name(control.kind) : std::string(kind_word);
    return "is a " + kind + " but is bound with " + std::string(binding) + ", which drives " +
           std::string(drives) + ". Use the " + kind + "'s own binding";
}

std::string missing_param_message(uint32_t index, std::size_t table_size) {
    return "is bound to param " + std::to_string(index) + " but the param table has only " +
           std::to_string(table_size) + " entries";
}

std::optional<std::string> continuous_param_check(std::string_view binding,
                                                  const bridge::ParamSpec& spec) {
    // Only toggles are refused; a choices parameter passes this check.
    if (spec.kind != bridge::ParamKind::Toggle) return std::nullopt;
    const std::string b(binding);
    return "uses " + b + " on param \"" + std::string(spec.name) +
           "\", which is discrete (a toggle). " + b +
           " needs a continuous param; use a selector, toggle or radio control for discrete ones";
}

}  // namespace quillet

namespace quillet {

// ---- DragState ----

void DragState::start(Edit& edit, uint32_t index) {
    const Model& model = edit.model();
    // A second start while a drag runs is ignored, so the first drag keeps its start value and its
    // gesture ownership.
    if (running_ || !model.contains(index)) return;
    // Ownership is read before begin is called: only a drag that found the parameter idle ends the
    // gesture in finish.
    owns_gesture_ = !model.gesture(index).active();
    edit.begin(index);
    start_value_ = model.get(index);
    start_normalized_ = model.get_normalized(index);
    running_ = start_normalized_;
}

void DragState::move(Edit& edit, uint32_t index, const ControlEvent::DragMove& move, float travel,
                     float fine) {
    if (!running_ || !std::isfinite(move.dy)) return;
    const double scale = move.modifiers.shift ? fine : 1.0;
    // Dragging up (negative dy) raises the value. With travel 200, dy -50 from 0.5 gives 0.75, or
    // 0.525 with shift and fine 0.1. A travel under 1 counts as 1, so it never divides by zero.
    running_ = std::clamp(*running_ - double{move.dy} / std::max(travel, 1.0f) * scale, 0.0, 1.0);
    const auto n = static_cast<float>(*running_);
    // Back at the start: the exact starting value, which a round trip through the taper
    // might miss by a rounding step.
    if (n == start_normalized_)
        edit.set(index, start_value_);
    else
        edit.set_normalized(index, n);
}

void DragState::finish(Edit& edit, uint32_t index) {
    // A finish without a start, or a repeated finish, does nothing.
    if (!running_) return;
    running_.reset();
    if (owns_gesture_) edit.end(index);
    owns_gesture_ = false;
}

}  // namespace quillet
