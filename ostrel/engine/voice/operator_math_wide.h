#pragma once
// operator_math.h's arithmetic on 8 lanes for the AVX2 kernel set, lane for lane the same
// operations in the same order, on the 8-wide vocabulary of tolvane-dsp/simd8.h. Included only
// by translation units compiled for AVX2 and FMA (-mavx2 -mfma, files named *_wide.cpp); every
// function here is forced inline so no out-of-line AVX copy can be shared with baseline code.

#include "ostrel/engine/voice/operator_math.h"
#include "tolvane-dsp/simd8.h"

namespace ostrel::engine::wide {

namespace simd8 = tolvane::dsp::simd8;
using simd8::F8;
using simd8::I8;
using simd8::U8;

#define OSTREL_WIDE_INLINE [[gnu::always_inline]] inline

// operator_math.h's phase_mod, 8 lanes (cvttps2dq gives the same indefinite value).
OSTREL_WIDE_INLINE I8 phase_mod(F8 m) noexcept {
    const U8 i = reinterpret_cast<U8>(__builtin_convertvector(m * kPmScale, I8));
    return reinterpret_cast<I8>(i << 8);
}

// operator_math.h's poly_sine, 8 lanes, bit-identical to the baseline's in every lane: the same
// operations in the same order (no contraction), except that 1 - |x| 2^-30 is one fused
// multiply-add. The product by a power of two is exact, so the single rounding of the fused
// form is the baseline's rounding of the difference, one step shorter.
OSTREL_WIDE_INLINE F8 poly_sine(U8 phase) noexcept {
    const I8 x = reinterpret_cast<I8>(phase - 0x40000000u);
    const F8 xf = __builtin_convertvector(x, F8);
    const F8 ax = reinterpret_cast<F8>(reinterpret_cast<I8>(xf) & 0x7FFFFFFF);
    const F8 g = _mm256_fnmadd_ps(ax, simd8::splat(0x1p-30f), simd8::splat(1.0f));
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
