#pragma once
// One-pole smoothing toward a target: v += (target - v) * k with k = 1 - exp(-1 / max(tau * rate, 1)).
// The value snaps to the target once they differ by less than 1e-6. Tick rate is whatever rate
// the coefficient was computed for (per sample or per block).

#include <cmath>

namespace ostrel::engine {

// Coefficient for a time constant tau (seconds) at a tick rate (Hz).
inline float one_pole_coefficient(double tau_s, double rate_hz) noexcept {
    double n = tau_s * rate_hz;
    if (!(n > 1.0)) n = 1.0;
    return static_cast<float>(1.0 - std::exp(-1.0 / n));
}

struct OnePole {
    float value = 0.0f;
    float k = 1.0f;

    void set_time(double tau_s, double rate_hz) noexcept { k = one_pole_coefficient(tau_s, rate_hz); }
    float tick(float target) noexcept {
        float d = target - value;
        value = std::fabs(d) < 1e-6f ? target : value + d * k;
        return value;
    }
};

}  // namespace ostrel::engine
