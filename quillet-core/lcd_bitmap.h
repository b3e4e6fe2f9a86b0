#pragma once
// A dot-matrix LCD picture: a grid of on/off dots that readouts, graphs and the algorithm
// picker write with a few primitives and the LCD font, then show at any pixel scale. Dot
// coordinates are signed; everything outside the bitmap is clipped, so no write fails.
// Single-threaded: owned by the editor widget that draws it, on the editor's thread.

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "quillet-core/geom.h"
#include "quillet-core/lcd_font.h"
#include "quillet-core/lcd_style.h"
#include "quillet-core/pixmap.h"

namespace quillet {

class LcdBitmap {
  public:
    LcdBitmap() = default;
    // All dots off.
    LcdBitmap(uint16_t width, uint16_t height);

    uint16_t width() const { return width_; }
    uint16_t height() const { return height_; }

    // Off outside the bitmap.
    bool get(int32_t x, int32_t y) const;
    // Ignored outside the bitmap.
    void set(int32_t x, int32_t y, bool on);
    // Every dot off.
    void clear();

    // Bresenham's line from (x0, y0) to (x1, y1), both ends included.
    void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool on);
    // Every dot with x <= column < x + w and y <= row < y + h.
    void fill_rect(int32_t x, int32_t y, int32_t w, int32_t h, bool on);
    // The outline of the same rectangle, one dot wide; an empty rectangle draws nothing.
    void stroke_rect(int32_t x, int32_t y, int32_t w, int32_t h, bool on);
    // Writes `text` (UTF-8) with its top-left dot at (x, y): set glyph bits are written with
    // `on`, clear ones leave the dots alone; a character the font lacks draws an outlined box.
    // Returns the x after the last character.
    int32_t text(const LcdFont& font, int32_t x, int32_t y, std::string_view text, bool on);

    // Shows the bitmap in `rect` (layout units), mapped to the target's pixels by `t` (a scale
    // and a translation), writing only pixels inside both the rectangle and the target. The
    // LCD is opaque: every such pixel is replaced.
    void draw(Pixmap& target, const Rect& rect, const Transform& t, const LcdStyle& style) const;
    // The same on a Cairo canvas: Cairo's pending drawing is flushed first and the surface
    // marked dirty afterwards.
    void draw(Canvas& target, const Rect& rect, const Transform& t, const LcdStyle& style) const;

    // The (column, row) of the dot under layout point (px, py) when the bitmap is shown in
    // `rect` at pixel scale `scale`. May lie outside the bitmap; callers check.
    std::pair<int32_t, int32_t> dot_at(const Rect& rect, const LcdStyle& style, float scale,
                                       float px, float py) const;
    // The distance between dot centres, layout units, as drawn in `rect` at `scale`.
    float pitch_at(const Rect& rect, const LcdStyle& style, float scale) const;

    // One byte per dot, row by row: 0 off, 1 on.
    const std::vector<uint8_t>& dots() const { return dots_; }

  private:
    uint16_t width_ = 0;
    uint16_t height_ = 0;
    std::vector<uint8_t> dots_;
};

}  // namespace quillet
