/*
 * Tests the toggle and radio bindings in the shared Rig. A toggle flips its parameter on each
 * click, and a radio selects its own item's position in a choice parameter. Each click is a
 * complete gesture of begin, value and end, and every other kind of event is ignored.
 */
#include "quillet-model/param_switch.h"

#include <gtest/gtest.h>

#include "binding_fixture.h"

namespace quillet {
namespace {

using namespace quillet::testing;

TEST(ParamToggle, EveryClickFlipsAsOneGesture) {
    Rig rig(std::make_unique<ParamToggle>(kOn), control(ControlKind::Button, "delay_on"));
    // A toggle shows two steps, with its value as 0 or 1.
    EXPECT_EQ(rig.display(), (ControlState{.value = 0.0f, .steps = 2}));
    rig.send(click(1));
    EXPECT_EQ(rig.model.get(kOn), 1.0f);
    EXPECT_EQ(rig.display(), (ControlState{.value = 1.0f, .steps = 2}));
    rig.send(click(2));  // the second click of a double click flips back
    EXPECT_EQ(rig.model.get(kOn), 0.0f);
    const auto log = rig.take_log();
    // Two clicks give two gestures of three entries each, so six entries and two undo entries.
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[1], (LogEntry{LogKind::Value, Source::Editor, kOn, 1.0f}));
    EXPECT_EQ(log[4], (LogEntry{LogKind::Value, Source::Editor, kOn, 0.0f}));
    EXPECT_EQ(rig.model.undo_stack().undo_entries().size(), 2u);
    // Presses, drags, wheels and keys do nothing.
    rig.send({press(1, 1), drag_start(), drag_move(-50), drag_end(), wheel(1), key("Enter")});
    EXPECT_TRUE(rig.take_log().empty());
}

TEST(ParamRadio, SelectsItsOwnPosition) {
    // Radio item 2 of the filter_mode group, which has four items, bound to Mode.
    Rig rig(std::make_unique<ParamRadio>(kMode), radio("filter_mode", 2, 4));
    // A radio shows as selected (1) or not (0), with two steps, whatever the parameter's range.
    EXPECT_EQ(rig.display(), (ControlState{.value = 0.0f, .steps = 2}));
    rig.send(click());
    EXPECT_EQ(rig.model.get(kMode), 2.0f);
    EXPECT_EQ(rig.display(), (ControlState{.value = 1.0f, .steps = 2}));
    EXPECT_EQ(rig.take_log().size(), 3u);
    // Already there: no gesture at all.
    rig.send(click());
    EXPECT_TRUE(rig.take_log().empty());
    EXPECT_EQ(rig.model.undo_stack().undo_entries().size(), 1u);
    rig.send({wheel(1), drag_start(), drag_move(-100), drag_end(), key("ArrowLeft")});
    EXPECT_EQ(rig.model.get(kMode), 2.0f);
}

}  // namespace
}  // namespace quillet
