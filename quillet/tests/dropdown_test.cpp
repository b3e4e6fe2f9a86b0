/*
 * Opens dropdown menus through a full EditorView over the fixture's 1120 by 546 face. The tests
 * check where each menu lands, how many rows it shows, which row starts selected and what a choice
 * sends to the engine. SetUp renders one frame before any input, and click sends a down and an up
 * 10 ms apart at one point. The width test calls dropdown::menu directly, without going through
 * the view.
 */
#include "quillet/dropdown.h"

#include <gtest/gtest.h>

#include "quillet-core/embedded_raster.h"
#include "quillet-text/lettering.h"
#include "quillet/editor_view.h"
#include "quillet/tests/dialog_fixture.h"

namespace quillet {
namespace {

using bridge::EventKind;
using test::DialogTest;
using test::kShape;
using test::kWave;

class DropdownTest : public DialogTest {
  protected:
    std::unique_ptr<EditorView> view;
    Pixmap frame{1120, 546};

    void SetUp() override {
        DialogTest::SetUp();
        view = std::make_unique<EditorView>(*state,
                                            std::make_unique<EmbeddedRaster>(test::kDialogFace));
        view->render(*state, frame);
    }
    void click(float x, float y) {
        view->handle(*state, RawInput::down(0, x, y), 0);
        view->handle(*state, RawInput::up(10, x, y), 10);
    }
};

TEST_F(DropdownTest, AFortyLabelMenuShowsTheRowsThatFitAndChoosingIsOneGesture) {
    click(150, 510);  // the "shape" control near the bottom edge
    ASSERT_EQ(view->panels().size(), 1u);
    auto* menu = dynamic_cast<List*>(view->panels().back().get());
    ASSERT_NE(menu, nullptr);
    const Rect r = menu->rect();
    EXPECT_EQ(menu->row_count(), 40u);
    // 29 rows of 18 units plus 6 units of padding make 528 units, so only 29 of the 40 rows are
    // visible at once.
    EXPECT_EQ(r.h, 29 * 18.0f + 6);  // (546 - 4 - 6) / 18 rows fit
    EXPECT_GE(r.y, 2.0f);
    EXPECT_LE(r.bottom(), 546.0f - 2);
    // A thumb appears because the menu shows fewer rows than it has.
    EXPECT_TRUE(menu->thumb());
    EXPECT_EQ(menu->selected(), 0u);
    // Opening a menu sends nothing to the engine.
    EXPECT_TRUE(link->sent.empty());

    // Aims at the middle of row 5: a 3-unit inset, five 18-unit rows, then 9 more. The chosen
    // value is the row index, 5.
    click(r.x + 20, r.y + 3 + 5 * 18 + 9);
    EXPECT_TRUE(view->panels().empty());
    EXPECT_EQ(state->value(kShape), 5.0f);
    // Exactly begin, value and end, so the whole choice is one gesture.
    ASSERT_EQ(link->sent.size(), 3u);
    EXPECT_EQ(link->sent[0].kind, EventKind::GestureBegin);
    EXPECT_EQ(link->sent[1].kind, EventKind::Value);
    EXPECT_EQ(link->sent[1].value, 5.0f);
    EXPECT_EQ(link->sent[2].kind, EventKind::GestureEnd);
}

TEST_F(DropdownTest, AShortMenuSitsUnderItsControlWithTheCurrentRowSelected) {
    state->set_param(kWave, 2);
    click(450, 50);
    ASSERT_EQ(view->panels().size(), 1u);
    auto* menu = dynamic_cast<List*>(view->panels().back().get());
    ASSERT_NE(menu, nullptr);
    const Rect r = menu->rect();
    EXPECT_EQ(r.x, 400.0f);
    // 60 is the control's bottom edge, 40 + 20, so the menu starts directly under the control and
    // at its x.
    EXPECT_EQ(r.y, 60.0f);
    EXPECT_EQ(r.h, 4 * 18.0f + 6);
    // All four rows fit, so there is no thumb.
    EXPECT_FALSE(menu->thumb());
    EXPECT_EQ(menu->selected(), 2u);
    // Keys reach the menu through the view: Down then Enter chooses "Square".
    view->handle(*state, key(NamedKey::ArrowDown), 20);
    view->handle(*state, key(NamedKey::Enter), 30);
    EXPECT_TRUE(view->panels().empty());
    // Down moves the selection from 2 to 3, and Enter commits index 3.
    EXPECT_EQ(state->value(kWave), 3.0f);
}

TEST_F(DropdownTest, AMenuIsAsWideAsItsWidestLabelPlusRoom) {
    const auto menu = dropdown::menu(*state, 1, kWave);
    ASSERT_TRUE(menu);
    text::Lettering& l = text::Lettering::shared();
    // Triangle is the widest of the four wave labels. Its measured width plus 26 units, rounded
    // up, gives the expected menu width.
    EXPECT_EQ(menu->rect().w, std::ceil(26 + l.text.width(*l.face, "Triangle", 11, 1)));
    EXPECT_FALSE(dropdown::menu(*state, 1, test::kLevel));  // no labels
    // An index past the end of the table gives no menu either.
    EXPECT_FALSE(dropdown::menu(*state, 1, 99));
}

}  // namespace
}  // namespace quillet
