/*
 * A one-line text editor that keeps its text as a u32string of characters, plus a UTF-8 copy
 * rebuilt after every change, so positions count characters while drawing and submitting use
 * UTF-8. set_text, insert, paste, delete_selection and key each end by calling sync_utf8 and then
 * keep_caret_visible, which recomputes the horizontal scroll from x_of widths measured at scale_.
 * Mouse presses and drags place the caret and anchor through position_at. update asks the prompter
 * once, then passes its answer through set_text and the submit action, and draw paints the
 * background, selection, text, caret and outline in that order.
 */
#include "quillet/text_field.h"

#include <algorithm>
#include <cmath>

#include "quillet-model/unicode_text.h"
#include "quillet-model/utf8.h"
#include "quillet-text/lettering.h"
#include "quillet/dialog.h"

namespace quillet {

namespace {

constexpr float kPad = 6.0f;   // text start from the left edge
constexpr float kClip = 5.0f;  // text clip inset on each side

// True for C0 controls, DEL and the C1 range, UTF-16 surrogate code points and values past
// U+10FFFF; such values never enter chars_, which keeps utf8_ encodable.
bool refused(char32_t c) {
    return c < 32 || (c >= 127 && c <= 159) || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF;
}

}  // namespace

TextField::TextField(const Rect& rect, std::string_view text) : rect_(rect) {
    set_text(text);
}

TextField& TextField::with_label(std::string label) {
    label_ = std::move(label);
    return *this;
}
// No check against the current length is made here; the limit only gates growth through insert,
// and set_text does not apply it.
TextField& TextField::with_limit(std::size_t characters) {
    limit_ = characters;
    return *this;
}
TextField& TextField::on_submit(Submit action) {
    submit_ = std::move(action);
    return *this;
}
TextField& TextField::with_prompter(std::shared_ptr<TextPrompter> prompter) {
    prompter_ = std::move(prompter);
    return *this;
}
TextField& TextField::with_clipboard(std::shared_ptr<ClipboardSource> clipboard) {
    clipboard_ = std::move(clipboard);
    return *this;
}

// Re-encodes the whole text from chars_; every mutation calls it, so text() never lags behind the
// characters.
void TextField::sync_utf8() {
    utf8_.clear();
    for (char32_t c : chars_) append_utf8(utf8_, c);
}

// A failed decode becomes U+FFFD and refused characters are dropped. Anchor 0 with the caret at
// the end selects everything: "abc" gives anchor 0 and caret 3.
void TextField::set_text(std::string_view text) {
    chars_.clear();
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto c = decode_utf8(text, pos);
        const char32_t ch = c ? static_cast<char32_t>(*c) : U'\uFFFD';
        if (!refused(ch)) chars_.push_back(ch);
    }
    sync_utf8();
    anchor_ = 0;
    caret_ = chars_.size();
    keep_caret_visible();
}

// Works whichever of caret and anchor is lower and collapses both to the lower end: caret 1 and
// anchor 4 erase three characters and leave both at 1.
bool TextField::delete_selection() {
    if (caret_ == anchor_) return false;
    const std::size_t a = std::min(caret_, anchor_), b = std::max(caret_, anchor_);
    chars_.erase(a, b - a);
    caret_ = anchor_ = a;
    sync_utf8();
    keep_caret_visible();
    return true;
}

bool TextField::insert(char32_t c) {
    if (refused(c)) return false;
    // The limit is checked only without a selection: a selection holds at least one character, so
    // replacing it cannot make the text longer than it was.
    if (caret_ == anchor_ && chars_.size() >= limit_) return false;
    // Done first so that caret_ already sits at the start of the removed range when the new
    // character goes in.
    delete_selection();
    chars_.insert(chars_.begin() + static_cast<std::ptrdiff_t>(caret_), c);
    caret_ = anchor_ = caret_ + 1;
    sync_utf8();
    keep_caret_visible();
    return true;
}

bool TextField::paste(std::string_view text) {
    bool changed = delete_selection();
    // Ill-formed bytes are no characters: decode_utf8 skips one byte and says so.
    std::string clean;
    std::size_t pos = 0;
    while (pos < text.size())
        if (const auto c = decode_utf8(text, pos)) append_utf8(clean, *c);
    // Trimming runs on the re-encoded copy, so it sees only well-formed UTF-8; each character then
    // goes through insert, so refused ones are skipped and those past the limit are declined.
    const std::string_view t = trim(clean);
    pos = 0;
    while (pos < t.size())
        if (const auto c = decode_utf8(t, pos)) changed |= insert(static_cast<char32_t>(*c));
    return changed;
}

// Builds the UTF-8 prefix of the first `position` characters and measures it with the shared
// lettering at scale_; a position past the end is clamped to the length.
float TextField::x_of(std::size_t position) const {
    position = std::min(position, chars_.size());
    if (position == 0) return 0.0f;
    std::string prefix;
    for (std::size_t i = 0; i < position; ++i) append_utf8(prefix, chars_[i]);
    text::Lettering& l = text::Lettering::shared();
    return l.text.width(*l.face, prefix, dialog::kTextSize, scale_);
}

// Converts x to text coordinates (minus the field edge and pad, plus the scroll) and returns the
// boundary whose x_of is nearest, keeping the lower one on ties. With the field at 100, no scroll
// and 7-unit characters, x 110 gives target 4, nearer boundary 1 (distance 3) than 0 (distance 4).
std::size_t TextField::position_at(float x) const {
    const float target = x - (rect_.x + kPad) + scroll_;
    std::size_t best = 0;
    float best_d = std::abs(target);
    for (std::size_t i = 1; i <= chars_.size(); ++i) {
        const float d = std::abs(x_of(i) - target);
        if (d < best_d) {
            best = i;
            best_d = d;
        }
    }
    return best;
}

// The visible width is the field minus both pads, never negative: width 100 gives 88, and a caret
// at 120 with scroll 0 moves the scroll to 32. The final clamp keeps the scroll between 0 and the
// text's overhang, so shortening the text pulls it back.
void TextField::keep_caret_visible() {
    const float visible = std::max(rect_.w - 2.0f * kPad, 0.0f);
    const float cx = x_of(caret_);
    if (cx - scroll_ > visible) scroll_ = cx - visible;
    if (cx < scroll_) scroll_ = cx;
    const float most = std::max(x_of(chars_.size()) - visible, 0.0f);
    scroll_ = std::clamp(scroll_, 0.0f, most);
}

// Clamps the target to the text; without extend the selection collapses onto the caret.
void TextField::move_caret(std::size_t to, bool extend) {
    caret_ = std::min(to, chars_.size());
    if (!extend) anchor_ = caret_;
}

Reply TextField::input(const RawInput& in, EditorState& state) {
    switch (in.kind) {
        case RawKind::Down:
            if (in.button != MouseButton::Left) return Reply::nothing();
            // Shift on press keeps the old anchor, so the selection extends to the click.
            move_caret(position_at(in.x), in.modifiers.shift);
            dragging_ = true;
            keep_caret_visible();
            return Reply::redraw();
        case RawKind::Move:
            if (!dragging_) return Reply::nothing();
            // A drag always extends from the anchor set on press; only the field's rectangle is
            // reported as damaged.
            move_caret(position_at(in.x), true);
            keep_caret_visible();
            return Reply::damage({rect_});
        case RawKind::Up:
            // Any button release ends the drag.
            dragging_ = false;
            return Reply::nothing();
        case RawKind::Key:
            if (!in.pressed) return Reply::nothing();
            return key(in, state);
        default:
            return Reply::nothing();
    }
}

Reply TextField::key(const RawInput& in, EditorState& state) {
    const Key& k = in.key;
    const bool shift = in.modifiers.shift;
    // Caret, anchor and text are snapshotted so a key that changes nothing, such as Home at the
    // start or Backspace at 0, replies nothing rather than a redraw.
    const std::size_t before_caret = caret_, before_anchor = anchor_;
    const std::u32string before = chars_;
    if (k.type == Key::Type::Character) {
        if (in.modifiers.control || in.modifiers.command) {
            const char32_t c = k.character;
            if (c == U'a' || c == U'A') {
                anchor_ = 0;
                caret_ = chars_.size();
            } else if ((c == U'v' || c == U'V') && clipboard_) {
                if (const auto t = clipboard_->text()) paste(*t);
            } else {
                return Reply::nothing();
            }
        } else if (!insert(k.character)) {
            return Reply::nothing();
        }
    } else if (k.type == Key::Type::Named) {
        const std::size_t lo = std::min(caret_, anchor_), hi = std::max(caret_, anchor_);
        switch (k.named) {
            case NamedKey::Enter:
                // Enter returns the submit action's reply as it is and skips the change check
                // below.
                return submit_ ? submit_(utf8_, state) : Reply::nothing();
            case NamedKey::Backspace:
                // A selection is deleted on its own; only without one does the character before
                // the caret go.
                if (!delete_selection() && caret_ > 0) {
                    chars_.erase(caret_ - 1, 1);
                    caret_ = anchor_ = caret_ - 1;
                    sync_utf8();
                }
                break;
            case NamedKey::Delete:
                if (!delete_selection() && caret_ < chars_.size()) {
                    chars_.erase(caret_, 1);
                    sync_utf8();
                }
                break;
            case NamedKey::ArrowUp:
            case NamedKey::Home:
                move_caret(0, shift);
                break;
            case NamedKey::ArrowDown:
            case NamedKey::End:
                move_caret(chars_.size(), shift);
                break;
            case NamedKey::ArrowLeft:
                // Without shift a selection collapses to its left end rather than moving further;
                // with shift the caret moves and the anchor stays.
                if (!shift && lo != hi)
                    move_caret(lo, false);
                else
                    move_caret(caret_ > 0 ? caret_ - 1 : 0, shift);
                break;
            case NamedKey::ArrowRight:
                if (!shift && lo != hi)
                    move_caret(hi, false);
                else
                    move_caret(caret_ + 1, shift);
                break;
            default:  // Escape closes the panel in the view; Tab does nothing here
                return Reply::nothing();
        }
    } else {
        return Reply::nothing();
    }
    if (caret_ == before_caret && anchor_ == before_anchor && chars_ == before)
        return Reply::nothing();
    // Runs for every change, including Backspace and Delete, which do not scroll on their own.
    keep_caret_visible();
    return Reply::redraw();
}

Reply TextField::update(EditorState& state, float scale) {
    (void)scale;
    // The prompter is asked at most once, with the label and current text; later updates only poll
    // the prompt.
    if (prompter_ && !asked_) {
        asked_ = true;
        prompt_ = prompter_->ask(label_, utf8_);
    }
    if (!prompt_) return Reply::nothing();
    Prompt::Answer a = prompt_->answer();
    switch (a.status) {
        case Prompt::Status::Pending:
            return Reply::nothing();
        case Prompt::Status::Cancelled:
            prompt_.reset();
            // Cancelling closes the panel rather than submitting.
            return Reply::close();
        case Prompt::Status::Answered:
            break;
    }
    prompt_.reset();
    // The answer is filtered like any other text and ends fully selected.
    set_text(a.text);
    if (!submit_) return Reply::redraw();
    Reply r = submit_(utf8_, state);
    // Only a structural reply from the submit action is passed on; any other becomes a plain
    // redraw.
    return r.structural() ? r : Reply::redraw();
}

void TextField::draw(Canvas& target, const Transform& t) {
    // Widths depend on the pixel scale, so a new positive scale recomputes the scroll before
    // anything is placed.
    const float scale = static_cast<float>(t.pixel_scale());
    if (scale > 0.0f && scale != scale_) {
        scale_ = scale;
        keep_caret_visible();
    }
    const Theme& th = theme::current();
    const float px = dialog::pixel(t);
    dialog::fill_rounded(target, rect_.inset(px / 2.0f), 3.0f, th[Slot::Panel], t);

    text::Lettering& l = text::Lettering::shared();
    const auto m = l.face->line_metrics(dialog::kTextSize);
    const float baseline = dialog::centred_baseline(rect_);
    const float x0 = rect_.x + kPad - scroll_;
    // Text and selection are clipped 5 units inside the left and right edges and 1 unit inside top
    // and bottom.
    const Rect clip{rect_.x + kClip, rect_.y + 1.0f, rect_.w - 2.0f * kClip, rect_.h - 2.0f};
    // The selection and caret span ascent to descent plus one unit each way, snapped to device
    // pixels so their edges stay sharp.
    const float top = std::round((baseline - m.ascent - 1.0f) / px) * px;
    const float bottom = std::round((baseline - m.descent + 1.0f) / px) * px;

    if (has_selection()) {
        const float a = x0 + x_of(std::min(caret_, anchor_));
        const float b = x0 + x_of(std::max(caret_, anchor_));
        // The selection is cut to the clip and skipped when wholly outside it.
        const float l0 = std::max(a, clip.x), r0 = std::min(b, clip.right());
        if (r0 > l0)
            dialog::fill_rounded(target, {l0, top, r0 - l0, bottom - top}, 0.0f, th[Slot::Pressed],
                                 t);
    }
    l.text.draw_clipped(target, utf8_, l.style(th[Slot::Text], dialog::kTextSize), t, x0, baseline,
                        clip);
    const float cx = std::round((x0 + x_of(caret_)) / px) * px;
    // A caret up to one pixel left of the clip still shows at the text start; it is at least one
    // pixel and one unit wide.
    if (cx >= clip.x - px && cx <= clip.right())
        dialog::fill_rounded(target, {cx, top, std::max(px, 1.0f), bottom - top}, 0.0f,
                             th[Slot::Text], t);
    dialog::outline_in(target, rect_, 3.0f, th[Slot::Border], t);
}

}  // namespace quillet
