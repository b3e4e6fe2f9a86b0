#pragma once
// Saturating float-to-integer conversions: out-of-range values clamp to the type's limits and
// NaN gives 0, so no input can trigger undefined conversions or corrupt a phase accumulator.

#include <cstdint>

namespace ostrel::engine {

constexpr std::uint32_t saturate_u32(double v) noexcept {
    if (!(v > 0.0)) return 0;  // also NaN
    if (v >= 4294967295.0) return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(v);
}

constexpr std::int32_t saturate_i32(double v) noexcept {
    if (v != v) return 0;
    if (v <= -2147483648.0) return INT32_MIN;
    if (v >= 2147483647.0) return INT32_MAX;
    return static_cast<std::int32_t>(v);
}

constexpr std::uint64_t saturate_u64(double v) noexcept {
    if (!(v > 0.0)) return 0;
    if (v >= 18446744073709551615.0) return UINT64_MAX;
    return static_cast<std::uint64_t>(v);
}

}  // namespace ostrel::engine
