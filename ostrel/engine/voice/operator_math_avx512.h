#pragma once
// operator_math.h's arithmetic on 16 lanes for the AVX-512 kernel set (two operators' eight
// lanes in one vector), lane for lane the same operations in the same order, on the 16-wide
// vocabulary of tolvane-dsp/simd16.h. Included only by translation units compiled for AVX-512
// (files named *_avx512.cpp); every function here is forced inline and has internal linkage, so
// no out-of-line AVX-512 copy can be shared with baseline code.

#include "ostrel/engine/voice/operator_math_wide.h"
#include "tolvane-dsp/simd16.h"

namespace ostrel::engine::avx512 {
namespace {  // NOLINT(google-build-namespaces): internal linkage per including source, on purpose

namespace simd16 = tolvane::dsp::simd16;
using simd16::F16;
using simd16::I16;
using simd16::U16;

#define OSTREL_AVX512_INLINE [[gnu::always_inline]] inline

// operator_math.h's phase_mod, 16 lanes (vcvttps2dq gives the same indefinite value).
OSTREL_AVX512_INLINE I16 phase_mod(F16 m) noexcept {
    const U16 i = reinterpret_cast<U16>(__builtin_convertvector(m * kPmScale, I16));
    return reinterpret_cast<I16>(i << 8);
}

// operator_math.h's poly_sine, 16 lanes, bit-identical to the baseline's in every lane: the same
// operations in the same order, except that 1 - |x| 2^-30 is one fused multiply-add. The
// product by a power of two is exact (|x| is a whole number below 2^31), so the single rounding
// of the fused form is the baseline's rounding of the difference, one step shorter.
OSTREL_AVX512_INLINE F16 poly_sine(U16 phase) noexcept {
    const I16 x = reinterpret_cast<I16>(phase - 0x40000000u);
    const F16 xf = __builtin_convertvector(x, F16);
    const F16 ax = reinterpret_cast<F16>(reinterpret_cast<I16>(xf) & 0x7FFFFFFF);
    const F16 g = _mm512_fnmadd_ps(ax, simd16::splat(0x1p-30f), simd16::splat(1.0f));
    const F16 h = g * g;
    const F16 h2 = h * h;
    return g * ((kSin1 + h * kSin3) + h2 * (kSin5 + h * kSin7) + (h2 * h2) * (kSin9 - h * kSin11));
}

#undef OSTREL_AVX512_INLINE

}  // namespace
}  // namespace ostrel::engine::avx512
