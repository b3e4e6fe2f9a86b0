#include "ostrel/src/algo_lcd.h"

#include <gtest/gtest.h>

#include "ostrel/engine/param_index.h"
#include "ostrel/src/algo_diagram.h"
#include "ostrel/src/algo_picker.h"
#include "ostrel/src/tests/readout_fixture.h"
#include "quillet-core/embedded_raster.h"
#include "quillet-core/lcd_font.h"
#include "quillet/editor_view.h"

namespace ostrel {
namespace {

using quillet::ControlEvent;
constexpr uint32_t kAlgo = engine::idx::kAlgo;

struct DiagramCase {
    int algorithm;
    std::array<DotPoint, 6> centres;
};

TEST(AlgoDiagram, BoxCentres) {
    // Region x 0, y 9, 88 by 80: the display's.
    const DiagramCase cases[] = {
        // Carriers 1 and 3 at the bottom, 2 and 4 above them, then 5, then 6 (r = 20).
        {1, {{{29, 79}, {29, 59}, {58, 79}, {58, 59}, {44, 39}, {44, 19}}}},
        // Three carrier-modulator pairs side by side (r = 40).
        {5, {{{22, 69}, {22, 29}, {44, 69}, {44, 29}, {66, 69}, {66, 29}}}},
        // All six carriers on one row at (1, 3, ... 11) / 12 of the width.
        {32, {{{7, 49}, {22, 49}, {36, 49}, {51, 49}, {66, 49}, {80, 49}}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(algo_positions(c.algorithm, 0, 9, 88, 80), c.centres) << c.algorithm;
}

TEST(AlgoDiagram, OutOfRangeAlgorithmsDrawAsTheNearestOne) {
    for (auto [given, shown] : {std::pair{0, 1}, {-7, 1}, {33, 32}, {255, 32}}) {
        quillet::LcdBitmap a(92, 90), b(92, 90);
        draw_algorithm(a, kAlgoLcdDiagram, given, 1, true);
        draw_algorithm(b, kAlgoLcdDiagram, shown, 1, true);
        EXPECT_EQ(a.dots(), b.dots()) << given;
    }
}

TEST(AlgoDiagram, AlgorithmThirtyTwoHasABusUnderAllAndOperatorSixFeedsItself) {
    quillet::LcdBitmap b(92, 90);
    draw_algorithm(b, kAlgoLcdDiagram, 32, std::nullopt, true);
    for (int x = 7; x <= 80; ++x) EXPECT_TRUE(b.get(x, 88)) << x;  // the bus on row y + h - 1
    // Operator 6 at (80, 49): its loop runs up 3 above the box top and right of the box.
    EXPECT_TRUE(b.get(80, 44 - 3 + 0));
    EXPECT_TRUE(b.get(88, 46));
}

struct AlgoTest : ::testing::Test {
    test::Editor ed;
    std::unique_ptr<quillet::EditorView> view;
    quillet::Pixmap frame{1120, 546};
    void open_view() {
        view = std::make_unique<quillet::EditorView>(
            *ed.state, std::make_unique<quillet::EmbeddedRaster>(test::kFaceplate));
        view->render(*ed.state, frame);
    }
    quillet::Point box_centre(int op) {
        const auto c = algo_positions(current_algorithm(ed.model()), 0, 9, 88, 80)[op - 1];
        // 92 by 90 dots in 184 by 180 units: 2 units per dot, the matrix 0 by 0 offset.
        return {21 + 2.0f * c.x + 1, 82 + 2.0f * c.y + 1};
    }
};

TEST_F(AlgoTest, TitleAndFeedbackText) {
    AlgoLcd lcd(ed.cells.lcd_scale);
    ed.state->set_param(kAlgo, 4.0f);
    EXPECT_TRUE(lcd.update(*ed.state));
    EXPECT_FALSE(lcd.update(*ed.state));
    quillet::LcdBitmap want(92, 90);
    want.text(quillet::FONT, 1, 0, "ALGO 05", true);
    for (int x = 0; x < 50; ++x)
        for (int y = 0; y < 7; ++y) EXPECT_EQ(lcd.bitmap().get(x, y), want.get(x, y));
    ed.state->set_param(kAlgo, 0.0f);
    EXPECT_TRUE(lcd.update(*ed.state));
    quillet::LcdBitmap fb(92, 90);
    fb.text(quillet::FONT, 92 - 24, 0, "FB 6", true);
    for (int x = 60; x < 92; ++x)
        for (int y = 0; y < 7; ++y) EXPECT_EQ(lcd.bitmap().get(x, y), fb.get(x, y));
}

TEST_F(AlgoTest, ClickingAnOperatorBoxShowsItsPage) {
    open_view();
    const auto op_group = *ed.state->page_group("op");
    const quillet::Point p = box_centre(4);
    view->handle(*ed.state, quillet::RawInput::down(10, p.x, p.y), 10);
    view->handle(*ed.state, quillet::RawInput::up(20, p.x, p.y), 20);
    EXPECT_EQ(ed.state->shown_page(op_group), 3);
    EXPECT_EQ(ed.cells.op_view->op, 4);  // the operator display keeps the view cell current
    // Between boxes nothing changes.
    const quillet::Point a = box_centre(1), b = box_centre(3);
    const float mx = (a.x + b.x) / 2;
    view->handle(*ed.state, quillet::RawInput::down(500, mx, a.y), 500);
    view->handle(*ed.state, quillet::RawInput::up(510, mx, a.y), 510);
    EXPECT_EQ(ed.state->shown_page(op_group), 3);
    EXPECT_EQ(ed.state->describe(6), "Algorithm 5");  // the default, table value 4
}

TEST_F(AlgoTest, ThePickerInvertsTheCurrentCellAndSetsTheClickedAlgorithm) {
    ed.state->set_param(kAlgo, 2.0f);  // algorithm 3: cell column 2, row 0
    AlgoPicker picker(ed.model());
    // Inside the current cell the border dots are inverted (off), the rest of its inside lit
    // where the thumbnail is dark.
    EXPECT_FALSE(picker.bitmap().get(111, 1));
    EXPECT_TRUE(picker.bitmap().get(112, 20));
    EXPECT_TRUE(picker.bitmap().get(1, 1));  // another cell's border, not inverted
    // Cell 17 (index 16) is column 0 of row 2: dots 1..54 by 67..98.
    quillet::Pixmap target(1120, 546);
    quillet::Canvas canvas(target);
    picker.draw(canvas, quillet::Transform{});
    const quillet::Point at{226 + 2.0f * 20, 54 + 2.0f * 80};
    EXPECT_EQ(picker.cell_at(at.x, at.y), 16);
    EXPECT_EQ(picker.cursor(at.x, at.y), quillet::Cursor::Clickable);
    const auto reply = picker.input(quillet::RawInput::down(0, at.x, at.y), *ed.state);
    EXPECT_TRUE(reply.is<quillet::Reply::Close>());
    EXPECT_EQ(ed.model().get(kAlgo), 16.0f);
    EXPECT_TRUE(ed.state->undo());
    EXPECT_EQ(ed.model().get(kAlgo), 2.0f);
}

TEST_F(AlgoTest, AlgoPickOpensThePicker) {
    open_view();
    view->handle(*ed.state, quillet::RawInput::down(10, 90, 290), 10);
    view->handle(*ed.state, quillet::RawInput::up(20, 90, 290), 20);
    EXPECT_EQ(view->cursor(*ed.state), quillet::Cursor::Default);
    // The picker is open: a click on a cell sets the algorithm and closes it.
    view->handle(*ed.state,
                 quillet::RawInput::down(30, 226 + 2.0f * (55 * 7 + 20), 54 + 2.0f * 110), 30);
    EXPECT_EQ(ed.model().get(kAlgo), 31.0f);
}

}  // namespace
}  // namespace ostrel
