/*
 * Tests three small lookups: how a key name text becomes a Key, which tag each ControlEvent
 * payload gets, and how a control's kind number and names become a display name and an SVG
 * identifier.
 */
#include "quillet-model/key.h"

#include <gtest/gtest.h>

#include <string>

#include "quillet-model/control_event.h"
#include "quillet-model/control_info.h"

namespace quillet {
namespace {

TEST(Key, FromName) {
    struct Case {
        std::string name;
        Key key;
    };
    // Exact-case named keys map to their NamedKey. Every modifier name maps to the same single
    // modifier key. Any text of exactly one code point, multibyte ones included, becomes a
    // character key, and so does a lone NUL byte. Anything else is unidentified: empty text, two
    // characters, a lowercase name, names not in the list, invalid UTF-8, a cut sequence and an
    // encoded surrogate.
    const Case cases[] = {
        {"a", Key::from_char(U'a')},
        {"A", Key::from_char(U'A')},
        {" ", Key::from_char(U' ')},
        {"é", Key::from_char(U'é')},
        {"€", Key::from_char(U'€')},
        {"😀", Key::from_char(U'😀')},
        {"Enter", Key::from_named(NamedKey::Enter)},
        {"Escape", Key::from_named(NamedKey::Escape)},
        {"Backspace", Key::from_named(NamedKey::Backspace)},
        {"Delete", Key::from_named(NamedKey::Delete)},
        {"Tab", Key::from_named(NamedKey::Tab)},
        {"ArrowUp", Key::from_named(NamedKey::ArrowUp)},
        {"ArrowDown", Key::from_named(NamedKey::ArrowDown)},
        {"ArrowLeft", Key::from_named(NamedKey::ArrowLeft)},
        {"ArrowRight", Key::from_named(NamedKey::ArrowRight)},
        {"Home", Key::from_named(NamedKey::Home)},
        {"End", Key::from_named(NamedKey::End)},
        {"PageUp", Key::from_named(NamedKey::PageUp)},
        {"PageDown", Key::from_named(NamedKey::PageDown)},
        {"Fn", Key::modifier()},
        {"Alt", Key::modifier()},
        {"AltGraph", Key::modifier()},
        {"CapsLock", Key::modifier()},
        {"Control", Key::modifier()},
        {"Meta", Key::modifier()},
        {"Shift", Key::modifier()},
        {"", Key::unidentified()},
        {"ab", Key::unidentified()},
        {"enter", Key::unidentified()},
        {"F1", Key::unidentified()},
        {"Unidentified", Key::unidentified()},
        {"\xff", Key::unidentified()},          // not UTF-8
        {"\xc3", Key::unidentified()},          // a cut sequence
        {"\xed\xa0\x80", Key::unidentified()},  // a surrogate
        {std::string("\0", 1), Key::from_char(U'\0')},
    };
    // Streaming the name makes a failing case report which input broke.
    for (const Case& c : cases) EXPECT_EQ(Key::from_name(c.name), c.key) << c.name;
    // known() tells the modifier key apart from unidentified, so the two cases can't be confused.
    EXPECT_TRUE(Key::from_name("Shift").known());
    EXPECT_FALSE(Key::from_name("").known());
    EXPECT_TRUE(Key::from_name("Home").is(NamedKey::Home));
    EXPECT_TRUE(Key::from_name("x").is_char(U'x'));
}

// Pins the payload order: each tag is the payload type's place in ControlEvent's list, from
// DropPaths at 0 to KeyInput at 13. Inserting or reordering a payload shifts every later tag.
TEST(ControlEvent, TagIsThePayloadsPlaceInTheTable) {
    EXPECT_EQ(ControlEvent(ControlEvent::DropPaths{}).tag(), 0);
    EXPECT_EQ(ControlEvent(ControlEvent::DropText{}).tag(), 1);
    EXPECT_EQ(ControlEvent(ControlEvent::Press{}).tag(), 2);
    EXPECT_EQ(ControlEvent(ControlEvent::Release{}).tag(), 3);
    EXPECT_EQ(ControlEvent(ControlEvent::Click{}).tag(), 4);
    EXPECT_EQ(ControlEvent(ControlEvent::DragStart{}).tag(), 5);
    EXPECT_EQ(ControlEvent(ControlEvent::DragMove{}).tag(), 6);
    EXPECT_EQ(ControlEvent(ControlEvent::DragEnd{}).tag(), 7);
    EXPECT_EQ(ControlEvent(ControlEvent::Wheel{}).tag(), 8);
    EXPECT_EQ(ControlEvent(ControlEvent::HoverEnter{}).tag(), 9);
    EXPECT_EQ(ControlEvent(ControlEvent::HoverMove{}).tag(), 10);
    EXPECT_EQ(ControlEvent(ControlEvent::HoverLeave{}).tag(), 11);
    EXPECT_EQ(ControlEvent(ControlEvent::HoverHold{}).tag(), 12);
    EXPECT_EQ(ControlEvent(ControlEvent::KeyInput{}).tag(), 13);
}

TEST(ControlInfo, KindNamesAndIdentifiers) {
    const char* names[] = {"knob",   "fader", "selector", "toggle", "button", "dropdown", "preset",
                           "action", "scope", "meter",    "canvas", "radio",  "tab"};
    // Kinds 0 to 12 are named in this order, so kind 11 is "radio".
    for (uint16_t k = 0; k < 13; ++k) EXPECT_EQ(kind_name(k), names[k]);
    // A kind past the table falls back to text built from the number, not to an empty name.
    EXPECT_EQ(kind_name(13), "kind 13");
    ControlInfo knob{.kind = 0, .name = "op1_level"};
    // A plain control's id is its kind name, a dot and its name, giving "knob.op1_level".
    EXPECT_EQ(svg_id(knob), "knob.op1_level");
    ControlInfo radio{.kind = 11, .name = "filter_mode_2", .group = "filter_mode", .item = 2};
    // A radio's id uses its group and item in place of its name, giving "radio.filter_mode.2", so
    // all items of one group share a prefix.
    EXPECT_EQ(svg_id(radio), "radio.filter_mode.2");
}

}  // namespace
}  // namespace quillet
