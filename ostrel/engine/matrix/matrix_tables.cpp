/*
 * Holds the scalar curve maths of matrix routes: depth scaling by destination, curve shaping of a
 * source value, the scale factor of a scaling source, and remapping of a scale curve family. Each
 * curve is a family transform followed by a shape, where shape 1 squares while keeping the sign
 * and shape 2 takes the signed square root.
 */
#include "ostrel/engine/matrix/matrix_tables.h"

#include <cmath>

namespace ostrel::engine {

float scaled_depth(int dest, float depth) noexcept {
    // Out-of-range destinations keep the raw depth; matrix_dest_scales is indexed by the list
    // value itself, not by the row.
    if (dest < 1 || dest > MatrixConfig::dest_rows) return depth;
    switch (matrix_dest_scales[static_cast<std::size_t>(dest)]) {
        case DepthScale::semitones:
            // Cubing keeps the sign and gives fine control near zero: depth 0.5 gives 0.125 x 24 =
            // 3 semitones, and full depth gives 24.
            return depth * depth * depth * 24.0f;
        case DepthScale::octaves:
            return depth * 4.0f;
        case DepthScale::feedback:
            return depth * 7.0f;
        case DepthScale::unit:
            break;
    }
    return depth;
}

float apply_curve(int family, int shape, float x) noexcept {
    float y = x;
    switch (family) {
        case 1:
            // Family 1 maps a 0..1 source onto -1..1, so 0.25 becomes -0.5.
            y = 2.0f * x - 1.0f;
            break;
        case 2:
            y = std::fabs(x);
            break;
        case 3:
            y = (x + 1.0f) * 0.5f;
            break;
        default:
            break;
    }
    switch (shape) {
        case 1:
            return y * std::fabs(y);
        case 2:
            return std::copysign(std::sqrt(std::fabs(y)), y);
        default:
            return y;
    }
}

namespace {

// Clamp to 0..1; NaN gives 0 (the comparison form is shared with the vector evaluation).
float clamp_unit(float v) noexcept {
    float lo = v > 0.0f ? v : 0.0f;
    return lo < 1.0f ? lo : 1.0f;
}

}  // namespace

float scale_factor(int family, int shape, float z) noexcept {
    float s = 0.0f;
    switch (family) {
        case 1:
            s = clamp_unit((1.0f + z) * 0.5f);
            break;
        case 2:
            s = clamp_unit(std::fabs(z));
            break;
        case 3:
            // Family 3 passes only the upper half of z: 0.75 gives 0.5, and any z at or below 0.5
            // gives 0.
            s = clamp_unit(2.0f * z - 1.0f);
            break;
        default:
            s = clamp_unit(z);
            break;
    }
    switch (shape) {
        case 1:
            return s * s;
        case 2:
            return std::sqrt(s);
        default:
            return s;
    }
}

int remap_scale_family(int scale_curve_family, int scale_by) noexcept {
    if (scale_by == 0) {
        // Without a scaling source, families 1 and 3 swap and family 2 stays; out-of-range
        // families become 0.
        static constexpr int without_source[4] = {0, 3, 2, 1};
        return (scale_curve_family >= 0 && scale_curve_family < 4)
                   ? without_source[scale_curve_family]
                   : 0;
    }
    switch (scale_curve_family) {
        case 1:
            return 3;
        case 2:
            return 2;
        case 3:
            return 1;
        default:
            // Family 0, or an unknown family, with a source picks 1 for a bipolar source and 0
            // otherwise.
            return source_is_bipolar(scale_by) ? 1 : 0;
    }
}

}  // namespace ostrel::engine
