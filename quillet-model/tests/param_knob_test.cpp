/*
 * Runs a table of event sequences through a ParamKnob bound to one parameter in the shared Rig.
 * Each case starts from a preset value and checks the value left, the log written and the undo
 * entries recorded. A final test reads the knob's display state, cursor and description straight
 * from a Model.
 */
#include "quillet-model/param_knob.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "binding_fixture.h"

namespace quillet {
namespace {

using namespace quillet::testing;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr auto B = LogKind::Begin;
constexpr auto V = LogKind::Value;
constexpr auto E = LogKind::End;

// A table of event sequences on one knob: the value they leave, the log they write (kind and
// value; -1 for a value not checked) and the undo entries they record.
struct Case {
    const char* what;
    uint32_t param;
    float start;
    std::vector<ControlEvent> events;
    float value;
    std::vector<std::pair<LogKind, float>> log;
    std::size_t undo_entries;
};

// A drag of 100 units moves half the range, so 0.2 becomes 0.7; shift moves a tenth of that. Past
// the top the running value is held at 1, so a later 50 down gives 0.75, not a value held above
// the range. Stepped Mode from 0 moves half its 0 to 3 range to 1.5, which rounds to 2. A wheel
// line moves 0.01, or 0.001 with shift. A stepped wheel moves exactly one step, and at the maximum
// it opens and closes a gesture with no value. A net-zero drag records no undo entry.
std::vector<Case> cases() {
    return {
        {"drag 100 up",
         kLevel,
         0.2f,
         {drag_start(), drag_move(-100), drag_end()},
         0.7f,
         {{B, 0}, {V, 0.7f}, {E, 0}},
         1},
        {"fine drag",
         kLevel,
         0.2f,
         {drag_start(), drag_move(-100, shift()), drag_end()},
         0.25f,
         {{B, 0}, {V, 0.25f}, {E, 0}},
         1},
        {"past the top, the running value stays clamped",
         kLevel,
         0.2f,
         {drag_start(), drag_move(-300), drag_move(50), drag_end()},
         0.75f,
         {{B, 0}, {V, 1.0f}, {V, 0.75f}, {E, 0}},
         1},
        {"past the bottom",
         kLevel,
         0.2f,
         {drag_start(), drag_move(500), drag_end()},
         0.0f,
         {{B, 0}, {V, 0.0f}, {E, 0}},
         1},
        {"back to where it started",
         kLevel,
         0.2f,
         {drag_start(), drag_move(-50), drag_move(50), drag_end()},
         0.2f,
         {{B, 0}, {V, 0.45f}, {V, 0.2f}, {E, 0}},
         0},
        {"back to where it started on a skewed taper",
         kFreq,
         440.0f,
         {drag_start(), drag_move(-37), drag_move(30), drag_move(7), drag_end()},
         440.0f,
         {{B, 0}, {V, -1}, {V, -1}, {V, 440.0f}, {E, 0}},
         0},
        {"moves that are not numbers",
         kLevel,
         0.2f,
         {drag_start(), drag_move(kNaN), drag_move(kInf), drag_move(-kInf), drag_end()},
         0.2f,
         {{B, 0}, {E, 0}},
         0},
        {"a huge move",
         kLevel,
         0.2f,
         {drag_start(), drag_move(-3e38f), drag_end()},
         1.0f,
         {{B, 0}, {V, 1.0f}, {E, 0}},
         1},
        {"moves without a drag", kLevel, 0.2f, {drag_move(-100), drag_end()}, 0.2f, {}, 0},
        {"stepped drag rounds",
         kMode,
         0.0f,
         {drag_start(), drag_move(-100), drag_end()},
         2.0f,
         {{B, 0}, {V, 2.0f}, {E, 0}},
         1},
        {"wheel one line up", kLevel, 0.2f, {wheel(1)}, 0.21f, {{B, 0}, {V, 0.21f}, {E, 0}}, 1},
        {"fine wheel", kLevel, 0.2f, {wheel(1, shift())}, 0.201f, {{B, 0}, {V, 0.201f}, {E, 0}}, 1},
        {"wheel two lines down", kLevel, 0.2f, {wheel(-2)}, 0.18f, {{B, 0}, {V, 0.18f}, {E, 0}}, 1},
        {"a huge wheel", kLevel, 0.2f, {wheel(1e30f)}, 1.0f, {{B, 0}, {V, 1.0f}, {E, 0}}, 1},
        {"wheels that move nothing",
         kLevel,
         0.2f,
         {wheel(kNaN), wheel(kInf), wheel(0)},
         0.2f,
         {},
         0},
        {"stepped wheel stops at max",
         kSteps,
         98.0f,
         {wheel(1), wheel(1)},
         99.0f,
         {{B, 0}, {V, 99.0f}, {E, 0}, {B, 0}, {E, 0}},
         1},
        {"stepped wheel moves one step whatever the delta",
         kSteps,
         50.0f,
         {wheel(-3.5f)},
         49.0f,
         {{B, 0}, {V, 49.0f}, {E, 0}},
         1},
        {"double click resets",
         kLevel,
         0.6f,
         {click(1), click(2)},
         0.2f,
         {{B, 0}, {V, 0.2f}, {E, 0}},
         1},
        {"command-click resets",
         kLevel,
         0.6f,
         {click(1, command())},
         0.2f,
         {{B, 0}, {V, 0.2f}, {E, 0}},
         1},
        {"keys, hover and presses change nothing",
         kLevel,
         0.6f,
         {key("ArrowUp"), key("Enter"), key("a"), ControlEvent::HoverEnter{}, press(1, 1),
          ControlEvent::Release{}, ControlEvent::HoverLeave{}},
         0.6f,
         {},
         0},
    };
}

TEST(ParamKnob, EventTable) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        // A fresh Rig per case keeps logs and undo stacks from leaking between cases.
        Rig rig(std::make_unique<ParamKnob>(c.param), control(ControlKind::Knob, "k"));
        rig.preset(c.param, c.start);
        for (const ControlEvent& e : c.events) rig.send(e);
        EXPECT_NEAR(rig.model.get(c.param), c.value, 1e-5f);
        const auto log = rig.take_log();
        ASSERT_EQ(log.size(), c.log.size());
        for (std::size_t i = 0; i < log.size(); ++i) {
            EXPECT_EQ(log[i].kind, c.log[i].first) << i;
            EXPECT_EQ(log[i].source, Source::Editor) << i;
            EXPECT_EQ(log[i].index, c.param) << i;
            // Entries expected as -1 have only their kind, source and index checked.
            if (c.log[i].second >= 0.0f) {
                EXPECT_NEAR(log[i].value, c.log[i].second, 1e-5f) << i;
            }
        }
        EXPECT_EQ(rig.model.undo_stack().undo_entries().size(), c.undo_entries);
        EXPECT_FALSE(rig.model.any_gesture());
    }
}

TEST(ParamKnob, DisplaysNormalisedValueOriginAndSteps) {
    Model model = *Model::create(binding_specs());
    // Host sets avoid any undo entries and gestures before the display is read.
    model.edit(Source::Host).set(kPan, 0.5f);
    model.edit(Source::Host).set(kMode, 2.0f);
    const ControlState pan = ParamKnob(kPan).display(model);
    // Pan 0.5 in the range -1 to 1 normalizes to 0.75, and its arc starts at the middle, 0.5.
    EXPECT_FLOAT_EQ(pan.value, 0.75f);
    EXPECT_FLOAT_EQ(pan.origin, 0.5f);
    EXPECT_EQ(pan.steps, 0);
    const ControlState mode = ParamKnob(kMode).display(model);
    // Mode 2 out of 0 to 3 gives 2/3. Its four choices give four steps, while the continuous Pan
    // reports 0.
    EXPECT_FLOAT_EQ(mode.value, 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(mode.origin, 0.0f);
    EXPECT_EQ(mode.steps, 4);
    EXPECT_FALSE(mode.dimmed);
    EXPECT_EQ(ParamKnob(kPan).cursor(model), Cursor::KindDefault);
    EXPECT_EQ(ParamKnob(kPan).describe(model), std::nullopt);
}

}  // namespace
}  // namespace quillet
