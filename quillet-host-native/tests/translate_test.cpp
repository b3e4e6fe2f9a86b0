/*
 * Tests Translator: scaling of positions by the pixel scale, reuse of the last pointer position by
 * buttons, X button and wheel mapping, key names, and the events that yield no input.
 */
#include "quillet-host-native/translate.h"

#include <gtest/gtest.h>

namespace quillet::native {
namespace {

using K = WindowEvent::Kind;

// Builds an event of the given kind with every other field at its default.
WindowEvent event(K kind) {
    WindowEvent e;
    e.kind = kind;
    return e;
}

TEST(Translate, PositionsInLayoutUnitsAndTheLastPointerReused) {
    // Pixel scale 1.5 and window scale 1, so the move at 300×150 pixels lands at 200×100 layout
    // units.
    Translator t{1.5, 1.0};
    WindowEvent move = event(K::PointerMoved);
    move.x = 300;
    move.y = 150;
    const auto m = t.translate(move, 1.0);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->kind, RawKind::Move);
    EXPECT_FLOAT_EQ(m->x, 200.0f);
    EXPECT_FLOAT_EQ(m->y, 100.0f);
    WindowEvent press = event(K::ButtonPressed);
    press.button = 3;
    press.x = 9999;  // a press uses the last pointer position
    const auto d = t.translate(press, 2.0);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->kind, RawKind::Down);
    EXPECT_EQ(d->button, MouseButton::Right);
    EXPECT_FLOAT_EQ(d->x, 200.0f);
    WindowEvent other = event(K::ButtonReleased);
    // X button 9 has no named button, so it comes out as Other carrying its number.
    other.button = 9;
    const auto u = t.translate(other, 3.0);
    ASSERT_TRUE(u);
    EXPECT_EQ(u->button, MouseButton::Other);
    EXPECT_EQ(u->button_number, 9);
}

TEST(Translate, WheelPixelsBecomeLines) {
    Translator t{1.0, 1.0};
    WindowEvent w = event(K::Wheel);
    w.wheel_dy = 32;
    w.wheel_in_pixels = true;
    // Pixel deltas are divided by 16 times the window scale, so 32 / 16 = 2 lines; line deltas
    // pass unchanged.
    EXPECT_FLOAT_EQ(t.translate(w, 0)->wheel_dy, 2.0f);
    w.wheel_in_pixels = false;
    w.wheel_dy = -1;
    EXPECT_FLOAT_EQ(t.translate(w, 0)->wheel_dy, -1.0f);
}

TEST(Translate, KeysByNameAndEventsWithoutInput) {
    Translator t;
    WindowEvent k = event(K::Key);
    k.pressed = true;
    k.key_name = "\xC3\xA4";  // ä
    const auto a = t.translate(k, 0);
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->key.is_char(U'\u00E4'));
    k.key_name = "ArrowUp";
    EXPECT_TRUE(t.translate(k, 0)->key.is(NamedKey::ArrowUp));
    // An empty name is not a known key, so no input results.
    k.key_name = "";
    EXPECT_FALSE(t.translate(k, 0));
    EXPECT_FALSE(t.translate(event(K::PointerEntered), 0));
    EXPECT_FALSE(t.translate(event(K::FocusIn), 0));
    EXPECT_EQ(t.translate(event(K::FocusOut), 0)->kind, RawKind::FocusLost);
    EXPECT_EQ(t.translate(event(K::PointerLeft), 0)->kind, RawKind::Leave);
}

}  // namespace
}  // namespace quillet::native
