#pragma once
// Steep 1:2 interpolating low-pass (96 taps, minimum phase) as a two-phase polyphase FIR,
// the partner of SteepDecimatorF32. Each host-rate input sample yields two samples at twice
// the rate. Pass band to 0.44 of the host rate, images rejected by at least 80 dB above 0.56
// of the host rate, about 1.6 host samples of delay (see steep_fir_coeffs.h).
// Audio thread; no allocation.

#include <array>
#include <cstddef>

#include "tolvane-dsp/dot.h"

namespace tolvane::dsp {

struct SamplePair {
    float first;
    float second;
};

class SteepInterpolatorF32 {
  public:
    static constexpr std::size_t kTaps = 96;
    static constexpr std::size_t kPhaseTaps = 48;

    SteepInterpolatorF32() noexcept;

    // One input sample in, the two output samples (earlier first) out.
    SamplePair process(float x) noexcept;
    void clear() noexcept;
    // Runs the AVX2 dot product (kDotSharedWide48) when on: only where the CPU runs AVX2 and
    // FMA. The outputs then differ from the 4-wide kernel's by float rounding.
    void use_wide_kernels(bool on) noexcept;

  private:
    alignas(16) std::array<float, kPhaseTaps> phase0_{};  // h[2j], acts on the input j steps back
    alignas(16) std::array<float, kPhaseTaps> phase1_{};  // h[2j + 1]
    std::array<float, 2 * kPhaseTaps> ring_{};            // history stored twice; reads never wrap
    RingHead head_;                                       // the ring's four newest samples
    std::size_t pos_ = 0;  // index of the newest sample; counts down from 47
    DotSharedFn dot_;      // dot_taps_shared<kPhaseTaps> or its AVX2 form
};

}  // namespace tolvane::dsp
