#include "ostrel/engine/halfband_fir.h"

#include "tolvane-dsp/dot.h"

namespace ostrel::engine {

HalfbandFir::HalfbandFir() noexcept {
    for (std::size_t q = 0; q < kNewerTaps; ++q) {
        // Newer sample q pairs back sits 15 - 2q input samples from the centre.
        const std::size_t j = q < kHalfbandPairs ? q : kNewerTaps - 1 - q;
        newer_taps_[q] = kHalfbandPairCoeffs[j];
    }
}

void HalfbandFir::clear() noexcept {
    newer_.fill(0.0f);
    older_.fill(0.0f);
    newer_head_.clear();
    pos_ = 0;
    older_pos_ = 0;
}

float HalfbandFir::process(float older, float newer) noexcept {
    pos_ = (pos_ == 0 ? kNewerTaps : pos_) - 1;
    newer_[pos_] = newer;
    newer_[pos_ + kNewerTaps] = newer;
    newer_head_.push(newer);
    older_pos_ = older_pos_ + 1 == older_.size() ? 0 : older_pos_ + 1;
    older_[older_pos_] = older;
    // The slot after the newest holds the older sample kCentreDelay pairs back.
    const std::size_t centre_pos = older_pos_ + 1 == older_.size() ? 0 : older_pos_ + 1;

    const float acc =
        tolvane::dsp::dot_taps<kNewerTaps>(newer_taps_.data(), newer_head_.v, newer_.data() + pos_);
    return kHalfbandCentre * older_[centre_pos] + acc;
}

}  // namespace ostrel::engine
