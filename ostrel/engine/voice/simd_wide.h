#pragma once
// 8-wide vector types (GCC vector extensions) for the AVX2 kernel set, in the style of simd.h:
// unaligned-safe loads and stores, and the operator arithmetic of operator_math.h lane for lane.
// Included only by translation units compiled for AVX2 and FMA (-mavx2 -mfma); every function
// here is forced inline so no out-of-line AVX copy can be shared with baseline code.

#if !defined(__AVX2__) || !defined(__FMA__)
#error "simd_wide.h needs a translation unit compiled with -mavx2 -mfma"
#endif

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "ostrel/engine/voice/operator_math.h"
#include "ostrel/engine/voice/simd.h"

namespace ostrel::engine::wide {

using F8 = float __attribute__((vector_size(32)));
using U8 = std::uint32_t __attribute__((vector_size(32)));
using I8 = std::int32_t __attribute__((vector_size(32)));

#define OSTREL_WIDE_INLINE [[gnu::always_inline]] inline

OSTREL_WIDE_INLINE F8 load_f8(const float* p) noexcept {
    F8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
OSTREL_WIDE_INLINE void store_f8(float* p, F8 v) noexcept {
    std::memcpy(p, &v, sizeof v);
}
OSTREL_WIDE_INLINE U8 load_u8(const std::uint32_t* p) noexcept {
    U8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
OSTREL_WIDE_INLINE void store_u8(std::uint32_t* p, U8 v) noexcept {
    std::memcpy(p, &v, sizeof v);
}

// a * b + c with one rounding.
OSTREL_WIDE_INLINE F8 fma8(F8 a, F8 b, F8 c) noexcept {
    return _mm256_fmadd_ps(a, b, c);
}

// Lanes 0..3 plus lanes 4..7, then the 4-wide lane sum.
OSTREL_WIDE_INLINE float hsum_f8(F8 v) noexcept {
    const F4 lo = __builtin_shufflevector(v, v, 0, 1, 2, 3);
    const F4 hi = __builtin_shufflevector(v, v, 4, 5, 6, 7);
    const F4 s = lo + hi;
    return (s[0] + s[1]) + (s[2] + s[3]);
}

// True when any lane is set in a comparison mask.
OSTREL_WIDE_INLINE bool any_lane(I8 mask) noexcept {
    return _mm256_movemask_ps(reinterpret_cast<F8>(mask)) != 0;
}

// operator_math.h's phase_mod, 8 lanes (cvttps2dq gives the same indefinite value).
OSTREL_WIDE_INLINE I8 phase_mod(F8 m) noexcept {
    const U8 i = reinterpret_cast<U8>(__builtin_convertvector(m * kPmScale, I8));
    return reinterpret_cast<I8>(i << 8);
}

// operator_math.h's poly_sine, 8 lanes, the same operations in the same order (no contraction),
// so every lane's value is bit-identical to the baseline's.
OSTREL_WIDE_INLINE F8 poly_sine(U8 phase) noexcept {
    const I8 x = reinterpret_cast<I8>(phase - 0x40000000u);
    const F8 xf = __builtin_convertvector(x, F8);
    const F8 ax = reinterpret_cast<F8>(reinterpret_cast<I8>(xf) & 0x7FFFFFFF);
    const F8 g = 1.0f - ax * 0x1p-30f;
    const F8 h = g * g;
    const F8 h2 = h * h;
    return g * ((kSin1 + h * kSin3) + h2 * (kSin5 + h * kSin7) + (h2 * h2) * (kSin9 - h * kSin11));
}

// operator_math.h's feedback_blend, 8 lanes.
OSTREL_WIDE_INLINE F8 feedback_blend(F8 loop_gain) noexcept {
    const F8 b = (loop_gain - 0.6f) * 20.0f;
    const F8 zero{};
    const F8 one = zero + 1.0f;
    const F8 low = b > 0.0f ? b : zero;
    return low < 1.0f ? low : one;
}

#undef OSTREL_WIDE_INLINE

}  // namespace ostrel::engine::wide
