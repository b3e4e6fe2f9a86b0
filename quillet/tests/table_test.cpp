/*
 * Tests Table, a grid of parameter cells under a header row, with a close box. Each row gives one
 * parameter id per column or none, and a row may dim or flag itself from a switch parameter. Value
 * cells turn pointer drags and wheel steps into gestures sent over the fixture's recording link,
 * list cells open a List menu as a new panel, switch cells flip on press, and empty cells ignore
 * input. The last test hands the table to an EditorView to check that closing it mid-drag still
 * ends the gesture and leaves one undo entry.
 */
#include "quillet/table.h"

#include <gtest/gtest.h>

#include "quillet-core/embedded_raster.h"
#include "quillet/editor_view.h"
#include "quillet/tests/dialog_fixture.h"

namespace quillet {
namespace {

using bridge::EventKind;
using test::DialogTest;
using test::kLevel;
using test::kOn;
using test::kWave;

class TableTest : public DialogTest {
  protected:
    std::unique_ptr<Table> table;
    void SetUp() override {
        DialogTest::SetUp();
        std::vector<Column> columns{{"Source", 90}, {"Amount", 70}, {"Wave", 70}, {"On", 40}};
        std::vector<Row> rows;
        // Row 0 has value, list and switch cells for kLevel, kWave and kOn, and it dims and flags
        // from kOn; row 1 is all empty.
        rows.push_back(Row({std::nullopt, kLevel, kWave, kOn}).dim_when(kOn).flag_when(kOn));
        rows.push_back(Row({std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
        table = std::make_unique<Table>(Rect{100, 100, 300, 120}, std::move(columns),
                                        std::move(rows), *state);
        // Turns on the close box that the tests locate and click.
        table->closable();
    }
    Reply send(const RawInput& in) { return table->input(in, *state); }
    Point centre(std::size_t row, std::size_t column) const {
        return table->cell_rect({row, column}).centre();
    }
};

TEST_F(TableTest, CellsAreLaidOutUnderTheHeader) {
    // The table at (100, 100) has a 1-pixel border and a 20-pixel header, so row 0 starts at (101,
    // 121). Row 1, column 2 lies past widths 90 and 70 at x 261, one 20-pixel row lower at y 141.
    // The close box sits flush in the top right, at 100 + 300 - 1 - 20 = 379.
    EXPECT_EQ(table->cell_rect({0, 0}), (Rect{101, 121, 90, 20}));
    EXPECT_EQ(table->cell_rect({1, 2}), (Rect{261, 141, 70, 20}));
    EXPECT_EQ(table->close_box(), (Rect{379, 101, 20, 20}));
    EXPECT_EQ(table->cell_at({262, 150}), (Cell{1, 2}));
    EXPECT_FALSE(table->cell_at({262, 110}));  // the header
    EXPECT_FLOAT_EQ(table->normalized({0, 1}), 0.5f);
}

TEST_F(TableTest, AValueCellDragIsOneGestureFlushedAsItGoes) {
    const Point p = centre(0, 1);
    EXPECT_TRUE(send(RawInput::down(0, p.x, p.y)).is<Reply::Redraw>());
    ASSERT_EQ(link->sent.size(), 1u);
    EXPECT_EQ(link->sent[0].kind, EventKind::GestureBegin);
    // Starting from 0.5, a move 30 pixels to the right gives 0.6.
    send(RawInput::move(1, p.x + 30, p.y));
    EXPECT_NEAR(state->value(kLevel), 0.6f, 1e-6f);
    EXPECT_EQ(link->sent.back().kind, EventKind::Value);  // flushed during the drag
    // Holding shift at the same offset gives 0.51, a tenth of the unshifted change.
    send(RawInput::move(2, p.x + 30, p.y, {.shift = true}));
    EXPECT_NEAR(state->value(kLevel), 0.51f, 1e-6f);
    // A far move clamps at the top of the range.
    send(RawInput::move(3, p.x + 1000, p.y));
    EXPECT_EQ(state->value(kLevel), 1.0f);
    send(RawInput::up(4, p.x + 1000, p.y));
    EXPECT_EQ(link->count(EventKind::GestureBegin), 1u);
    EXPECT_EQ(link->count(EventKind::GestureEnd), 1u);
    EXPECT_EQ(link->sent.back().kind, EventKind::GestureEnd);
    EXPECT_FLOAT_EQ(table->normalized({0, 1}), 1.0f);
    // The whole drag undoes as one entry.
    EXPECT_TRUE(state->undo());
    EXPECT_EQ(state->value(kLevel), 0.5f);
}

TEST_F(TableTest, TheWheelOverAValueCellIsOneEditPerStep) {
    const Point p = centre(0, 1);
    // One wheel step adds 0.01 and a shifted step 0.001. Each step is its own gesture, which
    // accounts for two begins and two ends.
    send(RawInput::wheel(0, p.x, p.y, 0, 1));
    EXPECT_NEAR(state->value(kLevel), 0.51f, 1e-6f);
    send(RawInput::wheel(0, p.x, p.y, 0, -1, {.shift = true}));
    EXPECT_NEAR(state->value(kLevel), 0.509f, 1e-6f);
    EXPECT_EQ(link->count(EventKind::GestureBegin), 2u);
    EXPECT_EQ(link->count(EventKind::GestureEnd), 2u);
    EXPECT_NEAR(table->normalized({0, 1}), 0.509f, 1e-6f);
}

TEST_F(TableTest, ListCellsOpenAMenuAndSwitchCellsFlip) {
    const Point w = centre(0, 2);
    const Reply r = send(RawInput::down(0, w.x, w.y));
    ASSERT_TRUE(r.is<Reply::Open>());
    auto* menu = dynamic_cast<List*>(std::get<Reply::Open>(r.kind).panel.get());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->row_count(), 4u);
    const Rect m = menu->rect();
    EXPECT_TRUE(
        menu->input(RawInput::down(1, m.x + 10, m.y + 3 + 2 * 18 + 5), *state).is<Reply::Close>());
    EXPECT_EQ(state->value(kWave), 2.0f);
    // The first update after the menu changed the value reports a redraw; the second finds nothing
    // new.
    EXPECT_TRUE(table->update(*state, 1).is<Reply::Redraw>());
    EXPECT_TRUE(table->update(*state, 1).is<Reply::Nothing>());

    EXPECT_FALSE(table->dimmed(0));
    EXPECT_TRUE(table->flagged(0));
    const Point on = centre(0, 3);
    send(RawInput::down(2, on.x, on.y));
    // Pressing the switch turns kOn off, which dims the row and clears its flag; the empty second
    // row stays undimmed.
    EXPECT_EQ(state->value(kOn), 0.0f);
    EXPECT_TRUE(table->dimmed(0));
    EXPECT_FALSE(table->flagged(0));
    EXPECT_FALSE(table->dimmed(1));
}

TEST_F(TableTest, TheCloseBoxClosesAndEmptyCellsDoNothing) {
    const Point e = centre(1, 1);
    // A press on an empty cell starts no gesture and sends nothing.
    EXPECT_TRUE(send(RawInput::down(0, e.x, e.y)).is<Reply::Nothing>());
    EXPECT_TRUE(link->sent.empty());
    const Point c = table->close_box().centre();
    EXPECT_TRUE(send(RawInput::down(1, c.x, c.y)).is<Reply::Close>());
}

TEST_F(TableTest, ClosingTheTableMidDragEndsTheGesture) {
    EditorView view(*state, std::make_unique<EmbeddedRaster>(test::kDialogFace));
    std::shared_ptr<Table> shown = std::move(table);
    view.open_panel(*state, shown);
    const Point p = shown->cell_rect({0, 1}).centre();
    // Dropping the test's pointer leaves the view as the only owner, so closing the panel really
    // destroys the table.
    shown.reset();  // the view holds it now
    view.handle(*state, RawInput::down(0, p.x, p.y), 0);
    view.handle(*state, RawInput::move(1, p.x + 60, p.y), 1);
    // Escape closes the panel while the drag is still open. The gesture must still end, and one
    // undo must go back to 0.5.
    view.handle(*state, key(NamedKey::Escape), 2);
    EXPECT_TRUE(view.panels().empty());
    EXPECT_EQ(link->count(EventKind::GestureEnd), 1u);
    EXPECT_FALSE(state->model().any_gesture());
    EXPECT_TRUE(state->undo());
    EXPECT_EQ(state->value(kLevel), 0.5f);
}

}  // namespace
}  // namespace quillet
