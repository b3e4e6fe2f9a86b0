/*
 * Drives the editor's graph LCDs with simulated pointer gestures and checks the parameter edits
 * that result. The cases are a drag on the pitch envelope display, fine adjustment with Shift, a
 * press that misses every handle, and the first operator's display switching between its envelope
 * and key-scaling graphs. Handle positions come from each graph's handles() in LCD dots and are
 * turned into layout points by point_of. Each edit is checked through the model and the undo
 * history of the shared test editor.
 */
#include "ostrel/src/graph_binding.h"

#include <gtest/gtest.h>

#include "ostrel/engine/param_index.h"
#include "ostrel/src/tests/readout_fixture.h"

namespace ostrel {
namespace {

using engine::op_param;
using engine::OpField;
using quillet::ControlEvent;
using quillet::Modifiers;

constexpr quillet::ControlId kPeg = 43;
constexpr quillet::ControlId kOp1Lcd = 122;

// A layout point over a dot of an LCD drawn at scale 1 in a control rectangle.
quillet::Point point_of(const quillet::Rect& r, uint16_t w, uint16_t h, quillet::Point dot) {
    // A throwaway bitmap of the LCD's size gives the dot pitch for this rectangle, and the dot
    // grid is centred within it. With a rectangle 100 wide, 40 dots and pitch 2, the grid starts
    // 10 in and dot 0's centre lies 11 from the left edge.
    quillet::LcdBitmap probe(w, h);
    const float pitch = probe.pitch_at(r, quillet::LcdStyle{}, 1.0f);
    const float ox = r.x + (r.w - w * pitch) / 2.0f, oy = r.y + (r.h - h * pitch) / 2.0f;
    return {ox + (dot.x + 0.5f) * pitch, oy + (dot.y + 0.5f) * pitch};
}

struct GraphBindingTest : ::testing::Test {
    test::Editor ed;
    const quillet::Rect peg_rect{926, 96, 124, 72};
    const quillet::Rect op_rect{468, 84, 328, 108};

    // Sends one full gesture in the order the controller expects: press and drag start at from,
    // then one move per step carrying both the step and the new absolute position, then release
    // and drag end at the final point. Steps are offsets, not positions.
    void drag(quillet::ControlId c, quillet::Point from, std::vector<quillet::Point> steps,
              bool shift = false) {
        Modifiers m;
        m.shift = shift;
        ed.send(c, ControlEvent::Press{m, from.x, from.y});
        ed.send(c, ControlEvent::DragStart{m, from.x, from.y});
        quillet::Point at = from;
        for (quillet::Point s : steps) {
            ed.send(c, ControlEvent::DragMove{m, s.x, s.y, at.x + s.x, at.y + s.y});
            at = {at.x + s.x, at.y + s.y};
        }
        ed.send(c, ControlEvent::Release{m, at.x, at.y});
        ed.send(c, ControlEvent::DragEnd{c, m});
    }
};

TEST_F(GraphBindingTest, AWholeDragIsOneUndoStepAndValuesStayInRange) {
    const auto handles = pitch_envelope_graph().handles(ed.model().values());
    const float r1 = ed.model().get(engine::idx::kPegR1), l1 = ed.model().get(engine::idx::kPegL1);
    const quillet::Point from = point_of(peg_rect, kPegLcdWidth, kPegLcdHeight, handles[0]);
    // Far up and right, in many steps: the level pins at the top, the rate stays in its range.
    std::vector<quillet::Point> steps(40, quillet::Point{-3.0f, -4.0f});
    drag(kPeg, from, steps);
    EXPECT_EQ(ed.model().get(engine::idx::kPegL1), 198.0f);  // the top: +99
    const float r1_after = ed.model().get(engine::idx::kPegR1);
    EXPECT_GE(r1_after, 0.0f);
    EXPECT_LE(r1_after, 99.0f);
    EXPECT_NE(r1_after, r1);
    // The whole gesture undoes in one step, back to both original values, and a second undo finds
    // nothing left.
    EXPECT_TRUE(ed.state->undo());
    EXPECT_EQ(ed.model().get(engine::idx::kPegR1), r1);
    EXPECT_EQ(ed.model().get(engine::idx::kPegL1), l1);
    EXPECT_FALSE(ed.state->undo());
}

TEST_F(GraphBindingTest, ShiftMovesTheHandleATenthAsFast) {
    auto level_after = [&](bool shift) {
        const auto handles = pitch_envelope_graph().handles(ed.model().values());
        const quillet::Point from = point_of(peg_rect, kPegLcdWidth, kPegLcdHeight, handles[1]);
        // With Shift the move is ten times longer, -100 instead of -10, and should land on the
        // same level; that is what makes the two results equal.
        drag(kPeg, from, {{0.0f, shift ? -100.0f : -10.0f}}, shift);
        const float v = ed.model().get(engine::idx::kPegL1 + 1);
        // Undoing after each run gives both runs the same starting values.
        ed.state->undo();
        return v;
    };
    const float plain = level_after(false);
    const float fine = level_after(true);
    // This confirms the plain drag moved the level at all, so the equality below cannot come from
    // two drags that did nothing.
    EXPECT_NE(plain, ed.model().get(engine::idx::kPegL1 + 1));
    EXPECT_EQ(plain, fine);
}

TEST_F(GraphBindingTest, APressAwayFromEveryHandleStartsNoDrag) {
    const auto before = std::vector<float>(ed.model().values().begin(), ed.model().values().end());
    // PEG handles sit on the centre row; the top-left corner is far from all of them.
    drag(kPeg, {peg_rect.x + 1, peg_rect.y + 1}, {{40.0f, 30.0f}});
    // No parameter changed and no undo step was recorded.
    EXPECT_TRUE(std::equal(before.begin(), before.end(), ed.model().values().begin()));
    EXPECT_FALSE(ed.state->undo());
}

TEST_F(GraphBindingTest, TheOperatorDisplayDrivesTheKeyScalingHandlesWhenShown) {
    const uint32_t depth = op_param(0, OpField::KsLDepth);
    // With zero left depth the left end sits at 0 dB, which the tooltip shows as "+0.0 dB" at key
    // 0, C-1.
    ed.model().edit(quillet::Source::Editor).set(depth, 0.0f);
    ed.cells.op_view->key_scaling = true;
    const Graph ks = op_key_scaling_graph(1);
    // Operator graphs are numbered from 1 while op_param counts from 0, so op_key_scaling_graph(1)
    // edits op_param(0, ...). Handle 1 is the left end.
    const quillet::Point left =
        point_of(op_rect, kOpLcdWidth, kOpLcdHeight, ks.handles(ed.model().values())[1]);
    // Hovering the left end shows its level in the tooltip.
    ed.send(kOp1Lcd, ControlEvent::HoverMove{left.x, left.y});
    EXPECT_EQ(ed.state->describe(kOp1Lcd), "L  +0.0 dB at C-1");
    EXPECT_EQ(ed.state->controller().binding(kOp1Lcd).cursor(ed.model()),
              quillet::Cursor::VerticalDrag);
    // Dragging it up makes the left side louder: a "+" curve with some depth.
    drag(kOp1Lcd, left, {{0.0f, -20.0f}});
    EXPECT_GT(ed.model().get(depth), 0.0f);
    // Parameter 313 is the second value the left handle moves, per its moves(1) list. Its lowest
    // bit must be set after the upward drag.
    EXPECT_EQ(static_cast<int>(ed.model().get(313)) & 1, 1);
    EXPECT_GT(std::get<KeyScale>(ks.variant()).db(ed.model().values(), 0), 0.0f);
    EXPECT_TRUE(ed.state->undo());
    EXPECT_EQ(ed.model().get(depth), 0.0f);
    // Back on the envelope, the same press is the envelope's.
    ed.cells.op_view->key_scaling = false;
    const Graph env = op_envelope_graph(1);
    const quillet::Point p4 =
        point_of(op_rect, kOpLcdWidth, kOpLcdHeight, env.handles(ed.model().values())[3]);
    ed.send(kOp1Lcd, ControlEvent::HoverMove{p4.x, p4.y});
    const auto tip = ed.state->describe(kOp1Lcd);
    ASSERT_TRUE(tip);
    // The tooltip for envelope handle 3 starts with the fourth rate and carries the fourth level
    // after three spaces.
    EXPECT_EQ(tip->rfind("Op 1 EG R4  ", 0), 0u) << *tip;
    EXPECT_NE(tip->find("   Op 1 EG L4  "), std::string::npos) << *tip;
}

TEST_F(GraphBindingTest, DraggingTheBreakPointFollowsTheKeyboard) {
    ed.cells.op_view->key_scaling = true;
    const Graph ks = op_key_scaling_graph(1);
    const uint32_t bp = op_param(0, OpField::KsBreak);
    // A break point of 60 is shown as C4.
    ed.model().edit(quillet::Source::Editor).set(bp, 60.0f);
    const quillet::Point at =
        point_of(op_rect, kOpLcdWidth, kOpLcdHeight, ks.handles(ed.model().values())[0]);
    ed.send(kOp1Lcd, ControlEvent::HoverMove{at.x, at.y});
    EXPECT_EQ(ed.state->describe(kOp1Lcd), "Break point  C4");
    // Dragging 400 to the right takes the break point past the last key, where it stops at 127.
    drag(kOp1Lcd, at, {{400.0f, 0.0f}});  // far past the right edge
    EXPECT_EQ(ed.model().get(bp), 127.0f);
}

}  // namespace
}  // namespace ostrel
