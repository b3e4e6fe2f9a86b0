#pragma once
// The integer LCD renderer: turns an LcdBitmap into opaque pixels at any pixel scale without
// a rasteriser call. Per draw: two coverage profiles (a narrow and a wide cell) and each pixel
// column's cell and place in it. Per cell row: each pixel column's dot colour. Per pixel row:
// the few distinct pixel words (colour x place in the cell, at this row's coverage and sheen),
// then one table look-up per pixel; a row equal to the one above is copied. Main thread (the
// editor's).

#include "quillet-core/geom.h"
#include "quillet-core/lcd_bitmap.h"
#include "quillet-core/lcd_style.h"
#include "quillet-core/pixmap.h"

namespace quillet {

// Writes every pixel of `rect`'s physical area (edges rounded from rect through `t`'s x scale
// and translation) that lies on `target`; nothing else. Pixels are opaque ARGB32 words.
void render_lcd(const LcdBitmap& bitmap, Pixmap& target, const Rect& rect, const Transform& t,
                const LcdStyle& style);

}  // namespace quillet
