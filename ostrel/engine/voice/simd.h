#pragma once
// 4-wide vector types (GCC vector extensions) and unaligned-safe loads and stores. Plain SSE2
// code on the baseline x86-64 target.

#include <cstdint>
#include <cstring>

namespace ostrel::engine {

using F4 = float __attribute__((vector_size(16)));
using U4 = std::uint32_t __attribute__((vector_size(16)));
using I4 = std::int32_t __attribute__((vector_size(16)));

inline F4 load_f4(const float* p) noexcept {
    F4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void store_f4(float* p, F4 v) noexcept {
    std::memcpy(p, &v, sizeof v);
}
inline U4 load_u4(const std::uint32_t* p) noexcept {
    U4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void store_u4(std::uint32_t* p, U4 v) noexcept {
    std::memcpy(p, &v, sizeof v);
}

inline F4 splat_f4(float x) noexcept {
    return F4{x, x, x, x};
}

// Lane sum in a fixed order: (v0 + v1) + (v2 + v3).
inline float hsum_f4(F4 v) noexcept {
    return (v[0] + v[1]) + (v[2] + v[3]);
}

}  // namespace ostrel::engine
