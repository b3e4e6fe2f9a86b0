/*
 * Samples each curve at glyph_points evenly spaced inputs and maps input and output into a 100 by
 * 100 box, with y flipped so that output +1 sits at the top.
 */
#include "ostrel/engine/matrix/curve_glyph.h"

#include "ostrel/engine/matrix/matrix_tables.h"

namespace ostrel::engine {

CurveGlyph curve_glyph(int curve) noexcept {
    const int v = curve >= 0 && curve < MatrixConfig::curves ? curve : 0;
    const int family = curve_family(v);
    const int shape = curve_shape(v);
    // Family 1 starts at input 0, so its x runs from 50; the other families span -1..1. With 96
    // steps, step is 1/96 for family 1 and 2/96 otherwise.
    const float start = family == 1 ? 0.0f : -1.0f;
    constexpr int steps = MatrixConfig::glyph_points - 1;
    const float step = (1.0f - start) / static_cast<float>(steps);
    CurveGlyph g;
    for (int i = 0; i <= steps; ++i) {
        // The last input is set to exactly 1, so rounding in start + step * i cannot leave the
        // endpoint short of x 100.
        const float input = i == steps ? 1.0f : start + step * static_cast<float>(i);
        const float output = apply_curve(family, shape, input);
        g.points[static_cast<std::size_t>(i)] = {(input + 1.0f) * 50.0f, (1.0f - output) * 50.0f};
    }
    g.start_x = g.points[0].x;
    g.width = 100.0f - g.start_x;
    return g;
}

std::array<CurveGlyph, MatrixConfig::curves> curve_glyphs() noexcept {
    std::array<CurveGlyph, MatrixConfig::curves> all;
    for (int v = 0; v < MatrixConfig::curves; ++v)
        all[static_cast<std::size_t>(v)] = curve_glyph(v);
    return all;
}

}  // namespace ostrel::engine
