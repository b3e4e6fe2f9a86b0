#include "tolvane-dsp/adaa_tanh.h"

#include <algorithm>

#include "tolvane-dsp/simd4.h"

namespace tolvane::dsp {

namespace {
using simd4::F4;

// Divided difference of the Taylor series of log cosh between x1 and x (both |.| < 0.5);
// s_k = (x^(k+1) - x1^(k+1)) / (x - x1). Written once for a float and a 4-wide group.
template <class T>
inline T series(T x, T x1) noexcept {
    const T h = x + x1;
    const T l = x * x1;
    const T s1 = h;
    const T s2 = h * h - l;
    const T s3 = h * s2 - l * s1;
    const T s4 = h * s3 - l * s2;
    const T s5 = h * s4 - l * s3;
    const T s6 = h * s5 - l * s4;
    const T s7 = h * s6 - l * s5;
    const T s8 = h * s7 - l * s6;
    const T s9 = h * s8 - l * s7;
    return 0.5f * s1 - 0.083333336f * s3 + 0.022222223f * s5 - 0.006746032f * s7 +
           0.002186949f * s9;
}

// log cosh v = |v| + tail(v) - log 2.
inline float tail(float v) noexcept {
    return std::log1p(std::exp(-2.0f * std::fabs(v)));
}
}  // namespace

float AdaaTanh::process(float x) noexcept {
    // Inputs beyond this are saturated anyway; the bound keeps the arithmetic finite.
    x = std::isnan(x) ? 0.0f : std::clamp(x, -1e6f, 1e6f);
    const float x1 = prev_;
    prev_ = x;
    if (std::fabs(x) < 0.5f && std::fabs(x1) < 0.5f) {
        cache_ = std::numeric_limits<float>::quiet_NaN();
        return series(x, x1);
    }
    if (std::fabs(x - x1) < 0.001f) {
        cache_ = std::numeric_limits<float>::quiet_NaN();
        return std::tanh(0.5f * (x + x1));
    }
    const float l1 = std::isnan(cache_) ? tail(x1) : cache_;
    const float l0 = tail(x);
    cache_ = l0;
    return ((std::fabs(x) - std::fabs(x1)) + (l0 - l1)) / (x - x1);
}

AdaaTanh::Pair AdaaTanh::process_pair(AdaaTanh& a, AdaaTanh& b, float xa, float xb) noexcept {
    // Inputs in the series range need no clamping (NaN fails the test).
    if (std::fabs(xa) < 0.5f && std::fabs(a.prev_) < 0.5f && std::fabs(xb) < 0.5f &&
        std::fabs(b.prev_) < 0.5f) {
        const F4 y = series(F4{xa, xb, 0.0f, 0.0f}, F4{a.prev_, b.prev_, 0.0f, 0.0f});
        a.prev_ = xa;
        b.prev_ = xb;
        a.cache_ = std::numeric_limits<float>::quiet_NaN();
        b.cache_ = std::numeric_limits<float>::quiet_NaN();
        return {y[0], y[1]};
    }
    const float ya = a.process(xa);
    return {ya, b.process(xb)};
}

}  // namespace tolvane::dsp
