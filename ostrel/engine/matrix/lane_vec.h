// Small helpers for the 4-wide lane vectors of the matrix kernels (header-only, inlined).
#pragma once

#include <bit>
#include <cmath>

#include "ostrel/engine/matrix/matrix_config.h"

namespace ostrel::engine::lane_vec {

inline f32x4 load(const float* p) noexcept {
    f32x4 v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

inline void store(float* p, f32x4 v) noexcept {
    __builtin_memcpy(p, &v, sizeof v);
}

inline f32x4 splat(float s) noexcept {
    return f32x4{s, s, s, s};
}

inline f32x4 abs(f32x4 v) noexcept {
    return std::bit_cast<f32x4>(std::bit_cast<i32x4>(v) & 0x7fffffff);
}

// Magnitude of `mag` with the sign bit of `sign`.
inline f32x4 copysign(f32x4 mag, f32x4 sign) noexcept {
    const i32x4 m = std::bit_cast<i32x4>(mag) & 0x7fffffff;
    const i32x4 s = std::bit_cast<i32x4>(sign) & static_cast<std::int32_t>(0x80000000u);
    return std::bit_cast<f32x4>(m | s);
}

// Correctly rounded square root per lane (same result as std::sqrt).
inline f32x4 sqrt(f32x4 v) noexcept {
#if defined(__SSE__)
    return __builtin_ia32_sqrtps(v);
#else
    return f32x4{std::sqrt(v[0]), std::sqrt(v[1]), std::sqrt(v[2]), std::sqrt(v[3])};
#endif
}

// Clamp to 0..1 per lane; NaN lanes give 0.
inline f32x4 clamp_unit(f32x4 v) noexcept {
    const f32x4 zero = splat(0.0f);
    const f32x4 one = splat(1.0f);
    const f32x4 lo = v > zero ? v : zero;
    return lo < one ? lo : one;
}

}  // namespace ostrel::engine::lane_vec
