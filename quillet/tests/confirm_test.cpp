/*
 * Tests the confirm dialog by sending raw press, release and move events to a 300 by 100 dialog at
 * (400, 200), and counting how often its action runs.
 */
#include "quillet/confirm.h"

#include <gtest/gtest.h>

#include "quillet/tests/dialog_fixture.h"

namespace quillet {
namespace {

using test::DialogTest;

class ConfirmTest : public DialogTest {
  protected:
    int ran = 0;
    Confirm dialog{{400, 200, 300, 100},
                   "Delete \xE2\x80\x9CPad\xE2\x80\x9D?",
                   "Delete",
                   [this](EditorState&) {
                       ++ran;
                       return Reply::close();
                   }};
    // A full click: press, then release at the centre of r; the press reply is dropped and the
    // release reply returned.
    Reply click(const Rect& r) {
        const Point c = r.centre();
        dialog.input(RawInput::down(0, c.x, c.y), *state);
        return dialog.input(RawInput::up(1, c.x, c.y), *state);
    }
};

TEST_F(ConfirmTest, ButtonsSitAtTheBottomRight) {
    // Buttons sit 10 units from the right and bottom edges: 400 + 300 − 10 − 72 = 618 and 200 +
    // 100 − 10 − 22 = 268; Cancel is 6 further left, at 618 − 6 − 72 = 540.
    EXPECT_EQ(dialog.confirm_button(), (Rect{618, 268, 72, 22}));
    EXPECT_EQ(dialog.cancel_button(), (Rect{540, 268, 72, 22}));
}

TEST_F(ConfirmTest, CancelClosesWithoutRunningTheAction) {
    EXPECT_TRUE(click(dialog.cancel_button()).is<Reply::Close>());
    EXPECT_EQ(ran, 0);
}

TEST_F(ConfirmTest, TheConfirmButtonRunsTheActionAndReturnsItsReply) {
    EXPECT_TRUE(click(dialog.confirm_button()).is<Reply::Close>());
    EXPECT_EQ(ran, 1);
}

TEST_F(ConfirmTest, APressReleasedElsewhereOrAClickBesideTheButtonsDoesNothing) {
    const Point c = dialog.confirm_button().centre();
    dialog.input(RawInput::down(0, c.x, c.y), *state);
    // Releasing away from the pressed button must neither close nor run the action.
    EXPECT_FALSE(dialog.input(RawInput::up(1, 450, 220), *state).structural());
    EXPECT_TRUE(click({420, 210, 10, 10}).is<Reply::Nothing>());
    EXPECT_EQ(ran, 0);
    // Moves change the hover look only when the button under the pointer changes.
    EXPECT_TRUE(dialog.input(RawInput::move(2, 450, 220), *state).is<Reply::Redraw>());
    EXPECT_TRUE(dialog.input(RawInput::move(2, c.x, c.y), *state).is<Reply::Redraw>());
    // A one-unit move that stays over the confirm button changes nothing.
    EXPECT_TRUE(dialog.input(RawInput::move(3, c.x + 1, c.y), *state).is<Reply::Nothing>());
}

}  // namespace
}  // namespace quillet
