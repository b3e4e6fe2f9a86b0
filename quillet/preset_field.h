#pragma once
// The preset name box of the editor header: a rounded box with a chevron at each end (the
// previous/next zones of its binding) showing the preset message, else the current name, else
// "Init", with a "*" when the sound was changed since it was loaded or saved. Main thread only.

#include <optional>
#include <string>

#include "quillet/editor_widget.h"

namespace quillet {

class PresetField final : public EditorWidget {
  public:
    bool update(EditorState& state) override;
    void draw(Canvas& target, const Rect& rect, const Transform& t) override;

    // What the middle shows, and whether the modified mark shows.
    const std::string& shown() const { return text_; }
    bool marked() const { return marked_; }

  private:
    std::string text_ = "Init";
    bool marked_ = false;
};

}  // namespace quillet
