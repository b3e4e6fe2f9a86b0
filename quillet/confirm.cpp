/*
 * Lays out two fixed-size buttons from the bottom-right corner of the dialog rectangle and tracks
 * which button is hovered and which holds a left press. A left press and release on the same
 * button becomes a close for Cancel, or the action's reply for the confirm button. draw reads the
 * hovered and pressed state to shade the buttons, which is why input asks for a redraw whenever
 * either changes.
 */
#include "quillet/confirm.h"

#include <utility>

#include "quillet/dialog.h"

namespace quillet {

Confirm::Confirm(const Rect& area, std::string question, std::string confirm_label, Action action)
    : rect_(area),
      question_(std::move(question)),
      confirm_label_(std::move(confirm_label)),
      action_(std::move(action)) {}

Rect Confirm::confirm_button() const {
    // The confirm button sits 10 units in from the right and bottom edges: a rect of (0, 0, 300,
    // 120) gives (218, 88, 72, 22).
    return {rect_.right() - 10.0f - kButtonW, rect_.bottom() - 10.0f - kButtonH, kButtonW,
            kButtonH};
}

Rect Confirm::cancel_button() const {
    const Rect c = confirm_button();
    // Cancel sits 6 units to the left on the same row: x = 218 - 6 - 72 = 140.
    return {c.x - 6.0f - kButtonW, c.y, kButtonW, kButtonH};
}

std::optional<Confirm::Button> Confirm::button_at(Point p) const {
    if (cancel_button().contains(p)) return Button::Cancel;
    if (confirm_button().contains(p)) return Button::Confirm;
    return std::nullopt;
}

Cursor Confirm::cursor(float x, float y) const {
    return button_at({x, y}) ? Cursor::Clickable : Cursor::Default;
}

Reply Confirm::input(const RawInput& in, EditorState& state) {
    const auto at = button_at({in.x, in.y});
    switch (in.kind) {
        case RawKind::Move:
            // Moves within the same button, or outside both, do not trigger a redraw.
            if (at == hovered_) return Reply::nothing();
            hovered_ = at;
            return Reply::redraw();
        case RawKind::Down:
            // Non-left presses and presses outside the buttons are ignored and leave pressed_
            // unset.
            if (in.button != MouseButton::Left || !at) return Reply::nothing();
            pressed_ = at;
            hovered_ = at;
            return Reply::redraw();
        case RawKind::Up: {
            if (in.button != MouseButton::Left || !pressed_) return Reply::nothing();
            // The press is cleared before comparing, so a release anywhere ends it; releasing off
            // the button just redraws.
            const auto pressed = std::exchange(pressed_, std::nullopt);
            // A click is a press and a release on the same button.
            if (at != pressed) return Reply::redraw();
            if (*at == Button::Cancel) return Reply::close();
            // Without an action, confirming behaves like Cancel and closes the dialog.
            return action_ ? action_(state) : Reply::close();
        }
        case RawKind::Leave:
            // Leaving clears only the hover; a held press stays recorded until a left release
            // arrives.
            hovered_.reset();
            return Reply::redraw();
        default:
            return Reply::nothing();
    }
}

void Confirm::draw(Canvas& target, const Transform& t) {
    const Theme& th = theme::current();
    const float px = dialog::pixel(t);
    // The fill is inset by half a physical pixel so that it sits under the outline drawn next.
    dialog::fill_rounded(target, rect_.inset(px / 2.0f), 4.0f, th[Slot::Panel], t);
    dialog::outline_in(target, rect_, 4.0f, th[Slot::Border], t);
    // The question fills the area from 10 units below the top to 4 units above the buttons: with
    // rect y = 0 and the button at y = 88, it runs from 10 to 84.
    const Rect text{rect_.x + 12.0f, rect_.y + 10.0f, rect_.w - 24.0f,
                    confirm_button().y - rect_.y - 14.0f};
    dialog::label(target, question_, text, text.x, th[Slot::Text], t);
    dialog::button(target, "Cancel", cancel_button(), hovered_ == Button::Cancel,
                   pressed_ == Button::Cancel, t);
    dialog::button(target, confirm_label_, confirm_button(), hovered_ == Button::Confirm,
                   pressed_ == Button::Confirm, t);
}

}  // namespace quillet
