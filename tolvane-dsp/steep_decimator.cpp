/*
 * Runs the 170-tap low-pass as a 2:1 polyphase decimator: process stores both new inputs in
 * mirrored rings, and one two-branch dot product, reached through a pointer that use_wide_kernels
 * swaps, gives each output.
 */
#include "tolvane-dsp/steep_decimator.h"

#include "tolvane-dsp/dot.h"
#include "tolvane-dsp/steep_fir_coeffs.h"

namespace tolvane::dsp {

SteepDecimatorF32::SteepDecimatorF32() noexcept : dot_(&dot_taps2<kBranchLen>) {
    // With newer = x[2m+1], tap h[2j] meets x[2m+1-2j], which is the newer stream j steps back,
    // and h[2j+1] meets the older stream; entries 85 to 87 stay zero.
    for (std::size_t j = 0; j < kBranchTaps; ++j) {
        even_[j] = kSteepDecimatorTaps[2 * j];
        odd_[j] = kSteepDecimatorTaps[2 * j + 1];
    }
}

void SteepDecimatorF32::clear() noexcept {
    ring_newer_.fill(0.0f);
    ring_older_.fill(0.0f);
    head_newer_.clear();
    head_older_.clear();
    pos_ = 0;
}

float SteepDecimatorF32::process(float older, float newer) noexcept {
    pos_ = (pos_ == 0 ? kBranchLen : pos_) - 1;
    ring_newer_[pos_] = newer;
    ring_newer_[pos_ + kBranchLen] = newer;
    ring_older_[pos_] = older;
    ring_older_[pos_ + kBranchLen] = older;
    head_newer_.push(newer);
    head_older_.push(older);
    return dot_(even_.data(), head_newer_.v, ring_newer_.data() + pos_, odd_.data(), head_older_.v,
                ring_older_.data() + pos_);
}

void SteepDecimatorF32::use_wide_kernels(bool on) noexcept {
    static_assert(kBranchLen == 88, "kDotTaps2Wide88 is built for 88 taps");
    dot_ = on ? kDotTaps2Wide88 : &dot_taps2<kBranchLen>;
}

}  // namespace tolvane::dsp
