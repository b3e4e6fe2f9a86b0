#pragma once
// The integer LCD renderer: turns an LcdBitmap into opaque pixels at any pixel scale without
// a rasteriser call. Two coverage profiles per draw (a narrow and a wide cell), one dot colour
// per cell and cell row, and one row of pixels built per distinct (cell row, row coverage,
// sheen) and copied cell by cell. Main thread (the editor's).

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
