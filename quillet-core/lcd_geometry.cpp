#include "quillet-core/lcd_geometry.h"

#include <algorithm>
#include <cmath>

namespace quillet {

namespace {

// Nearest whole pixel, halves rounded up, saturating (not a number gives 0). Rounding halves
// up rather than away from zero keeps edges put under whole-pixel translations: a tile drawn
// at (s, -origin) gets the same pixels as the whole frame, with no seam where a half-pixel
// edge crosses the tile's zero.
int32_t round_px(double v) {
    return saturate_i32(std::floor(v + 0.5));
}

int64_t round64(double v) {
    return static_cast<int64_t>(std::floor(v + 0.5));
}

// clamp that maps not-a-number to `lo`.
double clamp_or_lo(double v, double lo, double hi) {
    if (!(v >= lo)) return lo;
    return v > hi ? hi : v;
}

}  // namespace

LcdGeometry LcdGeometry::make(const Rect& r, double s, double tx, double ty, int32_t cols,
                              int32_t rows, const LcdStyle& style) {
    LcdGeometry g;
    g.x0 = round_px(r.x * s + tx);
    g.y0 = round_px(r.y * s + ty);
    g.x1 = round_px((double{r.x} + r.w) * s + tx);
    g.y1 = round_px((double{r.y} + r.h) * s + ty);
    g.cols = std::max(cols, 1);
    g.rows = std::max(rows, 1);

    const double span_w = static_cast<double>(int64_t{g.x1} - g.x0);
    const double span_h = static_cast<double>(int64_t{g.y1} - g.y0);
    const double fit = std::min(span_w / g.cols, span_h / g.rows);
    const double want = double{style.pitch} * s;
    g.pitch = clamp_or_lo(want < fit ? want : fit, 1.0, 31.0);

    const double ratio = clamp_or_lo(style.gap, 0.0, 0.9);
    g.gap = g.pitch >= 3.0 ? std::max<double>(std::round(ratio * g.pitch), 1.0) : ratio * g.pitch;

    g.matrix_w = round64(g.cols * g.pitch);
    g.matrix_h = round64(g.rows * g.pitch);
    // Centring: the halving truncates toward zero (the margin may be negative when the pitch
    // was clamped up to 1 pixel on a rectangle too small for the bitmap).
    g.origin_x = g.x0 + (int64_t{g.x1} - g.x0 - g.matrix_w) / 2;
    g.origin_y = g.y0 + (int64_t{g.y1} - g.y0 - g.matrix_h) / 2;
    g.make_profiles();
    return g;
}

void LcdGeometry::make_profiles() {
    narrow_ = static_cast<int32_t>(std::floor(pitch));
    for (int32_t i = 0; i < 2; ++i) {
        const int32_t n = narrow_ + i;
        const double f = std::max(n - gap, 0.5);
        for (int32_t j = 0; j < kLcdMaxCellPixels; ++j) {
            const double c = j < n ? std::clamp(f - j, 0.0, 1.0) : 0.0;
            profiles_[i][j] = static_cast<uint16_t>(256.0 * c);
        }
    }
}

int64_t LcdGeometry::cell_start(int64_t k) const {
    return round64(static_cast<double>(k) * pitch);
}

int64_t LcdGeometry::cell_at(int64_t d) const {
    int64_t k = static_cast<int64_t>(std::floor(static_cast<double>(d) / pitch));
    while (cell_start(k) > d) --k;
    while (cell_start(k + 1) <= d) ++k;
    return k;
}

std::span<const uint16_t> LcdGeometry::coverage(int32_t n) const {
    const int32_t i = std::clamp(n - narrow_, 0, 1);
    return {profiles_[i].data(), static_cast<size_t>(std::clamp(n, 0, kLcdMaxCellPixels))};
}

}  // namespace quillet
