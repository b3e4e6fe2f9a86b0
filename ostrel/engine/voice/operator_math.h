#pragma once
// Per-sample operator arithmetic shared by the vector kernels and their scalar twin: phase
// modulation from a modulation input in cycles, and the 11th-order odd polynomial sine of a
// 32-bit phase. Both forms perform the same float operations in the same order.

#include <cmath>
#include <cstdint>

#include "ostrel/engine/voice/simd.h"

namespace ostrel::engine {

// 1.5 * 2^23: adding and subtracting it rounds a float to the nearest integer (ties to even)
// for magnitudes below 2^22.
inline constexpr float kRoundMagic = 12582912.0f;
// Modulation inputs at or beyond 2^22 cycles (and NaN, infinities) give no phase modulation.
inline constexpr float kMaxModCycles = 4194304.0f;

// Polynomial for sin(pi/2 * g), g in -1..1, in h = g^2.
inline constexpr float kSin1 = 1.5707964f;
inline constexpr float kSin3 = -0.6459641f;
inline constexpr float kSin5 = 0.0796926f;
inline constexpr float kSin7 = -0.004681754f;
inline constexpr float kSin9 = 0.0001604412f;
inline constexpr float kSin11 = 3.598843e-6f;

// Phase modulation (phase units, added to the phase modulo 2^32) of a modulation input m in
// cycles: the fractional part m - rint(m), in -0.5..0.5, times 2^32. Only +0.5 lies outside the
// signed 32-bit range; it wraps to -2^31, the same half-cycle shift modulo 2^32.
inline std::int32_t phase_mod(float m) noexcept {
    float f = m - ((m + kRoundMagic) - kRoundMagic);
    if (!(std::fabs(m) < kMaxModCycles)) f = 0.0f;
    const float p = f * 4294967296.0f;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(p)));
}

inline I4 phase_mod(F4 m) noexcept {
    F4 f = m - ((m + kRoundMagic) - kRoundMagic);
    const I4 abs_bits = reinterpret_cast<I4>(m) & 0x7FFFFFFF;
    const I4 ok = reinterpret_cast<F4>(abs_bits) < kMaxModCycles;
    f = reinterpret_cast<F4>(reinterpret_cast<I4>(f) & ok);
    // The conversion gives -2^31 for +2^31, as the scalar form does.
    return __builtin_convertvector(f * 4294967296.0f, I4);
}

// Sine of phase x (full cycle 2^32) with x = 0 giving 0 and rising.
inline float poly_sine(std::uint32_t phase) noexcept {
    const std::int32_t x = static_cast<std::int32_t>(phase - 0x40000000u);
    const float g = 1.0f - std::fabs(static_cast<float>(x)) * 0x1p-30f;
    const float h = g * g;
    return g * (kSin1 + h * (kSin3 + h * (kSin5 + h * (kSin7 + h * (kSin9 - h * kSin11)))));
}

inline F4 poly_sine(U4 phase) noexcept {
    const I4 x = reinterpret_cast<I4>(phase - 0x40000000u);
    const F4 xf = __builtin_convertvector(x, F4);
    const F4 ax = reinterpret_cast<F4>(reinterpret_cast<I4>(xf) & 0x7FFFFFFF);
    const F4 g = 1.0f - ax * 0x1p-30f;
    const F4 h = g * g;
    return g * (kSin1 + h * (kSin3 + h * (kSin5 + h * (kSin7 + h * (kSin9 - h * kSin11)))));
}

}  // namespace ostrel::engine
