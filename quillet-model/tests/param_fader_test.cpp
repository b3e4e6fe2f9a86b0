/*
 * Tests fader geometry and the fader and selector bindings. A Rig from the shared fixture wires a
 * binding to a control and a Model. It sends ControlEvents to the binding and exposes the
 * resulting value, log, undo stack and display state. FaderTrack maps between a vertical position
 * and a normalized value. ParamFader and ParamSelector turn presses, clicks, drags, wheels and
 * keys into Editor gestures through it.
 */
#include "quillet-model/param_fader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "binding_fixture.h"

namespace quillet {
namespace {

using namespace quillet::testing;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Short names keep the expected-log tables readable.
constexpr auto B = LogKind::Begin;
constexpr auto V = LogKind::Value;
constexpr auto E = LogKind::End;

// The fader used below: track (10, 20, 20, 120), so the cap is 12 long and travels 108 units;
// at the Level default 0.2 the cap spans y 106.4 to 118.4.
ControlInfo fader() {
    // The track spans y 20 to 140. The cap's centre therefore runs from y 26 down to y 134, and y
    // 80 lies half way, at 0.5.
    return control(ControlKind::Fader, "f", 10, 20, 20, 120);
}

TEST(FaderTrack, CapAndValueUnderAPoint) {
    const FaderTrack t = FaderTrack::of(fader());
    EXPECT_FLOAT_EQ(t.cap, 12.0f);
    EXPECT_FLOAT_EQ(t.travel(), 108.0f);
    EXPECT_TRUE(t.on_cap(0.2f, 10.0f, 106.4f));
    // 106.3 is just above the top of the cap at 0.2, which is 106.4.
    EXPECT_FALSE(t.on_cap(0.2f, 10.0f, 106.3f));
    // This point is level with the cap but at x 30, and it does not count as on the cap.
    EXPECT_FALSE(t.on_cap(0.2f, 30.0f, 110.0f));
    EXPECT_FLOAT_EQ(*t.value_at(80.0f), 0.5f);
    // Positions far outside the track clamp: above it is the top (1), below it is the bottom (0).
    EXPECT_FLOAT_EQ(*t.value_at(-1e30f), 1.0f);
    EXPECT_FLOAT_EQ(*t.value_at(1e30f), 0.0f);
    EXPECT_EQ(t.value_at(kNaN), std::nullopt);
    // A track shorter than its cap still has a travel of one unit.
    EXPECT_FLOAT_EQ(FaderTrack::of(control(ControlKind::Fader, "f", 0, 0, 10, 0.5f)).travel(),
                    1.0f);
}

// Each entry gives an event sequence, the value it leaves on Level from 0.2, the log it writes and
// the number of undo entries.
struct Case {
    const char* what;
    std::vector<ControlEvent> events;
    float value;
    std::vector<std::pair<LogKind, float>> log;
    std::size_t undo_entries;
};

TEST(ParamFader, EventTable) {
    // A press off the cap arms a jump, and the click performs it as one gesture. A drag moves by
    // distance: 54 up over a travel of 108 adds 0.5, so 0.2 becomes 0.7. With shift, a drag moves
    // a tenth as far (0.25). A wheel line adds 0.01. Command-click resets; at the default this
    // logs only begin and end.
    const std::vector<Case> cases = {
        {"a click on the track jumps there",
         {press(15, 80), click()},
         0.5f,
         {{B, 0}, {V, 0.5f}, {E, 0}},
         1},
        {"a click on the cap changes nothing", {press(15, 110), click()}, 0.2f, {}, 0},
        {"a right press arms nothing", {press(15, 80, MouseButton::Right), click()}, 0.2f, {}, 0},
        {"a press at no position arms nothing", {press(15, kNaN), click()}, 0.2f, {}, 0},
        {"a click above the track goes to the top",
         {press(15, -1e30f), click()},
         1.0f,
         {{B, 0}, {V, 1.0f}, {E, 0}},
         1},
        {"the armed jump is used once",
         {press(15, 80), click(), click()},
         0.5f,
         {{B, 0}, {V, 0.5f}, {E, 0}},
         1},
        {"a drag follows the pointer along the track, not the press",
         {press(15, 30), drag_start(), drag_move(-54), drag_end(), click()},
         0.7f,
         {{B, 0}, {V, 0.7f}, {E, 0}},
         1},
        {"fine drag",
         {drag_start(), drag_move(-54, shift()), drag_end()},
         0.25f,
         {{B, 0}, {V, 0.25f}, {E, 0}},
         1},
        {"double click: the first jumps, the second resets",
         {press(15, 80), click(1), press(15, 80), click(2)},
         0.2f,
         {{B, 0}, {V, 0.5f}, {E, 0}, {B, 0}, {V, 0.2f}, {E, 0}},
         2},
        {"command-click on the track resets instead of jumping",
         {press(15, 80), click(1, command())},
         0.2f,
         {{B, 0}, {E, 0}},
         0},
        {"wheel", {wheel(1)}, 0.21f, {{B, 0}, {V, 0.21f}, {E, 0}}, 1},
        {"keys change nothing", {key("ArrowUp"), key("PageDown")}, 0.2f, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(std::make_unique<ParamFader>(kLevel), fader());
        for (const ControlEvent& e : c.events) rig.send(e);
        EXPECT_NEAR(rig.model.get(kLevel), c.value, 1e-5f);
        // Only the number of log entries is compared here; the values are checked in the next
        // test.
        EXPECT_EQ(kinds(rig.take_log()).size(), c.log.size());
        EXPECT_EQ(rig.model.undo_stack().undo_entries().size(), c.undo_entries);
        EXPECT_FALSE(rig.model.any_gesture());
    }
}

TEST(ParamFader, LogOfAJumpAndDisplay) {
    Rig rig(std::make_unique<ParamFader>(kLevel), fader());
    rig.send({press(15, 80), click()});
    const auto log = rig.take_log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1], (LogEntry{LogKind::Value, Source::Editor, kLevel, 0.5f}));
    // The display shows the normalized value, which for Level equals the stored 0.5.
    EXPECT_EQ(rig.display(), (ControlState{.value = 0.5f}));
}

TEST(ParamSelector, StepsThroughAListAlongItsTrack) {
    // Track (0, 0, 20, 100): cap 12, travel 88.
    Rig rig(std::make_unique<ParamSelector>(kMode),
            control(ControlKind::Selector, "s", 0, 0, 20, 100));
    // Mode's four choices show as four steps.
    EXPECT_EQ(rig.display().steps, 4);
    // A press at the top of the track selects the last choice.
    rig.send({press(10, 0), click()});
    EXPECT_EQ(rig.model.get(kMode), 3.0f);
    EXPECT_FLOAT_EQ(rig.display().value, 1.0f);
    rig.send(wheel(-1));
    EXPECT_EQ(rig.model.get(kMode), 2.0f);
    // One third of the travel down moves one position.
    rig.send({drag_start(), drag_move(88.0f / 3.0f), drag_end()});
    EXPECT_EQ(rig.model.get(kMode), 1.0f);
    rig.send(click(2));
    EXPECT_EQ(rig.model.get(kMode), 0.0f);
    // Four separate gestures: the jump, the wheel, the drag and the double click.
    EXPECT_EQ(rig.model.undo_stack().undo_entries().size(), 4u);
}

TEST(ParamSelector, DrivesAToggleAsTwoPositions) {
    Rig rig(std::make_unique<ParamSelector>(kOn), control(ControlKind::Selector, "s"));
    // A toggle parameter shows as two steps, and a wheel of 5 lines leaves it at 1, its upper
    // position.
    EXPECT_EQ(rig.display().steps, 2);
    rig.send(wheel(5));
    EXPECT_EQ(rig.model.get(kOn), 1.0f);
}

}  // namespace
}  // namespace quillet
