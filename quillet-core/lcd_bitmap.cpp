#include "quillet-core/lcd_bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "quillet-core/lcd_geometry.h"
#include "quillet-model/utf8.h"

namespace quillet {

LcdBitmap::LcdBitmap(uint16_t width, uint16_t height)
    : width_(width), height_(height), dots_(size_t{width} * height, 0) {}

bool LcdBitmap::get(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
    return dots_[size_t(y) * width_ + x] != 0;
}

void LcdBitmap::set(int32_t x, int32_t y, bool on) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    dots_[size_t(y) * width_ + x] = on ? 1 : 0;
}

void LcdBitmap::clear() {
    std::fill(dots_.begin(), dots_.end(), uint8_t{0});
}

// Bresenham in closed form: dot i lies i steps from the start along the major axis (length L,
// the larger of |dx| and |dy|) and floor((2 M i + L) / (2 L)) steps along the minor one (M the
// smaller length); that is exactly where the incremental error-term walk puts it. The closed form
// lets the walk start where the major axis enters the bitmap, so a line with far-away ends costs no
// more than one across the bitmap.
void LcdBitmap::line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool on) {
    const int64_t adx = std::llabs(int64_t{x1} - x0), ady = std::llabs(int64_t{y1} - y0);
    const int32_t sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
    const bool x_major = adx >= ady;
    const int64_t len = x_major ? adx : ady, minor_len = x_major ? ady : adx;
    const int64_t major0 = x_major ? x0 : y0, minor0 = x_major ? y0 : x0;
    const int32_t smaj = x_major ? sx : sy, smin = x_major ? sy : sx;
    const int64_t size = x_major ? width_ : height_;

    // Steps i in [lo, hi] whose major coordinate major0 + smaj i lies in 0..size-1.
    int64_t lo = smaj > 0 ? -major0 : major0 - (size - 1);
    int64_t hi = smaj > 0 ? size - 1 - major0 : major0;
    lo = std::max<int64_t>(lo, 0);
    hi = std::min(hi, len);
    if (lo > hi) return;
    if (len == 0) {
        set(x0, y0, on);
        return;
    }

    // Minor offset of step i: q + carry of r, with num = 2 M i + L = q (2 L) + r.
    const int64_t den = 2 * len, inc = 2 * minor_len;
    int64_t q = 0, r = len;  // a line that starts inside the bitmap: num = L
    if (lo > 0) {
        // Clipped at the start: the product can pass 64 bits for far-away end points.
        const __int128 num = static_cast<__int128>(inc) * lo + len;
        q = static_cast<int64_t>(num / den);
        r = static_cast<int64_t>(num % den);
    }
    for (int64_t i = lo; i <= hi; ++i) {
        const int64_t major = major0 + smaj * i, minor = minor0 + smin * q;
        if (x_major) {
            if (minor >= 0 && minor < height_)
                set(static_cast<int32_t>(major), static_cast<int32_t>(minor), on);
        } else {
            if (minor >= 0 && minor < width_)
                set(static_cast<int32_t>(minor), static_cast<int32_t>(major), on);
        }
        r += inc;
        if (r >= den) {
            r -= den;
            ++q;
        }
    }
}

void LcdBitmap::fill_rect(int32_t x, int32_t y, int32_t w, int32_t h, bool on) {
    const int64_t c0 = std::max<int64_t>(x, 0), c1 = std::min<int64_t>(int64_t{x} + w, width_);
    const int64_t r0 = std::max<int64_t>(y, 0), r1 = std::min<int64_t>(int64_t{y} + h, height_);
    if (c0 >= c1 || r0 >= r1) return;
    for (int64_t row = r0; row < r1; ++row) {
        uint8_t* p = dots_.data() + size_t(row) * width_;
        std::fill(p + c0, p + c1, static_cast<uint8_t>(on ? 1 : 0));
    }
}

void LcdBitmap::stroke_rect(int32_t x, int32_t y, int32_t w, int32_t h, bool on) {
    if (w <= 0 || h <= 0) return;
    const int64_t right = int64_t{x} + w - 1, bottom = int64_t{y} + h - 1;
    fill_rect(x, y, w, 1, on);
    if (bottom <= INT32_MAX) fill_rect(x, static_cast<int32_t>(bottom), w, 1, on);
    fill_rect(x, y, 1, h, on);
    if (right <= INT32_MAX) fill_rect(static_cast<int32_t>(right), y, 1, h, on);
}

int32_t LcdBitmap::text(const LcdFont& font, int32_t x, int32_t y, std::string_view text, bool on) {
    int64_t pen = x;
    for (size_t pos = 0; pos < text.size();) {
        // An ill-formed byte is one character the font lacks.
        const uint32_t code = decode_utf8(text, pos).value_or(0xFFFD);
        if (pen >= INT32_MIN && pen <= INT32_MAX) {
            const int32_t px = static_cast<int32_t>(pen);
            if (const LcdGlyph* g = font.find(code)) {
                for (size_t r = 0; r < g->rows.size(); ++r) {
                    for (int32_t k = 0; k < font.cell_width; ++k) {
                        if (g->rows[r] >> (font.cell_width - 1 - k) & 1)
                            set(saturate_i32(static_cast<double>(px) + k),
                                saturate_i32(static_cast<double>(y) + r), on);
                    }
                }
            } else {
                stroke_rect(px, y, font.cell_width, font.cell_height, on);
            }
        }
        pen += font.advance;
    }
    return static_cast<int32_t>(std::clamp<int64_t>(pen, INT32_MIN, INT32_MAX));
}

std::pair<int32_t, int32_t> LcdBitmap::dot_at(const Rect& rect, const LcdStyle& style, float scale,
                                              float px, float py) const {
    const LcdGeometry g = LcdGeometry::make(rect, scale, 0.0, 0.0, width_, height_, style);
    const int64_t dx = saturate_i32(std::floor(double{px} * scale)) - g.origin_x;
    const int64_t dy = saturate_i32(std::floor(double{py} * scale)) - g.origin_y;
    return {saturate_i32(static_cast<double>(g.cell_at(dx))),
            saturate_i32(static_cast<double>(g.cell_at(dy)))};
}

float LcdBitmap::pitch_at(const Rect& rect, const LcdStyle& style, float scale) const {
    if (!(scale > 0.0f)) return 0.0f;
    const LcdGeometry g = LcdGeometry::make(rect, scale, 0.0, 0.0, width_, height_, style);
    return static_cast<float>(g.pitch / scale);
}

}  // namespace quillet
