#pragma once
// A one-line text field: a panel on its own, or a part of a dialog. Positions (caret, anchor)
// count characters (Unicode scalar values): a character of several UTF-8 bytes is one caret
// step and is never split. The text is always well-formed UTF-8 without control characters.
// Main thread only.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "quillet/panel.h"
#include "quillet/prompt.h"

namespace quillet {

class TextField : public Panel {
  public:
    // What Enter (or a prompter's answer) does with the text.
    using Submit = std::function<Reply(const std::string& text, EditorState& state)>;

    static constexpr std::size_t kDefaultLimit = 64;  // characters

    // Starts with the whole text selected and the caret at its end.
    TextField(const Rect& rect, std::string_view text);

    // Builder settings.
    TextField& with_label(std::string label);
    TextField& with_limit(std::size_t characters);
    TextField& on_submit(Submit action);
    TextField& with_prompter(std::shared_ptr<TextPrompter> prompter);
    TextField& with_clipboard(std::shared_ptr<ClipboardSource> clipboard);

    const std::string& text() const { return utf8_; }
    const std::string& label() const { return label_; }
    std::size_t length() const { return chars_.size(); }
    std::size_t limit() const { return limit_; }
    std::size_t caret() const { return caret_; }
    std::size_t anchor() const { return anchor_; }
    bool has_selection() const { return caret_ != anchor_; }
    float scroll() const { return scroll_; }
    void set_rect(const Rect& r) { rect_ = r; }

    // Replaces the text (ill-formed UTF-8 becomes U+FFFD, control characters are dropped) and
    // selects all of it.
    void set_text(std::string_view text);
    // Inserts one character at the caret, replacing the selection. Refused (false): control
    // characters (below 32 and 127 to 159), non-characters outside Unicode, and, with no
    // selection, a text already at the length limit.
    bool insert(char32_t c);
    // Deletes the selection, then inserts the text trimmed of surrounding white space one
    // character at a time under the rules of insert; ill-formed bytes are skipped. True when
    // the text changed.
    bool paste(std::string_view text);
    // False when nothing was selected.
    bool delete_selection();
    // Where the character boundary `position` lies, layout units from the text's start,
    // measured at the pixel scale the field last drew at.
    float x_of(std::size_t position) const;

    Rect rect() const override { return rect_; }
    void draw(Canvas& target, const Transform& t) override;
    Cursor cursor(float, float) const override { return Cursor::Text; }
    Reply input(const RawInput& input, EditorState& state) override;
    bool takes_text(const RawInput& input) const override { return input.kind == RawKind::Key; }
    // Asks the prompter (once) and takes its answer.
    Reply update(EditorState& state, float scale) override;

  private:
    void sync_utf8();
    std::size_t position_at(float x) const;
    void move_caret(std::size_t to, bool extend);
    void keep_caret_visible();
    Reply key(const RawInput& in, EditorState& state);

    Rect rect_;
    std::u32string chars_;
    std::string utf8_;
    std::size_t limit_ = kDefaultLimit;
    std::size_t caret_ = 0;
    std::size_t anchor_ = 0;
    float scroll_ = 0.0f;  // layout units
    float scale_ = 1.0f;   // the pixel scale the scroll was computed for
    bool dragging_ = false;
    std::string label_ = "Name";
    Submit submit_;
    std::shared_ptr<TextPrompter> prompter_;
    std::shared_ptr<ClipboardSource> clipboard_;
    std::optional<Prompt> prompt_;
    bool asked_ = false;
};

}  // namespace quillet
