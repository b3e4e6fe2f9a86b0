/*
 * Turns one raw input at a time into control events appended, in order, to the caller's vector,
 * and uses the layout's hit test against the pages currently shown. A left press on a control goes
 * from Idle to Pressed, then to Dragging once the pointer moves past the threshold. Its release
 * returns to Idle with a click or a drag end. Other buttons, and presses on no control, wait in
 * PressedElsewhere for their own release. Hover is tracked only while idle, and tick() must be
 * called regularly for the hover hold to fire.
 */
#include "quillet-core/gestures.h"

#include <algorithm>
#include <cmath>

namespace quillet {

namespace {

void emit(std::vector<AddressedEvent>& out, ControlId c, ControlEvent e) {
    out.push_back({c, std::move(e)});
}

}  // namespace

std::optional<ControlId> GestureRecognizer::hit(const Layout& layout, float x, float y) const {
    // Non-finite coordinates hit no control instead of reaching the layout's rectangle tests.
    if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
    return layout.hit_test_shown(shown_pages_, {x, y});
}

void GestureRecognizer::set_hover(std::optional<ControlId> control, double now,
                                  std::vector<AddressedEvent>& out) {
    if (control) {
        // Staying on the same control emits no leave/enter pair and does not restart the hold
        // timer here.
        if (hovering_ && hovered_ == control) return;
        // Moving straight from one control to another emits the old control's leave before the new
        // one's enter.
        if (hovering_ && hovered_) emit(out, *hovered_, ControlEvent::HoverLeave{});
        hovering_ = true;
        hovered_ = control;
        emit(out, *control, ControlEvent::HoverEnter{});
        hold_armed_ = true;
        hover_time_ = now;
        return;
    }
    if (hovering_ && hovered_) emit(out, *hovered_, ControlEvent::HoverLeave{});
    hovering_ = false;
    hovered_.reset();
    hold_armed_ = false;
}

void GestureRecognizer::handle(const Layout& layout, const RawInput& in,
                               std::vector<AddressedEvent>& out) {
    const double now = in.time_ms;
    switch (in.kind) {
        case RawKind::Down: {
            // A second button pressed during a gesture is ignored; only the first button's release
            // ends it.
            if (phase_ != Phase::Idle) return;
            // Pressing disarms any pending hover hold.
            hold_armed_ = false;
            const std::optional<ControlId> c = hit(layout, in.x, in.y);
            button_ = in.button;
            button_number_ = in.button_number;
            pressed_control_ = c;
            // A press on empty space drops keyboard focus and still waits in PressedElsewhere for
            // its release, so moves until then do not hover.
            if (!c) {
                focused_.reset();
                phase_ = Phase::PressedElsewhere;
                return;
            }
            focused_ = c;
            emit(out, *c,
                 ControlEvent::Press{in.modifiers, in.x, in.y, in.button, in.button_number});
            // Only the left button can click or drag; other buttons get just Press and Release.
            if (in.button == MouseButton::Left) {
                phase_ = Phase::Pressed;
                press_x_ = in.x;
                press_y_ = in.y;
                press_time_ = now;
            } else {
                phase_ = Phase::PressedElsewhere;
            }
            return;
        }
        case RawKind::Up: {
            if (phase_ == Phase::Idle) return;
            if (phase_ == Phase::PressedElsewhere) {
                // Other buttons are also told apart by number: Other 4 pressed and Other 5
                // released leaves the phase unchanged.
                if (in.button != button_ ||
                    (in.button == MouseButton::Other && in.button_number != button_number_))
                    return;
                if (pressed_control_)
                    emit(out, *pressed_control_,
                         ControlEvent::Release{in.modifiers, in.x, in.y, in.button});
            } else {
                if (in.button != MouseButton::Left) return;
                // Pressed and Dragging are entered only after a hit, so a pressed control is
                // always set here.
                const ControlId c = *pressed_control_;
                emit(out, c, ControlEvent::Release{in.modifiers, in.x, in.y, in.button});
                if (phase_ == Phase::Pressed) {
                    uint8_t count = 1;
                    // The count grows only on the same control when this press came within
                    // double_click_ms_ of the previous release. With the 400 ms default and a
                    // release at 1000 ms, a press at 1300 gives 2 and a press at 1500 restarts at
                    // 1. The count stops at 255 so it never wraps.
                    if (last_click_ && last_click_->control == c &&
                        press_time_ - last_click_->time <= double_click_ms_)
                        count = static_cast<uint8_t>(std::min(last_click_->count + 1, 255));
                    last_click_ = LastClick{now, c, count};
                    emit(out, c, ControlEvent::Click{in.modifiers, count});
                } else {
                    emit(out, c, ControlEvent::DragEnd{hit(layout, in.x, in.y), in.modifiers});
                    // A drag breaks a click sequence, so the next click counts from 1.
                    last_click_.reset();
                }
            }
            phase_ = Phase::Idle;
            pressed_control_.reset();
            // Hover was frozen during the press; it is recomputed at the release point, giving
            // leave/enter if the pointer ended elsewhere.
            set_hover(hit(layout, in.x, in.y), now, out);
            return;
        }
        case RawKind::Move: {
            if (!std::isfinite(in.x) || !std::isfinite(in.y)) return;
            switch (phase_) {
                case Phase::Idle:
                    set_hover(hit(layout, in.x, in.y), now, out);
                    // Every idle move over a control restarts the hold timer, so the hold fires
                    // only once the pointer rests for hover_hold_ms_.
                    if (hovering_ && hovered_) {
                        emit(out, *hovered_, ControlEvent::HoverMove{in.x, in.y});
                        hold_armed_ = true;
                        hover_time_ = now;
                    }
                    return;
                case Phase::Pressed: {
                    const float dx = in.x - press_x_, dy = in.y - press_y_;
                    // With the default threshold of 3, a move to offset (3, 0) stays pressed,
                    // while (3, 1), about 3.16 away, starts the drag.
                    if (std::hypot(dx, dy) <= drag_threshold_) return;
                    const ControlId c = *pressed_control_;
                    // DragStart carries the original press point and the first DragMove the whole
                    // offset from it.
                    emit(out, c, ControlEvent::DragStart{in.modifiers, press_x_, press_y_});
                    emit(out, c, ControlEvent::DragMove{in.modifiers, dx, dy, in.x, in.y});
                    phase_ = Phase::Dragging;
                    // From here on these hold the last position, so each DragMove's delta is
                    // relative to the previous move.
                    press_x_ = in.x;
                    press_y_ = in.y;
                    return;
                }
                case Phase::Dragging:
                    emit(out, *pressed_control_,
                         ControlEvent::DragMove{in.modifiers, in.x - press_x_, in.y - press_y_,
                                                in.x, in.y});
                    press_x_ = in.x;
                    press_y_ = in.y;
                    return;
                case Phase::PressedElsewhere:
                    return;
            }
            return;
        }
        case RawKind::Leave:
            // Leaving during a press keeps the hover until the release.
            if (phase_ == Phase::Idle && hovering_) set_hover(std::nullopt, now, out);
            return;
        case RawKind::Wheel:
            // Wheel events go to the control under the pointer, whatever the phase or focus.
            if (const auto c = hit(layout, in.x, in.y))
                emit(out, *c, ControlEvent::Wheel{in.modifiers, in.wheel_dx, in.wheel_dy});
            return;
        case RawKind::Key:
            if (focused_) emit(out, *focused_, ControlEvent::KeyInput{in.key, in.pressed});
            return;
        case RawKind::FocusLost:
            focused_.reset();
            cancel(out);
            return;
        case RawKind::DropPaths:
            if (const auto c = hit(layout, in.x, in.y))
                emit(out, *c, ControlEvent::DropPaths{in.drop.paths});
            return;
        case RawKind::DropText:
            if (const auto c = hit(layout, in.x, in.y))
                emit(out, *c, ControlEvent::DropText{in.drop.text});
            return;
    }
}

void GestureRecognizer::tick(double now, std::vector<AddressedEvent>& out) {
    // The hold fires once per arming and only while idle.
    if (!hold_armed_ || !hovering_ || !hovered_ || phase_ != Phase::Idle) return;
    // With hover_time_ at 2000 and the 500 ms default, a tick at 2499 does nothing and one at 2500
    // emits.
    if (now - hover_time_ < hover_hold_ms_) return;
    hold_armed_ = false;
    emit(out, *hovered_, ControlEvent::HoverHold{});
}

void GestureRecognizer::cancel(std::vector<AddressedEvent>& out) {
    // Only a drag gets an event, a DragEnd with no target and no modifiers; a Pressed or
    // PressedElsewhere gesture is dropped without a Release.
    if (phase_ == Phase::Dragging && pressed_control_)
        emit(out, *pressed_control_, ControlEvent::DragEnd{std::nullopt, Modifiers{}});
    phase_ = Phase::Idle;
    pressed_control_.reset();
}

void GestureRecognizer::set_shown_pages(const Layout& layout, std::span<const uint16_t> pages) {
    shown_pages_.assign(pages.begin(), pages.end());
    // Hidden hovered controls are forgotten without a HoverLeave; the pressed control is not
    // checked.
    if (hovering_ && hovered_ && !layout.visible(*hovered_, shown_pages_)) {
        hovering_ = false;
        hovered_.reset();
        hold_armed_ = false;
    }
    if (focused_ && !layout.visible(*focused_, shown_pages_)) focused_.reset();
}

}  // namespace quillet
