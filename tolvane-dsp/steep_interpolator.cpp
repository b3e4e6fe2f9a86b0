#include "tolvane-dsp/steep_interpolator.h"

#include "tolvane-dsp/dot.h"
#include "tolvane-dsp/steep_fir_coeffs.h"

namespace tolvane::dsp {

SteepInterpolatorF32::SteepInterpolatorF32() noexcept {
    for (std::size_t j = 0; j < kPhaseTaps; ++j) {
        phase0_[j] = kSteepInterpolatorTaps[2 * j];
        phase1_[j] = kSteepInterpolatorTaps[2 * j + 1];
    }
}

void SteepInterpolatorF32::clear() noexcept {
    ring_.fill(0.0f);
    pos_ = 0;
}

SamplePair SteepInterpolatorF32::process(float x) noexcept {
    pos_ = (pos_ == 0 ? kPhaseTaps : pos_) - 1;
    ring_[pos_] = x;
    ring_[pos_ + kPhaseTaps] = x;
    const float* hist = ring_.data() + pos_;
    const DotPair y = dot_taps_shared<kPhaseTaps>(phase0_.data(), phase1_.data(), hist);
    return {y.first, y.second};
}

}  // namespace tolvane::dsp
