#pragma once
// One-pole smoothing shared by the effects: v += (target - v) * k per sample, snapping to the
// target once they differ by less than 1e-6 so smoothed values settle exactly.

#include <algorithm>
#include <cmath>

namespace tolvane::dsp {

// Per-sample coefficient of a one-pole with time constant `seconds` at `rate` Hz:
// 1 - exp(-1 / max(seconds * rate, 1)).
inline float one_pole_coeff(double seconds, double rate) noexcept {
    return static_cast<float>(1.0 - std::exp(-1.0 / std::max(seconds * rate, 1.0)));
}

// One smoothing step of `value` toward `target`.
inline void smooth_toward(float& value, float target, float k) noexcept {
    value += (target - value) * k;
    if (std::fabs(target - value) < 1e-6f) value = target;
}

// The same for double-precision values (delay times in samples).
inline void smooth_toward(double& value, double target, double k) noexcept {
    value += (target - value) * k;
    if (std::fabs(target - value) < 1e-6) value = target;
}

// Float that is finite, else 0; used where one bad sample must not lock a feedback loop.
inline float finite_or_zero(float x) noexcept { return std::isfinite(x) ? x : 0.0f; }

}  // namespace tolvane::dsp
