/*
 * Tests GestureRecognizer, which turns raw input against a Layout into events addressed to
 * controls. It keeps press, drag, click-count, hover, hold and focus state between handle() calls,
 * and tick() drives the timed hold. Each sequence is replayed on a fresh recognizer, and the
 * events are compared as text.
 */
#include "quillet-core/gestures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace quillet {
namespace {

// Two knobs side by side, a meter, and a knob that exists only on page 1 of group "op".
const SkinSet kNoSkins[2] = {};
// The meter's kind, 9, is never hit. "paged" is on page 1, which is not shown until
// set_shown_pages picks it.
const Control kControls[] = {
    {{10, 10, 20, 20}, "a", nullptr, 0, 0, "", 0, std::nullopt},
    {{40, 10, 20, 20}, "b", nullptr, 0, 0, "", 1, std::nullopt},
    {{70, 10, 20, 20}, "meter", nullptr, 9, 0, "", 2, std::nullopt},
    {{10, 40, 20, 20}, "paged", nullptr, 0, 0, "", 3, PageRef{0, 1}},
};
// The group's region covers "paged"; the skin sets are empty because only hit testing is
// exercised.
const PageGroupRecord kGroups[] = {{"op", kNoSkins, {0, 35, 100, 30}}};
const Layout kLayout{kControls, kGroups, 100, 100};

// Events written as "control:tag[detail]" for easy comparison.
std::string describe(const std::vector<AddressedEvent>& events) {
    std::string s;
    for (const AddressedEvent& e : events) {
        if (!s.empty()) s += " ";
        s += std::to_string(e.control) + ":";
        static const char* names[] = {"droppaths", "droptext", "press",   "release", "click",
                                      "dragstart", "dragmove", "dragend", "wheel",   "enter",
                                      "hovermove", "leave",    "hold",    "key"};
        // The names follow the event tag order; Click adds its count and DragEnd the control it
        // ended over, or @none.
        s += names[e.event.tag()];
        if (const auto* c = e.event.get<ControlEvent::Click>()) s += std::to_string(c->count);
        if (const auto* d = e.event.get<ControlEvent::DragEnd>())
            s += d->target ? "@" + std::to_string(*d->target) : "@none";
    }
    return s;
}

struct Case {
    const char* name;
    std::vector<RawInput> inputs;
    const char* events;  // without hover events
};

TEST(GestureRecognizer, RawSequencesGiveControlEvents) {
    using R = RawInput;
    const MouseButton right = MouseButton::Right;
    // A 2.9-pixel move stays a click and a 3.1-pixel move starts a drag. The second press at 410
    // is 400 ms after the first release, so it counts as a double click, while 411 does not. A
    // drag released over control 1 ends with @1. While the right button is held, left-button
    // events are ignored. A key before anything has focus is dropped, and a press on empty space
    // at (95, 95) clears focus.
    const Case cases[] = {
        {"click under the drag threshold",
         {R::down(0, 20, 20), R::move(10, 22.9f, 20), R::up(20, 22.9f, 20)},
         "0:press 0:release 0:click1"},
        {"drag past the threshold",
         {R::down(0, 20, 20), R::move(10, 20, 23.1f), R::move(20, 20, 30), R::up(30, 45, 20)},
         "0:press 0:dragstart 0:dragmove 0:dragmove 0:release 0:dragend@1"},
        {"double click within 400 ms",
         {R::down(0, 20, 20), R::up(10, 20, 20), R::down(410, 20, 20), R::up(420, 20, 20)},
         "0:press 0:release 0:click1 0:press 0:release 0:click2"},
        {"401 ms is two single clicks",
         {R::down(0, 20, 20), R::up(10, 20, 20), R::down(411, 20, 20), R::up(420, 20, 20)},
         "0:press 0:release 0:click1 0:press 0:release 0:click1"},
        {"a click elsewhere resets the count",
         {R::down(0, 20, 20), R::up(5, 20, 20), R::down(10, 45, 20), R::up(15, 45, 20),
          R::down(20, 20, 20), R::up(25, 20, 20)},
         "0:press 0:release 0:click1 1:press 1:release 1:click1 0:press 0:release 0:click1"},
        {"right press gives no click and ignores the left button",
         {R::down(0, 20, 20, right), R::up(5, 20, 20), R::move(6, 40, 40),
          R::up(10, 20, 20, right)},
         "0:press 0:release"},
        {"wheel reaches the control under it during a drag",
         {R::down(0, 20, 20), R::move(10, 20, 30), R::wheel(15, 45, 20, 0, 1), R::up(20, 20, 30)},
         "0:press 0:dragstart 0:dragmove 1:wheel 0:release 0:dragend@none"},
        {"focus lost mid-drag ends the drag",
         {R::down(0, 20, 20), R::move(10, 20, 30), R::focus_lost(15), R::up(20, 20, 30)},
         "0:press 0:dragstart 0:dragmove 0:dragend@none"},
        {"keys go to the focused control until a press on nothing",
         {R::key_input(0, Key::from_char('a'), true), R::down(1, 20, 20), R::up(2, 20, 20),
          R::key_input(3, Key::from_char('a'), true), R::down(4, 95, 95), R::up(5, 95, 95),
          R::key_input(6, Key::from_char('a'), true)},
         "0:press 0:release 0:click1 0:key"},
        {"meters are never hit, hidden pages are not hit",
         {R::down(0, 75, 15), R::up(1, 75, 15), R::down(2, 15, 45), R::up(3, 15, 45),
          R::wheel(4, 75, 15, 0, 1)},
         ""},
        {"drops go to the control under them",
         {R::drop_paths(0, 45, 20, {"/tmp/x.preset"}), R::drop_text(1, 20, 20, "name = x")},
         "1:droppaths 0:droptext"},
        {"non-finite positions are ignored",
         {R::move(0, std::numeric_limits<float>::quiet_NaN(), 10), R::down(1, 20, 20),
          R::move(2, 20, std::numeric_limits<float>::infinity()), R::up(3, 20, 20)},
         "0:press 0:release 0:click1"},
    };
    for (const Case& c : cases) {
        GestureRecognizer g;
        std::vector<AddressedEvent> events;
        for (const RawInput& in : c.inputs) g.handle(kLayout, in, events);
        std::erase_if(events, [](const AddressedEvent& e) {
            // Tags 9 to 12 are enter, hovermove, leave and hold.
            return e.event.tag() >= 9 && e.event.tag() <= 12;
        });
        EXPECT_EQ(describe(events), c.events) << c.name;
        // Every sequence must end idle, including the one cut off by focus loss.
        EXPECT_EQ(g.phase(), GestureRecognizer::Phase::Idle) << c.name;
    }
}

TEST(GestureRecognizer, HoverEnterMoveLeaveAndHold) {
    GestureRecognizer g;
    std::vector<AddressedEvent> ev;
    g.handle(kLayout, RawInput::move(0, 15, 15), ev);
    g.handle(kLayout, RawInput::move(100, 16, 15), ev);
    // The hold needs 500 ms without a move; at 599 only 499 ms have passed since the move at 100.
    g.tick(599, ev);  // 499 ms after the last move
    EXPECT_EQ(describe(ev), "0:enter 0:hovermove 0:hovermove");
    g.tick(600, ev);
    // A hold fires once for each rest, not again on later ticks.
    g.tick(2000, ev);  // the hold fires once
    EXPECT_EQ(describe(ev), "0:enter 0:hovermove 0:hovermove 0:hold");
    ev.clear();
    // Moving onto control 1 leaves control 0 before entering the new one, and leave() ends the
    // hover.
    g.handle(kLayout, RawInput::move(700, 45, 15), ev);
    g.handle(kLayout, RawInput::leave(800), ev);
    EXPECT_EQ(describe(ev), "0:leave 1:enter 1:hovermove 1:leave");
    EXPECT_FALSE(g.hovered());

    // A press disarms the hold; hover comes back after the release.
    ev.clear();
    g.handle(kLayout, RawInput::move(900, 15, 15), ev);
    g.handle(kLayout, RawInput::down(950, 15, 15), ev);
    // The press at 950 is over 500 ms before this tick, yet no hold fires.
    g.tick(2000, ev);
    EXPECT_EQ(describe(ev), "0:enter 0:hovermove 0:press");
    EXPECT_EQ(g.pressed(), ControlId{0});
    EXPECT_EQ(g.focused(), ControlId{0});
}

TEST(GestureRecognizer, HidingAPageForgetsItsHoveredAndFocusedControl) {
    GestureRecognizer g;
    // Each array gives the shown page of each group, in group order.
    const uint16_t page1[] = {1}, page0[] = {0};
    g.set_shown_pages(kLayout, page1);
    std::vector<AddressedEvent> ev;
    // With page 1 shown, (15, 45) hits "paged", control 3.
    g.handle(kLayout, RawInput::down(0, 15, 45), ev);
    g.handle(kLayout, RawInput::up(1, 15, 45), ev);
    EXPECT_EQ(g.hovered(), ControlId{3});
    EXPECT_EQ(g.focused(), ControlId{3});
    ev.clear();
    // Hiding the page clears hover and focus without sending a leave event.
    g.set_shown_pages(kLayout, page0);
    EXPECT_FALSE(g.hovered());
    EXPECT_FALSE(g.focused());
    EXPECT_TRUE(ev.empty());
}

}  // namespace
}  // namespace quillet
