/*
 * Tests the SaveAs dialog, which has a name field, a folder list and Save and Cancel buttons
 * inside a rect centred over the editor size it is given. The save callback records each name and
 * folder index. It then either refuses with a message or closes, depending on the fixture's refuse
 * flag. This lets the tests check that a refusal shows the error and keeps the dialog open, and
 * that success closes it.
 */
#include "quillet/save_as.h"

#include <gtest/gtest.h>

#include "quillet/tests/dialog_fixture.h"

namespace quillet {
namespace {

using test::DialogTest;

class SaveAsTest : public DialogTest {
  protected:
    struct Call {
        std::string name;
        std::optional<std::size_t> folder;
    };
    std::vector<Call> calls;
    bool refuse = true;
    std::shared_ptr<SaveAs> dialog = std::make_shared<SaveAs>(
        dialog::Size{1120, 546}, "Warm Pad", std::vector<std::string>{"(top)", "Bass", "Keys"}, 0,
        [this](const std::string& n, std::optional<std::size_t> f,
               EditorState&) -> std::expected<Reply, std::string> {
            calls.push_back({n, f});
            // While refuse is set, every save fails with a message that contains the typed name.
            if (refuse) return std::unexpected("a preset \xE2\x80\x9C" + n + "\xE2\x80\x9D exists");
            return Reply::close();
        });
    Reply send(const RawInput& in) { return dialog->input(in, *state); }
    // A click is a press and then a release at the same point; the reply to the release is
    // returned.
    Reply click(Point p) {
        send(RawInput::down(0, p.x, p.y));
        return send(RawInput::up(1, p.x, p.y));
    }
};

TEST_F(SaveAsTest, ItIsCentredOverTheEditor) {
    // The editor is 1120 by 546 and the dialog 280 by 130, so the dialog sits at ((1120 - 280) /
    // 2, (546 - 130) / 2) = (420, 208).
    EXPECT_EQ(dialog->rect(), (Rect{420, 208, 280, 130}));
    const Rect r = dialog->rect();
    for (const Rect& part : {dialog->name().rect(), dialog->folders().rect(), dialog->save_button(),
                             dialog->cancel_button()}) {
        EXPECT_GE(part.x, r.x);
        EXPECT_GE(part.y, r.y);
        EXPECT_LE(part.right(), r.right());
        EXPECT_LE(part.bottom(), r.bottom());
    }
    EXPECT_LE(dialog->folders().rect().bottom(), dialog->save_button().y);
}

TEST_F(SaveAsTest, TypingNamesItAndSaveShowsTheErrorOrCloses) {
    // Typing replaces the initial name Warm Pad, leaving Le.
    send(chr(U'L'));
    send(chr(U'e'));
    const Point bass = dialog->folders().rect().centre();  // the middle row: "Bass"
    click(bass);
    EXPECT_EQ(dialog->folders().selected(), 1u);
    EXPECT_TRUE(click(dialog->save_button().centre()).is<Reply::Redraw>());
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, "Le");
    EXPECT_EQ(calls[0].folder, 1u);
    EXPECT_EQ(dialog->error(), "a preset \xE2\x80\x9CLe\xE2\x80\x9D exists");
    refuse = false;
    // Enter saves the same way the button does, and a successful save clears the earlier error.
    EXPECT_TRUE(send(key(NamedKey::Enter)).is<Reply::Close>());
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_TRUE(dialog->error().empty());
}

TEST_F(SaveAsTest, CancelClosesWithoutSaving) {
    EXPECT_TRUE(click(dialog->cancel_button().centre()).is<Reply::Close>());
    EXPECT_TRUE(calls.empty());
    // The dialog reports that it takes plain typed characters.
    EXPECT_TRUE(dialog->takes_text(chr(U'a')));
}

}  // namespace
}  // namespace quillet
