/*
 * Runs the 96-tap low-pass as two 48-tap phases over one shared input history, so each input gives
 * both outputs in one pass; use_wide_kernels swaps the dot product pointer.
 */
#include "tolvane-dsp/steep_interpolator.h"

#include "tolvane-dsp/dot.h"
#include "tolvane-dsp/steep_fir_coeffs.h"

namespace tolvane::dsp {

SteepInterpolatorF32::SteepInterpolatorF32() noexcept : dot_(&dot_taps_shared<kPhaseTaps>) {
    for (std::size_t j = 0; j < kPhaseTaps; ++j) {
        phase0_[j] = kSteepInterpolatorTaps[2 * j];
        phase1_[j] = kSteepInterpolatorTaps[2 * j + 1];
    }
}

void SteepInterpolatorF32::clear() noexcept {
    ring_.fill(0.0f);
    head_.clear();
    pos_ = 0;
}

SamplePair SteepInterpolatorF32::process(float x) noexcept {
    // From 0, pos_ goes to 47 and then counts down; writing each sample twice lets ring_ + pos_
    // read 48 values, newest first, without wrapping.
    pos_ = (pos_ == 0 ? kPhaseTaps : pos_) - 1;
    ring_[pos_] = x;
    ring_[pos_ + kPhaseTaps] = x;
    head_.push(x);
    const DotPair y = dot_(phase0_.data(), phase1_.data(), head_.v, ring_.data() + pos_);
    return {y.first, y.second};
}

void SteepInterpolatorF32::use_wide_kernels(bool on) noexcept {
    static_assert(kPhaseTaps == 48, "kDotSharedWide48 is built for 48 taps");
    dot_ = on ? kDotSharedWide48 : &dot_taps_shared<kPhaseTaps>;
}

}  // namespace tolvane::dsp
