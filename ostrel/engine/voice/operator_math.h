#pragma once
// Per-sample operator arithmetic shared by the vector kernels and their scalar twin: phase
// modulation from a modulation input in cycles, and the 11th-order odd polynomial sine of a
// 32-bit phase. Both forms perform the same float operations in the same order.

#include <cmath>
#include <cstdint>

#include "tolvane-dsp/simd4.h"

namespace ostrel::engine {

// The shared 4-wide vocabulary (tolvane-dsp/simd4.h).
namespace simd4 = tolvane::dsp::simd4;
using simd4::F4;
using simd4::I4;
using simd4::U4;

// Phase modulation (phase units, added to the phase modulo 2^32) of a modulation input m in
// cycles: only the fractional part acts. m is scaled to 8.24 fixed point (exact for |m| >= 0.5,
// truncated below 2^-24 cycles otherwise) and shifted up by 8 bits, which drops the whole
// cycles. Inputs of 128 cycles or more, infinities and NaN convert to the integer indefinite
// value 0x80000000, which the shift turns into 0: no modulation. (Operator outputs are at most
// 2^0.875, so a sum of five modulators and feedback stays far below 128.)
inline constexpr float kPmScale = 16777216.0f;    // 2^24
inline constexpr float kPmLimit = 2147483648.0f;  // 2^31, the int32 conversion limit

inline std::int32_t phase_mod(float m) noexcept {
    const float t = m * kPmScale;
    const std::uint32_t i = std::fabs(t) < kPmLimit
                                ? static_cast<std::uint32_t>(static_cast<std::int32_t>(t))
                                : 0x80000000u;
    return static_cast<std::int32_t>(i << 8);
}

inline I4 phase_mod(F4 m) noexcept {
    const U4 i = reinterpret_cast<U4>(__builtin_convertvector(m * kPmScale, I4));  // cvttps2dq
    return reinterpret_cast<I4>(i << 8);
}

// Polynomial for sin(pi/2 * g), g in -1..1, in h = g^2.
inline constexpr float kSin1 = 1.5707964f;
inline constexpr float kSin3 = -0.6459641f;
inline constexpr float kSin5 = 0.0796926f;
inline constexpr float kSin7 = -0.004681754f;
inline constexpr float kSin9 = 0.0001604412f;
inline constexpr float kSin11 = 3.598843e-6f;

// Sine of phase x (full cycle 2^32) with x = 0 giving 0 and rising.
inline float poly_sine(std::uint32_t phase) noexcept {
    const std::int32_t x = static_cast<std::int32_t>(phase - 0x40000000u);
    const float g = 1.0f - std::fabs(static_cast<float>(x)) * 0x1p-30f;
    const float h = g * g;
    const float h2 = h * h;
    return g * ((kSin1 + h * kSin3) + h2 * (kSin5 + h * kSin7) + (h2 * h2) * (kSin9 - h * kSin11));
}

inline F4 poly_sine(U4 phase) noexcept {
    const I4 x = reinterpret_cast<I4>(phase - 0x40000000u);
    const F4 xf = __builtin_convertvector(x, F4);
    const F4 ax = reinterpret_cast<F4>(reinterpret_cast<I4>(xf) & 0x7FFFFFFF);
    const F4 g = 1.0f - ax * 0x1p-30f;
    const F4 h = g * g;
    const F4 h2 = h * h;
    return g * ((kSin1 + h * kSin3) + h2 * (kSin5 + h * kSin7) + (h2 * h2) * (kSin9 - h * kSin11));
}

// Weight of the interpolated feedback when oversampling, from the feedback source's loop gain
// g = nyquist gain x (level ramp + envelope level) x feedback gain: 0 up to g = 0.6, rising to 1
// at g = 0.65. Strong feedback loops are the ones whose held value between host samples is heard.
inline float feedback_blend(float loop_gain) noexcept {
    const float b = (loop_gain - 0.6f) * 20.0f;
    const float low = b > 0.0f ? b : 0.0f;
    return low < 1.0f ? low : 1.0f;
}

// Forced inline: the AVX2 one-lane-group kernel calls it too, and no out-of-line copy compiled
// for AVX2 may be left for baseline code to pick.
[[gnu::always_inline]] inline F4 feedback_blend(F4 loop_gain) noexcept {
    const F4 b = (loop_gain - 0.6f) * 20.0f;
    const F4 low = b > 0.0f ? b : F4{};
    return low < 1.0f ? low : F4{1.0f, 1.0f, 1.0f, 1.0f};
}

}  // namespace ostrel::engine
