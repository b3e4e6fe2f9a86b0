/*
 * The save-as dialog: a name field and a folder list laid out in a rectangle centred over the
 * editor, with Save and Cancel anchored to its bottom-right corner. Input goes to whichever part
 * is under the pointer or holds the keyboard, and part() turns their replies into dialog redraws.
 * Saving, by Enter in the field or a click on Save, calls the save action with the field's text
 * and the selected folder; an error text it returns is kept and drawn beside the buttons until a
 * later save succeeds.
 */
#include "quillet/save_as.h"

#include <utility>

namespace quillet {

namespace {
constexpr float kLabelW = 50.0f;
constexpr float kPad = 10.0f;
constexpr float kButtonW = 72.0f, kButtonH = 22.0f;

// Offsets a rectangle given relative to the dialog's top-left corner; e.g. with the dialog at
// (100, 50), at(dialog, 60, 8, 210, 22) gives {160, 58, 210, 22}.
Rect at(const Rect& dialog, float x, float y, float w, float h) {
    return {dialog.x + x, dialog.y + y, w, h};
}
}  // namespace

// The list's own choice callback only asks for a redraw; the chosen row is read from the list at
// save time. rect_ is declared before field_ and list_, so it is already set when they are laid
// out from it.
SaveAs::SaveAs(dialog::Size editor, std::string name, std::vector<std::string> folders,
               std::optional<std::size_t> folder, Save save)
    : rect_(dialog::centred_over({0.0f, 0.0f, editor.w, editor.h}, kSize, editor)),
      field_(at(rect_, kPad + kLabelW, 8.0f, kSize.w - 2 * kPad - kLabelW, 22.0f), name),
      list_(at(rect_, kPad + kLabelW, 34.0f, kSize.w - 2 * kPad - kLabelW,
               3 * List::kRowHeight + 2 * List::kInset),
            std::move(folders), [](std::size_t, EditorState&) { return Reply::redraw(); }),
      save_(std::move(save)) {
    // Enter in the name field saves exactly as the Save button does.
    field_.on_submit([this](const std::string&, EditorState& s) { return this->save(s); });
    list_.select(folder);
}

Rect SaveAs::save_button() const {
    // For a dialog at x 100 and width 280, Save starts at 100 + 280 − 10 − 72 = 298, and Cancel 6
    // units further left at 298 − 6 − 72 = 220.
    return {rect_.right() - kPad - kButtonW, rect_.bottom() - kPad - kButtonH, kButtonW, kButtonH};
}

Rect SaveAs::cancel_button() const {
    const Rect s = save_button();
    return {s.x - 6.0f - kButtonW, s.y, kButtonW, kButtonH};
}

std::optional<SaveAs::Button> SaveAs::button_at(Point p) const {
    if (save_button().contains(p)) return Button::Save;
    if (cancel_button().contains(p)) return Button::Cancel;
    return std::nullopt;
}

Cursor SaveAs::cursor(float x, float y) const {
    if (field_.rect().contains({x, y})) return field_.cursor(x, y);
    if (list_.rect().contains({x, y})) return list_.cursor(x, y);
    return button_at({x, y}) ? Cursor::Clickable : Cursor::Default;
}

Reply SaveAs::save(EditorState& state) {
    // Without a save action the dialog simply closes.
    if (!save_) return Reply::close();
    auto result = save_(field_.text(), list_.selected(), state);
    // Success clears any earlier error and returns the action's reply as it is; failure keeps the
    // dialog open to show the text.
    if (result) {
        error_.clear();
        return std::move(*result);
    }
    error_ = std::move(result.error());
    return Reply::redraw();
}

// A part's own redraw or damage repaints the dialog; Close, Open and Replace pass through.
Reply SaveAs::part(Reply r) {
    if (r.structural()) return r;
    return r.is<Reply::Nothing>() ? r : Reply::redraw();
}

Reply SaveAs::input(const RawInput& in, EditorState& state) {
    const Point p{in.x, in.y};
    switch (in.kind) {
        case RawKind::Key:
            // The name field has the keyboard; arrows that it does not use pick a folder.
            if (in.pressed && (in.key.is(NamedKey::PageUp) || in.key.is(NamedKey::PageDown)))
                return part(list_.input(in, state));
            // Page Up and Page Down reach the list only on press; their release and every other
            // key go to the field.
            return part(field_.input(in, state));
        case RawKind::Wheel:
            return list_.rect().contains(p) ? part(list_.input(in, state)) : Reply::nothing();
        case RawKind::Down:
            if (field_.rect().contains(p)) return part(field_.input(in, state));
            if (list_.rect().contains(p)) {
                // Remembering that the press began in the list lets the matching release reach it
                // even after the pointer has left the list.
                list_drag_ = true;
                return part(list_.input(in, state));
            }
            // Only a left press arms a button; it becomes both pressed and hovered so it draws
            // pressed at once.
            if (in.button == MouseButton::Left && button_at(p)) {
                pressed_ = hovered_ = button_at(p);
                return Reply::redraw();
            }
            return Reply::nothing();
        case RawKind::Move: {
            // Both parts see every move, wherever the pointer is; a redraw is added only when the
            // hovered button changes.
            Reply r = Reply::and_(part(field_.input(in, state)), part(list_.input(in, state)));
            const auto h = button_at(p);
            if (h != hovered_) {
                hovered_ = h;
                r = Reply::and_(r, Reply::redraw());
            }
            return r;
        }
        case RawKind::Up: {
            // The field always sees the release, the list only when the press began there, and the
            // flag is cleared either way.
            Reply r = part(field_.input(in, state));
            if (std::exchange(list_drag_, false)) r = Reply::and_(r, part(list_.input(in, state)));
            if (in.button != MouseButton::Left || !pressed_) return r;
            const auto pressed = std::exchange(pressed_, std::nullopt);
            // A release away from the pressed button drops the press without acting; e.g. pressing
            // Save and releasing over Cancel only redraws.
            if (button_at(p) != pressed) return Reply::and_(r, Reply::redraw());
            if (*pressed == Button::Cancel) return Reply::close();
            return Reply::and_(save(state), r);
        }
        default:
            return Reply::nothing();
    }
}

Reply SaveAs::update(EditorState& state, float scale) {
    // Only the name field is updated, and its reply goes through part like input replies.
    return part(field_.update(state, scale));
}

void SaveAs::draw(Canvas& target, const Transform& t) {
    const Theme& th = theme::current();
    const float px = dialog::pixel(t);
    dialog::fill_rounded(target, rect_.inset(px / 2.0f), 4.0f, th[Slot::Panel], t);
    dialog::outline_in(target, rect_, 4.0f, th[Slot::Border], t);
    const Rect name_label{rect_.x + kPad, field_.rect().y, kLabelW, field_.rect().h};
    dialog::label(target, field_.label(), name_label, name_label.x, th[Slot::TextDim], t);
    const Rect folder_label{rect_.x + kPad, list_.rect().y, kLabelW, List::kRowHeight + 6.0f};
    dialog::label(target, "Folder", folder_label, folder_label.x, th[Slot::TextDim], t);
    field_.draw(target, t);
    list_.draw(target, t);
    // The error line fills the space left of Cancel, stopping 6 units short of it, on the buttons'
    // row.
    if (!error_.empty()) {
        const Rect e{rect_.x + kPad, save_button().y, cancel_button().x - rect_.x - kPad - 6.0f,
                     kButtonH};
        dialog::label(target, error_, e, e.x, th[Slot::Error], t);
    }
    dialog::button(target, "Cancel", cancel_button(), hovered_ == Button::Cancel,
                   pressed_ == Button::Cancel, t);
    dialog::button(target, "Save", save_button(), hovered_ == Button::Save,
                   pressed_ == Button::Save, t);
}

}  // namespace quillet
