#pragma once
// Rational tanh approximation shared by the voice filter, the phaser feedback and the
// dynamics drive: x(10395 + 1260x^2 + 21x^4) / (10395 + 4725x^2 + 210x^4 + x^6), clipped to
// +-1 for |x| >= 4.3731 (the rational form is 0.99928 there and falls again further out, so
// the clip leaves a step of 7e-4). Maximum error against tanh 7.2e-4. NaN maps to 0.

#include <cmath>

namespace tolvane::dsp {

inline constexpr float kFastTanhClip = 4.3731f;

constexpr float fast_tanh(float x) noexcept {
    if (!(x < kFastTanhClip && x > -kFastTanhClip)) {
        return x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f);
    }
    const float x2 = x * x;
    const float num = x * (10395.0f + x2 * (1260.0f + 21.0f * x2));
    const float den = 10395.0f + x2 * (4725.0f + x2 * (210.0f + x2));
    return num / den;
}

}  // namespace tolvane::dsp
