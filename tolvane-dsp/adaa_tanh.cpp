#include "tolvane-dsp/adaa_tanh.h"

#include <algorithm>

namespace tolvane::dsp {

namespace {
// log cosh v = |v| + tail(v) - log 2.
inline float tail(float v) noexcept { return std::log1p(std::exp(-2.0f * std::fabs(v))); }
}  // namespace

float AdaaTanh::process(float x) noexcept {
    // Inputs beyond this are saturated anyway; the bound keeps the arithmetic finite.
    x = std::isnan(x) ? 0.0f : std::clamp(x, -1e6f, 1e6f);
    const float x1 = prev_;
    prev_ = x;
    if (std::fabs(x) < 0.5f && std::fabs(x1) < 0.5f) {
        // Divided difference of the Taylor series of log cosh; s_k = (x^(k+1) - x1^(k+1)) / (x - x1).
        const float h = x + x1;
        const float l = x * x1;
        const float s1 = h;
        const float s2 = h * h - l;
        const float s3 = h * s2 - l * s1;
        const float s4 = h * s3 - l * s2;
        const float s5 = h * s4 - l * s3;
        const float s6 = h * s5 - l * s4;
        const float s7 = h * s6 - l * s5;
        const float s8 = h * s7 - l * s6;
        const float s9 = h * s8 - l * s7;
        cache_ = std::numeric_limits<float>::quiet_NaN();
        return 0.5f * s1 - 0.083333336f * s3 + 0.022222223f * s5 - 0.006746032f * s7 +
               0.002186949f * s9;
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

}  // namespace tolvane::dsp
