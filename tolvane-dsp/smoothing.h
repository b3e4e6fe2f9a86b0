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

// One smoothing step of `value` toward `target`. Besides the 1e-6 snap, the value also snaps
// when a step no longer changes it: with small k the float step falls below half an ulp short
// of the target (about 4e-5 below 1.0 for a 30 ms time constant) and would stall there forever,
// so values that must reach their target exactly (mixes, "settled" tests) would never do so.
inline void smooth_toward(float& value, float target, float k) noexcept {
    const float next = value + (target - value) * k;
    value = (next == value || std::fabs(target - next) < 1e-6f) ? target : next;
}

// The same for double-precision values (delay times in samples).
inline void smooth_toward(double& value, double target, double k) noexcept {
    const double next = value + (target - value) * k;
    value = (next == value || std::fabs(target - next) < 1e-6) ? target : next;
}

// Float that is finite, else 0; used where one bad sample must not lock a feedback loop.
inline float finite_or_zero(float x) noexcept {
    return std::isfinite(x) ? x : 0.0f;
}

}  // namespace tolvane::dsp
