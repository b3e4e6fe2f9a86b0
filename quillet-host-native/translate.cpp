/*
 * Turns one WindowEvent into at most one RawInput. Pointer positions are divided by the pixel
 * scale, and the latest one is remembered in last_x and last_y. Buttons and wheel steps are then
 * reported at that remembered position, so they follow the most recent move.
 */
#include "quillet-host-native/translate.h"

namespace quillet::native {

namespace {

// X core buttons 1, 2 and 3 are left, middle and right; every other number is Other.
MouseButton button_of(uint8_t x_button) {
    switch (x_button) {
        case 1:
            return MouseButton::Left;
        case 2:
            return MouseButton::Middle;
        case 3:
            return MouseButton::Right;
        default:
            return MouseButton::Other;
    }
}

}  // namespace

std::optional<RawInput> Translator::translate(const WindowEvent& e, double now) {
    using K = WindowEvent::Kind;
    switch (e.kind) {
        case K::PointerMoved:
            // Until the first move, last_x and last_y keep their initial -1, which later buttons
            // and wheels would report.
            last_x = static_cast<float>(e.x / pixel_scale);
            last_y = static_cast<float>(e.y / pixel_scale);
            return RawInput::move(now, last_x, last_y, e.modifiers);
        case K::ButtonPressed:
        case K::ButtonReleased: {
            const MouseButton b = button_of(e.button);
            RawInput r = e.kind == K::ButtonPressed
                             ? RawInput::down(now, last_x, last_y, b, e.modifiers)
                             : RawInput::up(now, last_x, last_y, b, e.modifiers);
            // Only Other buttons carry the raw X number, so a handler can still tell them apart.
            if (b == MouseButton::Other) r.button_number = e.button;
            return r;
        }
        case K::Wheel: {
            double dx = e.wheel_dx, dy = e.wheel_dy;
            // Pixel deltas become lines at 16 pixels per line times the window scale, so 48 pixels
            // at scale 1.5 make 2 lines; pixel_scale is not applied here.
            if (e.wheel_in_pixels) {
                dx /= 16.0 * scale;
                dy /= 16.0 * scale;
            }
            return RawInput::wheel(now, last_x, last_y, static_cast<float>(dx),
                                   static_cast<float>(dy), e.modifiers);
        }
        case K::PointerLeft:
            return RawInput::leave(now);
        case K::Key: {
            const Key k = Key::from_name(e.key_name);
            // Names Key::from_name does not know, such as an empty one, produce no input.
            if (!k.known()) return std::nullopt;
            return RawInput::key_input(now, k, e.pressed, e.modifiers);
        }
        case K::FocusOut:
            return RawInput::focus_lost(now);
        case K::PointerEntered:
        case K::FocusIn:
            return std::nullopt;
    }
    // Reached only for a kind value outside the listed enumerators.
    return std::nullopt;
}

}  // namespace quillet::native
