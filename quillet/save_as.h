#pragma once
// The save-as dialog frame: a name field, a folder list, "Save" and "Cancel", and a line for an
// error. 280 by 130 units, centred over the editor. What saving means (names, folders, what
// happens to an existing preset) is the save action's business: it gets the name and the chosen
// folder and answers with the dialog's reply or an error text to show. Main thread only.

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "quillet/dialog.h"
#include "quillet/list.h"
#include "quillet/panel.h"
#include "quillet/text_field.h"

namespace quillet {

class SaveAs : public Panel {
  public:
    using Save = std::function<std::expected<Reply, std::string>(
        const std::string& name, std::optional<std::size_t> folder, EditorState& state)>;

    static constexpr dialog::Size kSize{280.0f, 130.0f};

    // Centred over an editor of `editor` size. `folder` is the row selected at first.
    SaveAs(dialog::Size editor, std::string name, std::vector<std::string> folders,
           std::optional<std::size_t> folder, Save save);
    // The name field's submit action points back at the dialog.
    SaveAs(const SaveAs&) = delete;
    SaveAs& operator=(const SaveAs&) = delete;

    TextField& name() { return field_; }
    List& folders() { return list_; }
    const std::string& error() const { return error_; }
    void set_error(std::string text) { error_ = std::move(text); }
    Rect save_button() const;
    Rect cancel_button() const;

    Rect rect() const override { return rect_; }
    void draw(Canvas& target, const Transform& t) override;
    Cursor cursor(float x, float y) const override;
    Reply input(const RawInput& input, EditorState& state) override;
    bool takes_text(const RawInput& input) const override { return input.kind == RawKind::Key; }
    Reply update(EditorState& state, float scale) override;

  private:
    enum class Button { Save, Cancel };
    std::optional<Button> button_at(Point p) const;
    Reply save(EditorState& state);
    Reply part(Reply r);

    Rect rect_;
    TextField field_;
    List list_;
    Save save_;
    std::string error_;
    std::optional<Button> hovered_;
    std::optional<Button> pressed_;
    bool list_drag_ = false;  // a press began in the folder list
};

}  // namespace quillet
