#pragma once
// A question with two buttons, "Cancel" and the confirm button, at the bottom right. "Cancel"
// closes the dialog; the confirm button runs the action and returns its reply. Main thread only.

#include <functional>
#include <optional>
#include <string>

#include "quillet/panel.h"

namespace quillet {

class Confirm : public Panel {
  public:
    using Action = std::function<Reply(EditorState& state)>;

    static constexpr float kButtonW = 72.0f, kButtonH = 22.0f;

    // `area` is the dialog's rectangle, layout units.
    Confirm(const Rect& area, std::string question, std::string confirm_label, Action action);

    Rect cancel_button() const;
    Rect confirm_button() const;
    const std::string& question() const { return question_; }

    Rect rect() const override { return rect_; }
    void draw(Canvas& target, const Transform& t) override;
    Cursor cursor(float x, float y) const override;
    Reply input(const RawInput& input, EditorState& state) override;

  private:
    enum class Button { Cancel, Confirm };
    std::optional<Button> button_at(Point p) const;

    Rect rect_;
    std::string question_;
    std::string confirm_label_;
    Action action_;
    std::optional<Button> hovered_;
    std::optional<Button> pressed_;
};

}  // namespace quillet
