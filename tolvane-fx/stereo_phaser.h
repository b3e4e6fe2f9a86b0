#pragma once
// Stereo phaser: four first-order all-pass stages per channel swept by a triangle LFO (the
// right LFO offset by the stereo spread), saturating feedback around each chain and a
// power-compensated wet/dry mix. One instance runs at one rate (host or 2x host); the effects
// chain owns two. Audio thread only; no allocation.

#include <array>
#include <cstdint>

#include "tolvane-fx/fx_params.h"
#include "tolvane-fx/stereo.h"

namespace tolvane::fx {

class StereoPhaser {
  public:
    static constexpr int kStages = 4;

    explicit StereoPhaser(double rate) noexcept;

    // Clamped parameters, LFO increment for this instance's rate, mix target and on flag; the
    // first call after construction or clear() sets the current mix directly.
    void set_params(const PhaserParams& p) noexcept;

    // One sample pair at this instance's rate.
    Stereo process(Stereo in) noexcept;

    // Running state of the twin instance (other rate): parameters, LFO phase, mix and flags;
    // audio states restart from 0 with coefficients for the current phase.
    void follow(const StereoPhaser& other) noexcept;

    // Advance the LFO by n samples without audio (silence shortcut); coefficients jump to the
    // new phase.
    void skip(std::uint64_t n) noexcept;

    // LFO phase 0, states 0, 600 Hz coefficients, first-call flag cleared.
    void clear() noexcept;

    // Mix settled and every state below 1e-5: silent input gives silent output.
    bool quiescent() const noexcept;
    // On, or still fading out.
    bool engaged() const noexcept { return on_ || mix_ > 0.0f; }

    float mix() const noexcept { return mix_; }
    float phase() const noexcept { return phase_; }
    double rate() const noexcept { return rate_; }

  private:
    struct Stage {
        float x_prev = 0.0f;
        float y_prev = 0.0f;
        float a = 0.0f;
        float inc = 0.0f;
    };

    float coeff_for(float freq) const noexcept;
    float channel_freq(float phi) const noexcept;
    void targets_for(float phi, std::array<float, 2 * kStages>& out) const noexcept;
    void set_coeffs_direct() noexcept;

    double rate_;
    float max_freq_;  // 0.45 * rate
    float phase_ = 0.0f;
    float inc_;
    std::array<std::array<Stage, kStages>, 2> stages_{};
    float memory_[2] = {0.0f, 0.0f};
    int ramp_[2] = {0, 0};
    int counter_ = 0;

    float rate_hz_ = 0.5f;
    float depth_ = 0.7f;
    float feedback_ = 0.0f;
    float spread_ = 1.0f;

    float mix_ = 0.0f;
    float mix_target_ = 0.0f;
    float mix_param_ = 0.0f;
    float k_mix_;

    bool on_ = false;
    bool initialised_ = false;
    bool active_ = false;
};

}  // namespace tolvane::fx
