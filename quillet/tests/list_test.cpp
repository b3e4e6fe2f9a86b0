/*
 * Exercises List through raw input: wheel scrolling, thumb dragging, clicking rows and keyboard
 * selection. The fixture's make builds a list at (20, 20), 150 wide, labels its rows "Row i" and
 * records each chosen index in chosen. Rows are 18 high. With a height of 150 the visible span is
 * 144, and 100 rows give 1800 of content, so the scroll runs from 0 to 1656.
 */
#include "quillet/list.h"

#include <gtest/gtest.h>

#include "quillet/tests/dialog_fixture.h"

namespace quillet {
namespace {

using test::DialogTest;

class ListTest : public DialogTest {
  protected:
    std::vector<std::size_t> chosen;
    std::shared_ptr<List> make(std::size_t rows, float h) {
        return std::make_shared<List>(
            Rect{20, 20, 150, h}, rows, [](std::size_t i) { return "Row " + std::to_string(i); },
            [this](std::size_t i, EditorState&) {
                chosen.push_back(i);
                return Reply::nothing();
            });
    }
};

TEST_F(ListTest, AShortListHasNoScrollbarAndDoesNotScroll) {
    auto list = make(3, 100);
    EXPECT_FALSE(list->thumb());
    // Three rows take 54, which fits in the view, so there is no thumb and the wheel is ignored.
    EXPECT_TRUE(list->input(RawInput::wheel(0, 50, 50, 0, -1), *state).is<Reply::Nothing>());
    EXPECT_EQ(list->scroll(), 0.0f);
}

TEST_F(ListTest, TheWheelScrollsEighteenUnitsPerLineWithinTheContent) {
    auto list = make(100, 150);  // v = 144, content 1800
    const auto thumb = list->thumb();
    ASSERT_TRUE(thumb);
    EXPECT_GE(thumb->h, 16.0f);
    EXPECT_TRUE(list->input(RawInput::wheel(0, 50, 50, 0, -1), *state).is<Reply::Redraw>());
    // One line down is 18. Then -2.5 adds 45 to reach 63, +10 clamps at 0, and -1000 clamps at
    // 1656.
    EXPECT_EQ(list->scroll(), 18.0f);
    list->input(RawInput::wheel(0, 50, 50, 0, -2.5f), *state);
    EXPECT_EQ(list->scroll(), 63.0f);
    list->input(RawInput::wheel(0, 50, 50, 0, 10), *state);
    EXPECT_EQ(list->scroll(), 0.0f);
    list->input(RawInput::wheel(0, 50, 50, 0, -1000), *state);
    EXPECT_EQ(list->scroll(), 1800.0f - 144.0f);
}

TEST_F(ListTest, DraggingTheThumbScrollsInProportion) {
    auto list = make(100, 150);
    const Rect th = *list->thumb();
    // Thumb travel is the view span less the thumb height. Moving the thumb by half of it scrolls
    // about 828, half of 1656.
    const float travel = 144.0f - th.h;
    list->input(RawInput::down(0, th.x + 1, th.y + 2), *state);
    list->input(RawInput::move(1, th.x + 1, th.y + 2 + travel / 2), *state);
    EXPECT_NEAR(list->scroll(), (1800.0f - 144.0f) / 2, 0.5f);
    list->input(RawInput::move(2, th.x + 1, th.y + 2 + 10 * travel), *state);
    EXPECT_EQ(list->scroll(), 1800.0f - 144.0f);
    // After the release, even far below the list, further moves no longer scroll, and dragging
    // never chose a row.
    list->input(RawInput::up(3, th.x + 1, 500), *state);
    list->input(RawInput::move(4, th.x + 1, th.y), *state);
    EXPECT_EQ(list->scroll(), 1800.0f - 144.0f);
    EXPECT_TRUE(chosen.empty());
}

TEST_F(ListTest, AClickChoosesTheRowUnderItCountingTheScroll) {
    auto list = make(100, 150);
    list->input(RawInput::wheel(0, 50, 50, 0, -2), *state);  // s = 36
    // Rows start at y 23. With a scroll of 36, an offset of 5 falls in row floor(41 / 18) = 2.
    list->input(RawInput::down(0, 40, 23 + 5), *state);      // y - top = 5
    EXPECT_EQ(chosen, std::vector<std::size_t>{2});
    EXPECT_EQ(list->selected(), 2u);
    list->input(RawInput::down(0, 40, 23 + 143), *state);
    EXPECT_EQ(chosen.back(), 9u);  // floor((143 + 36) / 18)
}

struct KeyCase {
    NamedKey key;
    std::optional<std::size_t> from;
    std::size_t to;
};

TEST_F(ListTest, KeysMoveTheSelectionAndScrollItIntoView) {
    // A page is 8 rows (144 / 18), so PageDown goes 0→8 and PageUp 20→12, both clamped to 0..99.
    // ArrowDown with nothing selected selects row 0.
    const KeyCase cases[] = {
        {NamedKey::PageDown, 0, 8},   {NamedKey::PageDown, 95, 99}, {NamedKey::PageUp, 20, 12},
        {NamedKey::PageUp, 3, 0},     {NamedKey::ArrowDown, 5, 6},  {NamedKey::ArrowUp, 5, 4},
        {NamedKey::ArrowUp, 0, 0},    {NamedKey::End, 5, 99},       {NamedKey::Home, 50, 0},
        {NamedKey::ArrowDown, {}, 0},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.key));
        auto list = make(100, 150);
        list->select(c.from);
        list->input(key(c.key), *state);
        ASSERT_EQ(list->selected(), c.to);
        // The selected row's band, from to*18 to to*18+18, must lie inside the visible span of
        // 144.
        const float top = static_cast<float>(c.to) * 18.0f;
        EXPECT_LE(list->scroll(), top);
        EXPECT_GE(list->scroll() + 144.0f, top + 18.0f);
    }
    // The smallest change: moving down one row from the bottom row scrolls by exactly that row.
    auto list = make(100, 150);
    // Row 7 spans 126 to 144, the last fully visible row. Row 8 ends at 162, so scrolling by 18
    // reveals it.
    list->select(7);
    EXPECT_EQ(list->scroll(), 0.0f);
    list->input(key(NamedKey::ArrowDown), *state);
    EXPECT_EQ(list->scroll(), 18.0f);
    // Keys only move the selection; Enter is what chooses it.
    EXPECT_TRUE(chosen.empty());
    list->input(key(NamedKey::Enter), *state);
    EXPECT_EQ(chosen, std::vector<std::size_t>{8});
}

}  // namespace
}  // namespace quillet
