#pragma once
// 31-tap half-band low-pass decimating 2:1 (linear phase, 15 input samples of delay). Of its
// taps only the centre and 8 symmetric pairs at odd distances from it are nonzero, so each
// output reads the centre from the older input stream and 16 taps from the newer one.
// Audio thread; no allocation.

#include <array>
#include <cstddef>

#include "ostrel/engine/filter_config.h"
#include "tolvane-dsp/dot.h"

namespace ostrel::engine {

// Nonzero pair coefficients from the outermost pair (distance 15 from the centre) inward
// (distance 1), and the centre tap. The 31 taps sum to 1.
inline constexpr std::array<float, kHalfbandPairs> kHalfbandPairCoeffs{
    -0.00188788f, 0.00386248f, -0.00824247f, 0.01594711f,
    -0.02867656f, 0.05071856f, -0.09801591f, 0.31594175f};
inline constexpr float kHalfbandCentre = 0.50070578f;

// The full impulse response, tap i acting on the input i samples back.
constexpr std::array<float, kHalfbandTaps> halfband_taps() noexcept {
    std::array<float, kHalfbandTaps> h{};
    h[kHalfbandTaps / 2] = kHalfbandCentre;
    for (std::size_t j = 0; j < kHalfbandPairs; ++j) {
        h[2 * j] = kHalfbandPairCoeffs[j];
        h[kHalfbandTaps - 1 - 2 * j] = kHalfbandPairCoeffs[j];
    }
    return h;
}

class HalfbandFir {
  public:
    static constexpr std::size_t kNewerTaps = 2 * kHalfbandPairs;    // 16
    static constexpr std::size_t kCentreDelay = kHalfbandPairs - 1;  // pairs, 7

    HalfbandFir() noexcept;

    // `older` then `newer` are consecutive input samples; returns one output sample at half
    // the input rate: centre x[n-15] + sum of c_j (x[n-15-(2j+1)] + x[n-15+(2j+1)]).
    float process(float older, float newer) noexcept;
    void clear() noexcept;

  private:
    // Taps on the newer stream, index q acting on the newer sample q pairs back.
    alignas(16) std::array<float, kNewerTaps> newer_taps_{};
    // Newer samples stored twice so a read of kNewerTaps samples never wraps.
    std::array<float, 2 * kNewerTaps> newer_{};
    // Older samples, kCentreDelay + 1 entries.
    std::array<float, kCentreDelay + 1> older_{};
    tolvane::dsp::RingHead newer_head_;  // newer_'s four newest samples
    std::size_t pos_ = 0;                // newest index in newer_, counts down
    std::size_t older_pos_ = 0;          // newest index in older_
};

}  // namespace ostrel::engine
