#include "ostrel/src/graph_lcd.h"

#include <gtest/gtest.h>

#include "ostrel/engine/param_index.h"
#include "ostrel/src/tests/readout_fixture.h"

namespace ostrel {
namespace {

TEST(GraphLcd, RedrawsOnlyWhenItsParametersChange) {
    test::Editor ed;
    GraphLcd peg(pitch_envelope_graph(), kPegLcdWidth, kPegLcdHeight, ed.cells.lcd_scale);
    EXPECT_TRUE(peg.update(*ed.state));
    EXPECT_FALSE(peg.update(*ed.state));
    ed.state->set_param(engine::idx::kAlgo, 7.0f);  // not one of its parameters
    EXPECT_FALSE(peg.update(*ed.state));
    ed.state->set_param(engine::idx::kPegDepth, 3.0f);
    EXPECT_TRUE(peg.update(*ed.state));
    // Drawing stores the scale the LCD was drawn with.
    quillet::Pixmap target(200, 200);
    quillet::Canvas canvas(target);
    peg.draw(canvas, {0, 0, 62, 36}, quillet::Transform::scale_translate(1.5, 0, 0));
    EXPECT_EQ(*ed.cells.lcd_scale, 1.5f);
}

TEST(GraphLcd, TheOperatorDisplayFollowsTheShownPages) {
    test::Editor ed;
    const uint16_t op = *ed.state->page_group("op"), show = *ed.state->page_group("show");
    OpLcd op1(1, ed.cells), op2(2, ed.cells);
    EXPECT_TRUE(op1.update(*ed.state));
    EXPECT_TRUE(op2.update(*ed.state));
    EXPECT_FALSE(op1.shows_key_scaling());
    ed.state->show_page(show, 1);
    EXPECT_TRUE(op1.update(*ed.state));  // the choice flipped
    EXPECT_TRUE(op1.shows_key_scaling());
    EXPECT_TRUE(ed.cells.op_view->key_scaling);
    EXPECT_EQ(ed.cells.op_view->op, 1);
    EXPECT_FALSE(op1.update(*ed.state));
    // Only the operator whose page is shown writes the view cell.
    EXPECT_TRUE(op2.update(*ed.state));
    EXPECT_EQ(ed.cells.op_view->op, 1);
    ed.state->show_page(op, 1);
    op2.update(*ed.state);
    EXPECT_EQ(ed.cells.op_view->op, 2);
    // An envelope change does not redraw a display that shows key scaling.
    ed.state->set_param(engine::op_param(1, engine::OpField::EgR1), 10.0f);
    EXPECT_FALSE(op2.update(*ed.state));
    ed.state->set_param(engine::op_param(1, engine::OpField::KsBreak), 10.0f);
    EXPECT_TRUE(op2.update(*ed.state));
}

}  // namespace
}  // namespace ostrel
