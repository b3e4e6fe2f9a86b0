#pragma once
// 4-wide vectors (GCC vector extensions: plain SSE2 on the baseline x86-64 target) and the
// loads, stores and lane helpers every kernel shares: the effects, the voice kernels and the
// modulation matrix. The 8-wide vectors of the AVX2 kernel set sit beside these in simd8.h, in
// the same style. Any thread; no state.
//
// Every helper is forced inline: a translation unit compiled for AVX2 that includes this header
// must not emit an out-of-line copy that the linker could pick for baseline code.

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tolvane::dsp::simd4 {

using F4 = float __attribute__((vector_size(16)));
using U4 = std::uint32_t __attribute__((vector_size(16)));
using I4 = std::int32_t __attribute__((vector_size(16)));

#define TOLVANE_SIMD4_INLINE [[gnu::always_inline]] inline

// Four floats (or 32-bit words) from p at any alignment.
TOLVANE_SIMD4_INLINE F4 load(const float* p) noexcept {
    F4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
TOLVANE_SIMD4_INLINE U4 load(const std::uint32_t* p) noexcept {
    U4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
// Four floats from a 16-byte aligned p.
TOLVANE_SIMD4_INLINE F4 load_aligned(const float* p) noexcept {
    F4 v;
    std::memcpy(&v, __builtin_assume_aligned(p, 16), sizeof v);
    return v;
}
TOLVANE_SIMD4_INLINE void store(float* p, F4 v) noexcept {
    std::memcpy(p, &v, sizeof v);
}
TOLVANE_SIMD4_INLINE void store(std::uint32_t* p, U4 v) noexcept {
    std::memcpy(p, &v, sizeof v);
}
TOLVANE_SIMD4_INLINE F4 splat(float x) noexcept {
    return F4{x, x, x, x};
}
TOLVANE_SIMD4_INLINE F4 abs(F4 v) noexcept {
    return std::bit_cast<F4>(std::bit_cast<I4>(v) & 0x7fffffff);
}
// Magnitude of mag with the sign bit of sign.
TOLVANE_SIMD4_INLINE F4 copysign(F4 mag, F4 sign) noexcept {
    const I4 m = std::bit_cast<I4>(mag) & 0x7fffffff;
    const I4 s = std::bit_cast<I4>(sign) & static_cast<std::int32_t>(0x80000000u);
    return std::bit_cast<F4>(m | s);
}
// Correctly rounded square root per lane (the same result as std::sqrt).
TOLVANE_SIMD4_INLINE F4 sqrt(F4 v) noexcept {
#if defined(__SSE__)
    return __builtin_ia32_sqrtps(v);
#else
    return F4{std::sqrt(v[0]), std::sqrt(v[1]), std::sqrt(v[2]), std::sqrt(v[3])};
#endif
}
// Clamp to 0..1 per lane; NaN lanes give 0.
TOLVANE_SIMD4_INLINE F4 clamp_unit(F4 v) noexcept {
    const F4 zero = splat(0.0f);
    const F4 one = splat(1.0f);
    const F4 lo = v > zero ? v : zero;
    return lo < one ? lo : one;
}
// Lane sum in a fixed order: (v0 + v1) + (v2 + v3).
TOLVANE_SIMD4_INLINE float sum_lanes(F4 v) noexcept {
    return (v[0] + v[1]) + (v[2] + v[3]);
}

#undef TOLVANE_SIMD4_INLINE

}  // namespace tolvane::dsp::simd4
