#pragma once
// 8-wide vectors for the AVX2 kernel set, in the style of simd4.h (GCC vector extensions, loads
// and stores at any alignment, lane helpers). Included only by translation units compiled with
// -mavx2 -mfma (files named *_wide.cpp); every function here is forced inline and the kernels
// that use them sit in anonymous namespaces, so no out-of-line AVX copy can be picked by the
// linker for baseline code. Any thread; no state.

#if !defined(__AVX2__) || !defined(__FMA__)
#error "simd8.h needs a translation unit compiled with -mavx2 -mfma"
#endif

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "tolvane-dsp/simd4.h"

namespace tolvane::dsp::simd8 {

using F8 = float __attribute__((vector_size(32)));
using U8 = std::uint32_t __attribute__((vector_size(32)));
using I8 = std::int32_t __attribute__((vector_size(32)));

#define TOLVANE_SIMD8_INLINE [[gnu::always_inline]] inline

// Eight floats (or 32-bit words) from p at any alignment.
TOLVANE_SIMD8_INLINE F8 load(const float* p) noexcept {
    F8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
TOLVANE_SIMD8_INLINE U8 load(const std::uint32_t* p) noexcept {
    U8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
TOLVANE_SIMD8_INLINE U8 load(const std::int32_t* p) noexcept {
    U8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
TOLVANE_SIMD8_INLINE void store(float* p, F8 v) noexcept {
    std::memcpy(p, &v, sizeof v);
}
TOLVANE_SIMD8_INLINE void store(std::uint32_t* p, U8 v) noexcept {
    std::memcpy(p, &v, sizeof v);
}
TOLVANE_SIMD8_INLINE F8 splat(float x) noexcept {
    return F8{x, x, x, x, x, x, x, x};
}
TOLVANE_SIMD8_INLINE F8 abs(F8 v) noexcept {
    return reinterpret_cast<F8>(reinterpret_cast<I8>(v) & 0x7fffffff);
}
// Per lane: b where a or b is NaN, else the larger (the SSE/AVX max instruction).
TOLVANE_SIMD8_INLINE F8 max(F8 a, F8 b) noexcept {
    return _mm256_max_ps(a, b);
}
TOLVANE_SIMD8_INLINE F8 min(F8 a, F8 b) noexcept {
    return _mm256_min_ps(a, b);
}
// a * b + c with one rounding.
TOLVANE_SIMD8_INLINE F8 fma(F8 a, F8 b, F8 c) noexcept {
    return _mm256_fmadd_ps(a, b, c);
}
// True when any lane of a comparison mask is set.
TOLVANE_SIMD8_INLINE bool any_lane(I8 mask) noexcept {
    return _mm256_movemask_ps(reinterpret_cast<F8>(mask)) != 0;
}
// Lanes 0..3 from a, 4..7 from b; and the two halves back.
TOLVANE_SIMD8_INLINE F8 join(simd4::F4 a, simd4::F4 b) noexcept {
    return __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7);
}
TOLVANE_SIMD8_INLINE simd4::F4 low(F8 v) noexcept {
    return __builtin_shufflevector(v, v, 0, 1, 2, 3);
}
TOLVANE_SIMD8_INLINE simd4::F4 high(F8 v) noexcept {
    return __builtin_shufflevector(v, v, 4, 5, 6, 7);
}
// Lanes 0..3 plus lanes 4..7, then simd4::sum_lanes.
TOLVANE_SIMD8_INLINE float sum_lanes(F8 v) noexcept {
    return simd4::sum_lanes(low(v) + high(v));
}

#undef TOLVANE_SIMD8_INLINE

}  // namespace tolvane::dsp::simd8
