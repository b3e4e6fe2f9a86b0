#pragma once
// Measuring helpers for the filter and output stage tests: least-squares sine fits, levels
// and sample-to-sample motion.

#include <cmath>
#include <cstddef>
#include <numbers>
#include <span>
#include <vector>

#include "ostrel/engine/filter_chunk.h"

namespace ostrel::engine::test {

struct SineFit {
    double amplitude = 0.0;
    double phase = 0.0;  // radians: y ~ amplitude * sin(w (i + first) + phase)
};

// Fits a sin(w i) + b cos(w i) to y over sample indices first..first + y.size() - 1, with w =
// 2 pi freq / rate. Use windows of many periods.
inline SineFit fit_sine(std::span<const float> y, double freq, double rate, std::size_t first = 0) {
    const double w = 2.0 * std::numbers::pi * freq / rate;
    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
    for (std::size_t i = 0; i < y.size(); ++i) {
        const double t = w * static_cast<double>(first + i);
        const double s = std::sin(t);
        const double c = std::cos(t);
        ss += s * s;
        cc += c * c;
        sc += s * c;
        ys += y[i] * s;
        yc += y[i] * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det;
    const double b = (yc * ss - ys * sc) / det;
    return {std::hypot(a, b), std::atan2(b, a)};
}

inline double db(double ratio) {
    return 20.0 * std::log10(ratio);
}

inline double peak_abs(std::span<const float> y) {
    double p = 0.0;
    for (float v : y) p = std::fmax(p, std::fabs(v));
    return p;
}

inline double max_step(std::span<const float> y) {
    double p = 0.0;
    for (std::size_t i = 1; i < y.size(); ++i) p = std::fmax(p, std::fabs(double(y[i]) - y[i - 1]));
    return p;
}

inline bool all_finite(std::span<const float> y) {
    for (float v : y) {
        if (!std::isfinite(v)) return false;
    }
    return true;
}

// Runs one voice (the same input on both channels) through filter_chunk in blocks of up to
// `block` samples and returns the left bus.
inline std::vector<float> filter_mono(VoiceFilter& vf, std::span<const float> in, FilterMode mode,
                                      FilterSlope slope, std::size_t block = 64) {
    OtaLadderLanes lanes;
    std::vector<float> out(in.size(), 0.0f);
    std::vector<float> right(in.size(), 0.0f);
    for (std::size_t pos = 0; pos < in.size(); pos += block) {
        const std::size_t n = std::min(block, in.size() - pos);
        const FilterVoiceBlock v{&vf, in.data() + pos, in.data() + pos};
        filter_chunk(lanes, std::span(&v, 1), n, mode, slope, out.data() + pos, right.data() + pos);
    }
    return out;
}

inline std::vector<float> sine(std::size_t n, double freq, double rate, double amp = 1.0) {
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = static_cast<float>(amp * std::sin(2.0 * std::numbers::pi * freq * double(i) / rate));
    }
    return x;
}

}  // namespace ostrel::engine::test
