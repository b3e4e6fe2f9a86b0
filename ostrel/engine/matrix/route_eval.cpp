/*
 * Turns a compiled route list into per-voice destination rows. Each route reads one source's lane
 * vector, bends it through its curve, multiplies it by its depth (and, when a scale source is set,
 * by a 0..1 factor from a second source) and adds the result into its row. Both paths clear the
 * rows first and then take the routes in list order, so routes that share a row add up and
 * unrouted rows read 0. The vector helpers follow the same formulas as apply_curve and
 * scale_factor, one group of four lanes at a time.
 */
#include "ostrel/engine/matrix/route_eval.h"

#include "ostrel/engine/matrix/matrix_tables.h"
#include "tolvane-dsp/simd4.h"

namespace ostrel::engine {

namespace {

// The family remaps the input first and the shape bends the result; family 1 with shape 1 takes x
// = 0.25 to 2·0.25 − 1 = −0.5 and then to −0.5·0.5 = −0.25.
F4 curve_vec(int family, int shape, F4 x) noexcept {
    F4 y = x;
    switch (family) {
        case 1:
            y = simd4::splat(2.0f) * x - simd4::splat(1.0f);
            break;
        case 2:
            y = simd4::abs(x);
            break;
        case 3:
            y = (x + simd4::splat(1.0f)) * simd4::splat(0.5f);
            break;
        default:
            break;
    }
    switch (shape) {
        case 1:
            return y * simd4::abs(y);
        case 2:
            return simd4::copysign(simd4::sqrt(simd4::abs(y)), y);
        default:
            return y;
    }
}

// Every family ends in a clamp to 0..1 before shaping, so the factor never exceeds 1; family 3 at
// z = 0.75 gives 0.5, and shape 2 turns that into about 0.707.
F4 scale_vec(int family, int shape, F4 z) noexcept {
    F4 s;
    switch (family) {
        case 1:
            s = simd4::clamp_unit((simd4::splat(1.0f) + z) * simd4::splat(0.5f));
            break;
        case 2:
            s = simd4::clamp_unit(simd4::abs(z));
            break;
        case 3:
            s = simd4::clamp_unit(simd4::splat(2.0f) * z - simd4::splat(1.0f));
            break;
        default:
            s = simd4::clamp_unit(z);
            break;
    }
    switch (shape) {
        case 1:
            return s * s;
        case 2:
            return simd4::sqrt(s);
        default:
            return s;
    }
}

}  // namespace

void evaluate_routes(const RouteList& routes, const MatrixSources& sources,
                     MatrixRows& rows) noexcept {
    rows.row = {};
    for (const Route& r : routes.active()) {
        const float* x_lanes = sources.lane[r.source].data();
        // Without a scale source this points at the main source only so that it is a valid
        // address; the amount then uses depth alone and never loads it.
        const float* z_lanes = sources.lane[r.has_scale ? r.scale_source : r.source].data();
        float* out = rows.row[r.row].data();
        const F4 depth = simd4::splat(r.depth);
        for (int g = 0; g < kLanes; g += 4) {
            const F4 y = curve_vec(r.curve_family, r.curve_shape, simd4::load(x_lanes + g));
            const F4 amount = r.has_scale ? depth * scale_vec(r.scale_family, r.scale_shape,
                                                              simd4::load(z_lanes + g))
                                          : depth;
            simd4::store(out + g, simd4::load(out + g) + amount * y);
        }
    }
}

void evaluate_routes_scalar(const RouteList& routes, const MatrixSources& sources,
                            MatrixRows& rows) noexcept {
    rows.row = {};
    for (const Route& r : routes.active()) {
        const LaneValues& x = sources.lane[r.source];
        LaneValues& out = rows.row[r.row];
        for (int j = 0; j < kLanes; ++j) {
            const float y = apply_curve(r.curve_family, r.curve_shape, x[j]);
            const float amount = r.has_scale
                                     ? r.depth * scale_factor(r.scale_family, r.scale_shape,
                                                              sources.lane[r.scale_source][j])
                                     : r.depth;
            out[j] += amount * y;
        }
    }
}

}  // namespace ostrel::engine
