#pragma once
// Measuring helpers for the filter and output stage tests: peaks, sample-to-sample motion and a
// one-voice filter run (sines, fits and dB: tests/support/probe.h).

#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

#include "ostrel/engine/filter_chunk.h"
#include "tests/support/probe.h"

namespace ostrel::engine::test {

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

}  // namespace ostrel::engine::test
