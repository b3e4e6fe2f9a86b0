#include "ostrel/engine/matrix/route_eval.h"

#include "ostrel/engine/matrix/lane_vec.h"
#include "ostrel/engine/matrix/matrix_tables.h"

namespace ostrel::engine {

namespace {

namespace lv = lane_vec;

f32x4 curve_vec(int family, int shape, f32x4 x) noexcept {
    f32x4 y = x;
    switch (family) {
        case 1:
            y = lv::splat(2.0f) * x - lv::splat(1.0f);
            break;
        case 2:
            y = lv::abs(x);
            break;
        case 3:
            y = (x + lv::splat(1.0f)) * lv::splat(0.5f);
            break;
        default:
            break;
    }
    switch (shape) {
        case 1:
            return y * lv::abs(y);
        case 2:
            return lv::copysign(lv::sqrt(lv::abs(y)), y);
        default:
            return y;
    }
}

f32x4 scale_vec(int family, int shape, f32x4 z) noexcept {
    f32x4 s;
    switch (family) {
        case 1:
            s = lv::clamp_unit((lv::splat(1.0f) + z) * lv::splat(0.5f));
            break;
        case 2:
            s = lv::clamp_unit(lv::abs(z));
            break;
        case 3:
            s = lv::clamp_unit(lv::splat(2.0f) * z - lv::splat(1.0f));
            break;
        default:
            s = lv::clamp_unit(z);
            break;
    }
    switch (shape) {
        case 1:
            return s * s;
        case 2:
            return lv::sqrt(s);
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
        const float* z_lanes = sources.lane[r.has_scale ? r.scale_source : r.source].data();
        float* out = rows.row[r.row].data();
        const f32x4 depth = lv::splat(r.depth);
        for (int g = 0; g < MatrixConfig::lanes; g += 4) {
            const f32x4 y = curve_vec(r.curve_family, r.curve_shape, lv::load(x_lanes + g));
            const f32x4 amount = r.has_scale ? depth * scale_vec(r.scale_family, r.scale_shape,
                                                                 lv::load(z_lanes + g))
                                             : depth;
            lv::store(out + g, lv::load(out + g) + amount * y);
        }
    }
}

void evaluate_routes_scalar(const RouteList& routes, const MatrixSources& sources,
                            MatrixRows& rows) noexcept {
    rows.row = {};
    for (const Route& r : routes.active()) {
        const LaneValues& x = sources.lane[r.source];
        LaneValues& out = rows.row[r.row];
        for (int j = 0; j < MatrixConfig::lanes; ++j) {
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
