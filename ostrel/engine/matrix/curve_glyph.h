// Preview polylines of the 12 matrix curves for the editor's matrix panel. Pure functions,
// called on the editor (main) thread.
#pragma once

#include <array>

#include "ostrel/engine/matrix/matrix_config.h"

namespace ostrel::engine {

struct GlyphPoint {
    float x = 0.0f;  // 0..100, input -1 at 0 and +1 at 100
    float y = 0.0f;  // 0..100 downward, output +1 at 0 and -1 at 100
};

struct CurveGlyph {
    std::array<GlyphPoint, MatrixConfig::glyph_points> points{};
    float start_x = 0.0f;  // x of the first point: 0, or 50 for the "Bipolar" family
    float width = 0.0f;    // 100 - start_x
};

// The curve's shape over its input range (-1..1, or 0..1 for the "Bipolar" family whose
// sources are unipolar), in a 100 x 100 box. Curve values outside 0..11 draw curve 0 "Lin".
CurveGlyph curve_glyph(int curve) noexcept;

// The previews of curve values 0..11, in order.
std::array<CurveGlyph, MatrixConfig::curves> curve_glyphs() noexcept;

}  // namespace ostrel::engine
