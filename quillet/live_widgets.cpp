/*
 * Editor widgets that copy live telemetry into their own drawn state. On each update a widget
 * compares the record's version with the last one it saw, copies the data when the version is new,
 * and reports whether a repaint is needed. Drawing always passes a default control state, and
 * Drawn forwards the compositor's state to the editor widget.
 */
#include "quillet/live_widgets.h"

#include "quillet/editor_state.h"

namespace quillet {

LiveMeter::LiveMeter(ControlId control, const MeterConfig& config)
    : control_(control), meter_(std::make_shared<MeterLevels>(), config) {}

bool LiveMeter::update(EditorState& state) {
    const MeterRecord* record = state.live().meter(control_);
    // seen_ starts at the largest value, so a first record with version 0 still counts as new; a
    // missing record never repaints.
    if (!record || record->version == seen_) return false;
    seen_ = record->version;
    // A new version whose levels match the ones already held is recorded as seen but asks for no
    // repaint.
    if (*meter_.levels == record->display) return false;
    *meter_.levels = record->display;
    return true;
}

void LiveMeter::draw(Canvas& target, const Rect& rect, const Transform& t) {
    meter_.draw(target, rect, t, ControlState{});
}

LiveScope::LiveScope(const ScopeConfig& config) : scope_(config) {}

bool LiveScope::update(EditorState& state) {
    const Live& live = state.live();
    if (live.scope_version == seen_) return false;
    seen_ = live.scope_version;
    *scope_.samples = live.scope_window;
    return true;
}

void LiveScope::draw(Canvas& target, const Rect& rect, const Transform& t) {
    scope_.draw(target, rect, t, ControlState{});
}

void widget::Drawn::draw(Canvas& target, const Rect& rect, const Transform& t,
                         const ControlState& state) {
    widget_->draw_with_state(target, rect, t, state);
}

}  // namespace quillet
