#pragma once
// 16-wide vectors for the AVX-512 kernel set, in the style of simd4.h and simd8.h (GCC vector
// extensions, loads and stores at any alignment, lane helpers). Included only by translation
// units compiled with -mavx512f -mavx512vl -mavx512dq -mavx2 -mfma (files named *_avx512.cpp);
// every function here is forced inline and the kernels that use them sit in anonymous
// namespaces, so no out-of-line AVX-512 copy can be picked by the linker for baseline code. Any
// thread; no state.

#if !defined(__AVX512F__) || !defined(__AVX512VL__) || !defined(__AVX512DQ__) || \
    !defined(__AVX2__) || !defined(__FMA__)
#error \
    "simd16.h needs a translation unit compiled with -mavx512f -mavx512vl -mavx512dq -mavx2 -mfma"
#endif

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "tolvane-dsp/simd8.h"

namespace tolvane::dsp::simd16 {

using F16 = float __attribute__((vector_size(64)));
using U16 = std::uint32_t __attribute__((vector_size(64)));
using I16 = std::int32_t __attribute__((vector_size(64)));

#define TOLVANE_SIMD16_INLINE [[gnu::always_inline]] inline

// Sixteen floats (or 32-bit words) from p at any alignment.
TOLVANE_SIMD16_INLINE F16 load(const float* p) noexcept {
    F16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
TOLVANE_SIMD16_INLINE U16 load(const std::uint32_t* p) noexcept {
    U16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
TOLVANE_SIMD16_INLINE U16 load(const std::int32_t* p) noexcept {
    U16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
TOLVANE_SIMD16_INLINE void store(float* p, F16 v) noexcept {
    std::memcpy(p, &v, sizeof v);
}
TOLVANE_SIMD16_INLINE void store(std::uint32_t* p, U16 v) noexcept {
    std::memcpy(p, &v, sizeof v);
}
TOLVANE_SIMD16_INLINE F16 splat(float x) noexcept {
    return F16{x, x, x, x, x, x, x, x, x, x, x, x, x, x, x, x};
}
// a * b + c with one rounding.
TOLVANE_SIMD16_INLINE F16 fma(F16 a, F16 b, F16 c) noexcept {
    return _mm512_fmadd_ps(a, b, c);
}
// True when any lane of v is above zero (false for NaN lanes).
TOLVANE_SIMD16_INLINE bool any_above_zero(F16 v) noexcept {
    return _mm512_cmp_ps_mask(v, _mm512_setzero_ps(), _CMP_GT_OQ) != 0;
}
// Lanes 0..7 from a, 8..15 from b; and the two halves back.
TOLVANE_SIMD16_INLINE F16 join(simd8::F8 a, simd8::F8 b) noexcept {
    return __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}
TOLVANE_SIMD16_INLINE simd8::F8 low(F16 v) noexcept {
    return __builtin_shufflevector(v, v, 0, 1, 2, 3, 4, 5, 6, 7);
}
TOLVANE_SIMD16_INLINE simd8::F8 high(F16 v) noexcept {
    return __builtin_shufflevector(v, v, 8, 9, 10, 11, 12, 13, 14, 15);
}
// Lanes 0..7 plus lanes 8..15: sixteen lanes folded to eight.
TOLVANE_SIMD16_INLINE simd8::F8 fold(F16 v) noexcept {
    return low(v) + high(v);
}

#undef TOLVANE_SIMD16_INLINE

}  // namespace tolvane::dsp::simd16
