#pragma once
// Where an LCD's dots fall in physical pixels: the pitch, the centred dot matrix, the cell
// boundaries and the coverage profile of a cell. Drawing and hit testing share it, so a
// pointer maps to the dot drawn under it. Pure values; any thread.

#include <array>
#include <cstdint>
#include <span>

#include "quillet-core/geom.h"
#include "quillet-core/lcd_style.h"

namespace quillet {

// Cells never exceed this many pixels (the pitch is clamped to 1..31 pixels).
inline constexpr int32_t kLcdMaxCellPixels = 32;

struct LcdGeometry {
    // The LCD rectangle's physical edges, unclipped: x0 <= x < x1, y0 <= y < y1.
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Size of the matrix in cells: the bitmap's, at least 1 by 1.
    int32_t cols = 1, rows = 1;
    // Pixels from one dot centre to the next, 1..31 (fractional: cells alternate between
    // floor(pitch) and floor(pitch) + 1 pixels).
    double pitch = 1.0;
    // Pixels left empty at the end of each cell (right and bottom).
    double gap = 0.0;
    // Top-left pixel of the matrix (centred in the rectangle) and its size in pixels.
    int64_t origin_x = 0, origin_y = 0;
    int64_t matrix_w = 0, matrix_h = 0;

    // The geometry of a `cols` by `rows` dot bitmap (sizes below 1 count as 1) drawn in `r`
    // (layout units) at pixel scale `s` with a translation of (tx, ty) pixels.
    static LcdGeometry make(const Rect& r, double s, double tx, double ty, int32_t cols,
                            int32_t rows, const LcdStyle& style);

    // First pixel of cell k, counted from the matrix origin (k may lie outside the matrix).
    int64_t cell_start(int64_t k) const;
    // The cell containing pixel d, counted from the matrix origin (may lie outside the matrix).
    int64_t cell_at(int64_t d) const;

    // Coverage (0..256) of each pixel of a cell `n` pixels wide or high: the dot fills the
    // start of the cell with an anti-aliased far edge and leaves the gap at its end. `n` is
    // floor(pitch) or floor(pitch) + 1.
    std::span<const uint16_t> coverage(int32_t n) const;

  private:
    void make_profiles();

    int32_t narrow_ = 1;                                                 // floor(pitch)
    std::array<std::array<uint16_t, kLcdMaxCellPixels>, 2> profiles_{};  // narrow, narrow + 1
};

}  // namespace quillet
