#pragma once
// A widget's last drawn picture, kept so that redrawing a control whose look has not changed is
// one blit instead of rasterising its paths again. Whole-frame repaints (a closed overlay, a
// page switch, the first frame after the window comes back) then cost a copy per control.
//
// The picture is rendered into its own small buffer through the target's pixel scale and the
// fractional part of the control's position on the pixel grid, then composited back at a
// whole-pixel offset with source-over. Since source-over is associative, the result is the
// picture the widget would have drawn straight into the target, up to the rounding of one more
// compositing step. A transform with a rotation, a skew or unequal axes is drawn straight, as
// is anything while the key says nothing about it. Main thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "quillet-core/geom.h"
#include "quillet-core/pixmap.h"

namespace quillet {

class WidgetPicture {
  public:
    // Everything the picture depends on besides the rectangle and the transform: the widget
    // fills in the state it draws from and, when it has one, a digest of its palette.
    struct Key {
        float value = 0.0f;
        float origin = 0.0f;
        uint32_t flags = 0;
        uint64_t extra = 0;
        bool operator==(const Key&) const = default;
    };
    // Draws the widget into a target through a transform (layout units to its pixels).
    using Paint = std::function<void(Canvas&, const Transform&)>;

    WidgetPicture();
    ~WidgetPicture();
    WidgetPicture(WidgetPicture&&) noexcept;
    WidgetPicture& operator=(WidgetPicture&&) noexcept;

    // Draws the control whose rectangle is `r` into `target` through `t`: the kept picture when
    // key, rectangle, pixel scale and pixel phase are those it was made with, else a new one
    // made by `paint`. `paint` may draw up to `margin` layout units outside `r`.
    void draw(Canvas& target, const Rect& r, const Transform& t, const Key& key, const Paint& paint,
              float margin = 0.0f);
    // The same for a picture in two parts: a base that changes less often (a knob's body) kept
    // by its own key, and what `paint` draws over it. A new picture starts as a copy of the base,
    // which `base_paint` makes again only when its key, the rectangle, the scale or the phase
    // changed. The base must look the same whichever part is drawn first where they overlap.
    void draw(Canvas& target, const Rect& r, const Transform& t, const Key& key, const Paint& paint,
              const Key& base_key, const Paint& base_paint, float margin = 0.0f);

    // Whether the last draw used the kept picture, and whether its base was reused (for tests
    // and benchmarks).
    bool last_was_reused() const { return reused_; }
    bool last_base_was_reused() const { return base_reused_; }
    // Forgets the picture; the next draw renders a new one.
    void clear();

  private:
    struct Kept;
    void draw_kept(Canvas& target, const Rect& r, const Transform& t, const Key& key,
                   const Paint& paint, const Key* base_key, const Paint* base_paint, float margin);

    std::unique_ptr<Kept> kept_;
    bool reused_ = false;
    bool base_reused_ = false;
};

// A digest of a palette for WidgetPicture::Key::extra (FNV-1a over the colours' bytes).
template <size_t N>
uint64_t palette_digest(const std::array<Color, N>& palette) {
    uint64_t h = 1469598103934665603ull;
    for (const Color& c : palette) {
        for (const float f : {c.r, c.g, c.b, c.a}) {
            const auto* b = reinterpret_cast<const unsigned char*>(&f);
            for (size_t i = 0; i < sizeof f; ++i) h = (h ^ b[i]) * 1099511628211ull;
        }
    }
    return h;
}

}  // namespace quillet
