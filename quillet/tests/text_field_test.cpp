/*
 * Tests TextField, a single-line editor for UTF-8 text whose anchor and caret count characters,
 * not bytes. Keys, typed characters, pointer input, paste, an optional clipboard source and an
 * optional prompter all edit the same text and selection. Enter, or a prompter's answer, passes
 * the text to the on_submit action, whose reply is returned. The tests pin the 64-character limit,
 * the filtering of ill-formed and control input, the selection rule for each key, caret placement
 * from the pointer's x and the horizontal scroll.
 */
#include "quillet/text_field.h"

#include <gtest/gtest.h>

#include "quillet-model/utf8.h"
#include "quillet/tests/dialog_fixture.h"

namespace quillet {
namespace {

using test::DialogTest;

class TextFieldTest : public DialogTest {
  protected:
    // A field built with text starts with all of it selected: anchor 0 and caret 8.
    TextField field{{10, 10, 200, 22}, "Old Name"};
    Reply send(const RawInput& in) { return field.input(in, *state); }
    // Sends each code point as a separate character input.
    void type(std::u32string_view s) {
        for (char32_t c : s) send(chr(c));
    }
};

TEST_F(TextFieldTest, TypingIntoAFreshFieldReplacesTheWholeText) {
    EXPECT_EQ(field.anchor(), 0u);
    EXPECT_EQ(field.caret(), 8u);
    EXPECT_TRUE(send(chr(U'X')).is<Reply::Redraw>());
    type(U"yz");
    EXPECT_EQ(field.text(), "Xyz");
    EXPECT_EQ(field.caret(), 3u);
    EXPECT_FALSE(field.has_selection());
}

TEST_F(TextFieldTest, TheSixtyFifthCharacterIsRefusedAndAPasteFillsToTheLimit) {
    field.set_text(std::string(64, 'a'));
    send(key(NamedKey::End));
    // At 64 characters a further character is refused, and the reply asks for no redraw.
    EXPECT_TRUE(send(chr(U'b')).is<Reply::Nothing>());
    EXPECT_EQ(field.text(), std::string(64, 'a'));

    field.set_text("");
    // Paste trims the surrounding spaces and newline, then keeps only the first 64 characters.
    EXPECT_TRUE(field.paste("  " + std::string(100, 'c') + "\n"));
    EXPECT_EQ(field.text(), std::string(64, 'c'));
    // Replacing a selection is allowed at the limit.
    send(chr(U'a', {.control = true}));
    EXPECT_TRUE(field.insert(U'd'));
    EXPECT_EQ(field.text(), "d");
}

TEST_F(TextFieldTest, AMultiByteCharacterIsOneStepAndIsDeletedWhole) {
    field.set_text("a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E");  // a é € 𝄞
    // Length and caret count characters: four here, although the text is ten bytes.
    EXPECT_EQ(field.length(), 4u);
    send(key(NamedKey::End));
    send(key(NamedKey::ArrowLeft));
    EXPECT_EQ(field.caret(), 3u);
    send(key(NamedKey::Backspace));  // the euro sign
    EXPECT_EQ(field.text(), "a\xC3\xA9\xF0\x9D\x84\x9E");
    send(key(NamedKey::Delete));  // the four-byte clef
    EXPECT_EQ(field.text(), "a\xC3\xA9");
    send(chr(U'\u00FC'));
    EXPECT_EQ(field.text(), "a\xC3\xA9\xC3\xBC");
    EXPECT_TRUE(valid_utf8(field.text()));
}

TEST_F(TextFieldTest, IllFormedBytesAndControlCharactersNeverReachTheText) {
    field.set_text("");
    // Stray bytes, ill-formed sequences and control characters are dropped, and spaces at either
    // end are trimmed, so only the four letters remain.
    field.paste(
        " \xFF"
        "a\xC3"
        "b\xED\xA0\x80"
        "c\x01\x7F\xC2\x85"
        "d \xE2\x82 ");
    EXPECT_EQ(field.text(), "abcd");
    EXPECT_FALSE(field.insert(0xD800));    // a surrogate
    EXPECT_FALSE(field.insert(0x110000));  // beyond Unicode
    EXPECT_FALSE(field.insert(U'\t'));
    // set_text keeps ill-formed bytes visible as a replacement character; typing and paste drop
    // them instead.
    field.set_text("x\xFFy");  // a program's ill-formed text shows as a replacement character
    EXPECT_EQ(field.text(), "x\xEF\xBF\xBDy");
}

// One row of the key table: the selection to set up, the input, and the text, selection and redraw
// expected afterwards.
struct KeyCase {
    const char* what;
    std::size_t anchor, caret;  // selection before, on "abcdef"
    RawInput in;
    std::string text;
    std::size_t anchor_after, caret_after;
    bool redraw;
};

TEST_F(TextFieldTest, KeysEditAndMoveByCharacters) {
    const Modifiers shift{.shift = true};
    // Up and Down jump to the start and end. A plain arrow over a selection collapses it to that
    // side without moving further. Inputs that change nothing return no redraw.
    const KeyCase cases[] = {
        {"backspace at 0", 0, 0, key(NamedKey::Backspace), "abcdef", 0, 0, false},
        {"backspace", 3, 3, key(NamedKey::Backspace), "abdef", 2, 2, true},
        {"backspace selection", 1, 4, key(NamedKey::Backspace), "aef", 1, 1, true},
        {"delete at end", 6, 6, key(NamedKey::Delete), "abcdef", 6, 6, false},
        {"delete", 2, 2, key(NamedKey::Delete), "abdef", 2, 2, true},
        {"left collapses to start", 1, 4, key(NamedKey::ArrowLeft), "abcdef", 1, 1, true},
        {"left collapses, reversed", 4, 1, key(NamedKey::ArrowLeft), "abcdef", 1, 1, true},
        {"right collapses to end", 1, 4, key(NamedKey::ArrowRight), "abcdef", 4, 4, true},
        {"shift left extends", 1, 4, key(NamedKey::ArrowLeft, shift), "abcdef", 1, 3, true},
        {"left at 0", 0, 0, key(NamedKey::ArrowLeft), "abcdef", 0, 0, false},
        {"home", 3, 3, key(NamedKey::Home), "abcdef", 0, 0, true},
        {"shift end", 3, 3, key(NamedKey::End, shift), "abcdef", 3, 6, true},
        {"up", 5, 5, key(NamedKey::ArrowUp), "abcdef", 0, 0, true},
        {"down", 1, 1, key(NamedKey::ArrowDown), "abcdef", 6, 6, true},
        {"select all", 2, 2, chr(U'a', {.control = true}), "abcdef", 0, 6, true},
        {"paste without clipboard", 2, 2, chr(U'v', {.control = true}), "abcdef", 2, 2, false},
        {"other control key", 2, 2, chr(U'x', {.command = true}), "abcdef", 2, 2, false},
        {"tab", 2, 2, key(NamedKey::Tab), "abcdef", 2, 2, false},
        {"escape", 2, 2, key(NamedKey::Escape), "abcdef", 2, 2, false},
        {"release ignored", 2, 2, RawInput::key_input(0, Key::from_char(U'q'), false), "abcdef", 2,
         2, false},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        field.set_text("abcdef");
        send(key(NamedKey::Home));
        // Places the anchor with plain arrows, then extends with shift arrows until the caret
        // matches.
        for (std::size_t i = 0; i < c.anchor; ++i) send(key(NamedKey::ArrowRight));
        while (field.caret() != c.caret)
            send(key(c.caret > field.caret() ? NamedKey::ArrowRight : NamedKey::ArrowLeft, shift));
        ASSERT_EQ(field.anchor(), c.anchor);
        const Reply r = send(c.in);
        EXPECT_EQ(field.text(), c.text);
        EXPECT_EQ(field.anchor(), c.anchor_after);
        EXPECT_EQ(field.caret(), c.caret_after);
        EXPECT_EQ(r.is<Reply::Redraw>(), c.redraw);
    }
}

TEST_F(TextFieldTest, EnterSubmitsTheTextAndReturnsTheActionsReply) {
    std::string got;
    field.on_submit([&](const std::string& t, EditorState&) {
        got = t;
        return Reply::close();
    });
    type(U"Pad");
    EXPECT_TRUE(send(key(NamedKey::Enter)).is<Reply::Close>());
    EXPECT_EQ(got, "Pad");
}

TEST_F(TextFieldTest, ThePointerPlacesTheCaretAndDragsASelection) {
    field.set_text("abcdef");
    EXPECT_TRUE(send(RawInput::down(0, 5, 20)).is<Reply::Redraw>());  // left of the text
    EXPECT_EQ(field.caret(), 0u);
    EXPECT_EQ(field.anchor(), 0u);
    const Reply r = send(RawInput::move(1, 190, 20));
    // A drag damages only the field's own rect rather than asking for a full redraw.
    ASSERT_TRUE(r.is<Reply::Damage>());
    EXPECT_EQ(std::get<Reply::Damage>(r.kind).rects, std::vector<Rect>{field.rect()});
    EXPECT_EQ(field.caret(), 6u);
    EXPECT_EQ(field.anchor(), 0u);
    send(RawInput::up(2, 190, 20));
    // After the release, moving the pointer no longer changes the selection.
    EXPECT_TRUE(send(RawInput::move(3, 10, 20)).is<Reply::Nothing>());
    // Between b and c: the nearest boundary.
    const float mid = 10 + 6 + (field.x_of(2) + field.x_of(3)) / 2;
    send(RawInput::down(4, mid - 0.5f, 20));
    EXPECT_EQ(field.caret(), 2u);
    send(RawInput::up(5, mid, 20));
    // Shift with a press keeps the anchor and moves only the caret.
    send(RawInput::down(6, mid + 0.5f, 20, MouseButton::Left, {.shift = true}));
    EXPECT_EQ(field.anchor(), 2u);
    EXPECT_EQ(field.caret(), 3u);
}

TEST_F(TextFieldTest, TheScrollKeepsTheCaretInsideTheField) {
    TextField narrow{{0, 0, 60, 22}, ""};
    for (int i = 0; i < 30; ++i) narrow.insert(U'W');
    // 6 pixels of padding on each side leave 48 pixels for text.
    const float visible = 60 - 12;
    EXPECT_GT(narrow.scroll(), 0.0f);
    EXPECT_LE(narrow.x_of(narrow.caret()) - narrow.scroll(), visible + 1e-3f);
    // The scroll is just enough to put the caret at the right edge of the visible area.
    EXPECT_FLOAT_EQ(narrow.scroll(), narrow.x_of(30) - visible);
    narrow.input(key(NamedKey::Home), *state);
    EXPECT_EQ(narrow.scroll(), 0.0f);
}

class Clip final : public ClipboardSource {
  public:
    // Returns text with spaces around it and a trailing newline, which the paste trims.
    std::optional<std::string> text() override { return "  Warm \xC3\xA9 Pad\n"; }
};

TEST_F(TextFieldTest, ControlVPastesFromTheClipboardSource) {
    field.with_clipboard(std::make_shared<Clip>());
    EXPECT_TRUE(send(chr(U'v', {.control = true})).is<Reply::Redraw>());
    EXPECT_EQ(field.text(), "Warm \xC3\xA9 Pad");
}

class Asker final : public TextPrompter {
  public:
    std::shared_ptr<PromptSlot> slot = std::make_shared<PromptSlot>();
    std::string title, initial;
    int asked = 0;
    Prompt ask(std::string_view t, std::string_view i) override {
        ++asked;
        title = t;
        initial = i;
        // Every Prompt shares the one slot, so the test answers or cancels through it.
        return Prompt(slot, std::make_shared<int>(0));
    }
};

TEST_F(TextFieldTest, APrompterIsAskedOnceAndItsAnswerIsSubmitted) {
    auto asker = std::make_shared<Asker>();
    std::string got;
    field.with_label("Preset").with_prompter(asker).on_submit(
        [&](const std::string& t, EditorState&) {
            got = t;
            return Reply::nothing();
        });
    // The first update asks the prompter; later updates do not ask again while the prompt is open.
    EXPECT_TRUE(field.update(*state, 1.0f).is<Reply::Nothing>());
    EXPECT_TRUE(field.update(*state, 1.0f).is<Reply::Nothing>());
    EXPECT_EQ(asker->asked, 1);
    EXPECT_EQ(asker->title, "Preset");
    EXPECT_EQ(asker->initial, "Old Name");
    // The answer's ill-formed byte reaches the action as a replacement character.
    asker->slot->answer("New \xFFName");
    EXPECT_TRUE(field.update(*state, 1.0f).is<Reply::Redraw>());
    EXPECT_EQ(got, "New \xEF\xBF\xBDName");

    TextField other{{0, 0, 100, 22}, ""};
    auto second = std::make_shared<Asker>();
    other.with_prompter(second);
    other.update(*state, 1.0f);
    second->slot->cancel();
    // A cancelled prompt makes the next update reply with Close.
    EXPECT_TRUE(other.update(*state, 1.0f).is<Reply::Close>());
}

}  // namespace
}  // namespace quillet
