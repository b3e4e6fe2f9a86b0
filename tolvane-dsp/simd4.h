#pragma once
// 4-wide float vectors (GCC vector extensions: plain SSE2 on the baseline x86-64 target) and
// the loads, stores and lane helpers the tolvane kernels share. Any thread; no state.

#include <bit>
#include <cstdint>
#include <cstring>

namespace tolvane::dsp::simd4 {

using F4 = float __attribute__((vector_size(16)));
using I4 = std::int32_t __attribute__((vector_size(16)));

// Four floats from p at any alignment.
inline F4 load(const float* p) noexcept {
    F4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
// Four floats from a 16-byte aligned p.
inline F4 load_aligned(const float* p) noexcept {
    F4 v;
    std::memcpy(&v, __builtin_assume_aligned(p, 16), sizeof v);
    return v;
}
inline void store(float* p, F4 v) noexcept {
    std::memcpy(p, &v, sizeof v);
}
inline F4 splat(float x) noexcept {
    return F4{x, x, x, x};
}
inline F4 abs(F4 v) noexcept {
    return std::bit_cast<F4>(std::bit_cast<I4>(v) & 0x7fffffff);
}
// Lane sum in a fixed order: (v0 + v1) + (v2 + v3).
inline float sum_lanes(F4 v) noexcept {
    return (v[0] + v[1]) + (v[2] + v[3]);
}

}  // namespace tolvane::dsp::simd4
