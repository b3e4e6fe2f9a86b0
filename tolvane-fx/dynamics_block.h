#pragma once
// Dynamics: stereo-linked peak compressor with a 6 dB soft knee and makeup gain, then a tanh
// drive anti-aliased by AdaaTanh, then a linear dry/wet mix. One instance runs at one rate
// (host or 2x host); the effects chain owns two. Audio thread only; no allocation.

#include <cstdint>

#include "tolvane-dsp/adaa_tanh.h"
#include "tolvane-fx/fx_params.h"
#include "tolvane-fx/stereo.h"

namespace tolvane::fx {

class DynamicsBlock {
  public:
    explicit DynamicsBlock(double rate) noexcept;

    // Clamped parameters and targets; the first call after construction or clear() sets the
    // current values directly.
    void set_from(const DynamicsParams& p) noexcept;

    // One sample pair at this instance's rate.
    Stereo process(Stereo in) noexcept;

    // Running state of the twin instance (other rate); coefficients stay this rate's own.
    void follow(const DynamicsBlock& other) noexcept;

    // n samples of silence without processing (silence shortcut): the detector envelope
    // decays as it would.
    void skip(std::uint64_t n) noexcept;

    // Detector, mix and drive states back to their start; first-call flag cleared.
    void clear() noexcept;

    // On, previous pair exactly 0 and every smoothed value at its target.
    bool quiescent() const noexcept;
    bool engaged() const noexcept { return on_ || mix_.cur > 0.0f; }

    float envelope() const noexcept { return env_; }
    float mix() const noexcept { return mix_.cur; }

  private:
    struct Smoothed {
        float cur = 0.0f;
        float target = 0.0f;
        bool settled() const noexcept { return cur == target; }
    };

    double rate_;
    float env_ = 0.0f;
    float k_attack_;
    float k_release_;
    float k_param_;  // threshold, slope, makeup, drive smoothing
    float k_mix_;
    Smoothed threshold_{-12.0f, -12.0f};
    Smoothed slope_{0.75f, 0.75f};
    Smoothed makeup_{1.0f, 1.0f};
    Smoothed drive_{0.0f, 0.0f};  // u = 10^(dB/20) - 1
    Smoothed mix_{0.0f, 0.0f};
    float fade_ = 0.0f;  // drive fade position w, 0..1
    float fade_step_;
    Stereo prev_{};  // previous gain-applied pair
    dsp::AdaaTanh adaa_[2];

    bool on_ = false;
    bool drive_active_ = false;
    bool restart_pending_ = true;
    bool initialised_ = false;
    bool running_ = false;
};

}  // namespace tolvane::fx
