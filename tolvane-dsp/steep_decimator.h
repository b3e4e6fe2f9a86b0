#pragma once
// Steep 2:1 decimating low-pass (170 taps, minimum phase) as a two-branch polyphase FIR.
// Takes two input samples at twice the output rate and returns one output sample.
// Pass band to 0.44 of the output rate, at least 80 dB rejection above 0.5 of the output rate,
// about 2 output samples of delay at low frequencies (see steep_fir_coeffs.h).
// Audio thread; no allocation.

#include <array>
#include <cstddef>

#include "tolvane-dsp/dot.h"

namespace tolvane::dsp {

class SteepDecimatorF32 {
  public:
    static constexpr std::size_t kTaps = 170;
    static constexpr std::size_t kBranchTaps = 85;
    // Branch length rounded up to the vector width; the extra taps are zero.
    static constexpr std::size_t kBranchLen = 88;

    SteepDecimatorF32() noexcept;

    // `older` then `newer` are consecutive input samples; returns one output sample.
    float process(float older, float newer) noexcept;
    void clear() noexcept;
    // Runs the AVX2 dot product (kDotTaps2Wide88) when on: only where the CPU runs AVX2 and FMA.
    // The outputs then differ from the 4-wide kernel's by float rounding. Not while processing.
    void use_wide_kernels(bool on) noexcept;

  private:
    // Branch taps, index j acts on the sample j steps back: even_ holds h[2j] (newer stream),
    // odd_ holds h[2j + 1] (older stream).
    alignas(16) std::array<float, kBranchLen> even_{};
    alignas(16) std::array<float, kBranchLen> odd_{};
    // Each ring stores its history twice so a read of kBranchLen samples never wraps.
    std::array<float, 2 * kBranchLen> ring_newer_{};
    std::array<float, 2 * kBranchLen> ring_older_{};
    RingHead head_newer_, head_older_;  // the rings' four newest samples
    std::size_t pos_ = 0;               // index of the newest sample; counts down
    DotTaps2Fn dot_;                    // dot_taps2<kBranchLen> or its AVX2 form
};

}  // namespace tolvane::dsp
