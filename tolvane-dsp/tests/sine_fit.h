#pragma once
// Test helpers for measuring sound: least-squares sine fit at a known frequency, RMS, dB.

#include <cmath>
#include <cstddef>
#include <numbers>
#include <span>

namespace tolvane::test {

struct SineFit {
    double amplitude = 0.0;     // peak amplitude of the fitted sine
    double phase = 0.0;         // radians, of a cosine at sample 0 of the span
    double residual_rms = 0.0;  // RMS of what the sine (plus DC) does not explain
};

// Fits a·cos(w n) + b·sin(w n) + c to x, w = 2π·cycles_per_sample.
inline SineFit fit_sine(std::span<const float> x, double cycles_per_sample) {
    const double w = 2.0 * std::numbers::pi * cycles_per_sample;
    double m[3][4] = {};
    for (std::size_t n = 0; n < x.size(); ++n) {
        const double basis[3] = {std::cos(w * n), std::sin(w * n), 1.0};
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) m[r][c] += basis[r] * basis[c];
            m[r][3] += basis[r] * x[n];
        }
    }
    for (int p = 0; p < 3; ++p) {
        for (int r = p + 1; r < 3; ++r) {
            const double f = m[r][p] / m[p][p];
            for (int c = p; c < 4; ++c) m[r][c] -= f * m[p][c];
        }
    }
    double coef[3];
    for (int r = 2; r >= 0; --r) {
        double s = m[r][3];
        for (int c = r + 1; c < 3; ++c) s -= m[r][c] * coef[c];
        coef[r] = s / m[r][r];
    }
    SineFit out;
    out.amplitude = std::hypot(coef[0], coef[1]);
    out.phase = std::atan2(-coef[1], coef[0]);
    double err = 0.0;
    for (std::size_t n = 0; n < x.size(); ++n) {
        const double e = x[n] - (coef[0] * std::cos(w * n) + coef[1] * std::sin(w * n) + coef[2]);
        err += e * e;
    }
    out.residual_rms = x.empty() ? 0.0 : std::sqrt(err / static_cast<double>(x.size()));
    return out;
}

inline double rms(std::span<const float> x) {
    double s = 0.0;
    for (float v : x) s += static_cast<double>(v) * v;
    return x.empty() ? 0.0 : std::sqrt(s / static_cast<double>(x.size()));
}

inline double db(double ratio) { return 20.0 * std::log10(std::max(ratio, 1e-30)); }

}  // namespace tolvane::test
