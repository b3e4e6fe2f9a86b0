#pragma once
// The tooltip: one line of text in a small rounded box under (or above) its control, drawn as
// the compositor's top overlay. Main thread only.

#include <string>

#include "quillet-core/overlay.h"
#include "quillet/theme.h"

namespace quillet {

class Tip final : public Overlay {
  public:
    // Placed for the control rectangle `control` in an editor of `width` by `height` units;
    // measured at pixel scale `scale`.
    Tip(std::string text, const Rect& control, float width, float height, float scale);

    Rect rect() const override { return rect_; }
    void draw(Canvas& target, const Transform& t) override;
    const std::string& text() const { return text_; }

  private:
    std::string text_;
    Rect rect_;
    float ascent_ = 0.0f;
};

}  // namespace quillet
