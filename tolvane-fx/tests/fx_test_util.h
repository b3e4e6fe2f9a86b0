#pragma once
// Click and peak measures shared by the effect tests (sines, fits and dB: tests/support/probe.h).

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

namespace tolvane::test {

// Largest |x[n] - 2x[n-1] + x[n-2]| over [begin, end): a step or kink shows up as a spike far
// above what a smooth low tone produces.
inline double max_second_difference(std::span<const float> x, std::size_t begin, std::size_t end) {
    double m = 0.0;
    for (std::size_t i = std::max<std::size_t>(begin, 2); i < std::min(end, x.size()); ++i) {
        m = std::max(m, std::fabs(static_cast<double>(x[i]) - 2.0 * x[i - 1] + x[i - 2]));
    }
    return m;
}

// Largest |third difference| over [begin, end). A smooth tone of angular frequency w and
// amplitude A gives A w^3 (1.2e-5 for 0.5 at 220 Hz, 48 kHz); slow gain changes add little;
// a step of size s gives s, a kink of slope change c gives c.
inline double max_third_difference(std::span<const float> x, std::size_t begin, std::size_t end) {
    double m = 0.0;
    for (std::size_t i = std::max<std::size_t>(begin, 3); i < std::min(end, x.size()); ++i) {
        const double d = static_cast<double>(x[i]) - 3.0 * x[i - 1] + 3.0 * x[i - 2] - x[i - 3];
        m = std::max(m, std::fabs(d));
    }
    return m;
}

inline double peak(std::span<const float> x) {
    double m = 0.0;
    for (float v : x) m = std::max(m, static_cast<double>(std::fabs(v)));
    return m;
}

}  // namespace tolvane::test
