#pragma once
// Stereo echo: free or tempo-synced time (up to 4 s), feedback up to 0.95, optional
// ping-pong, and a DC blocker plus a tilt ("Delay Colour") applied to the repeats only.
// Equal-power mix against the dry signal. Rings are sized at construction (main thread);
// set_params and process run on the audio thread and never allocate.

#include <utility>

#include "tolvane-dsp/delay_ring.h"
#include "tolvane-fx/fx_params.h"
#include "tolvane-fx/stereo.h"

namespace tolvane::fx {

// (low gain, high gain) of the repeat tilt: colour < 0 cuts the highs, > 0 the lows, by up to
// 12 dB at +-1; 0 gives (1, 1).
std::pair<float, float> tilt_gains(float colour) noexcept;

class StereoDelay {
  public:
    explicit StereoDelay(double fs);

    void set_params(const DelayParams& p) noexcept;
    // Host tempo in beats per minute; takes effect at the next set_params.
    void set_tempo(float bpm) noexcept;

    // One sample pair at the host rate. The chain calls it only while running().
    Stereo process(Stereo in) noexcept;
    bool running() const noexcept { return on_ || mix_ > 0.0f; }

    // Clears rings and filters, mixes to 0, and the first-call flags so the next set_params
    // sets mix and time directly.
    void reset() noexcept;

    double max_delay() const noexcept { return max_delay_; }
    double time_samples() const noexcept { return time_; }
    double target_time_samples() const noexcept { return time_target_; }
    float mix() const noexcept { return mix_; }

  private:
    void clear_state() noexcept;

    dsp::Ring left_;
    dsp::Ring right_;
    double fs_;
    double max_delay_;  // D = ring length - 4, in samples
    double time_;       // current delay in samples, glides toward time_target_
    double time_target_;
    double k_time_;
    bool time_initialised_ = true;

    float feedback_ = 0.45f;
    float tempo_ = 120.0f;

    // DC blocker (10 Hz) per channel.
    float rho_;
    float dc_x_[2] = {0.0f, 0.0f};
    float dc_y_[2] = {0.0f, 0.0f};

    // Tilt around 1 kHz.
    float tilt_c_;
    float tilt_lp_[2] = {0.0f, 0.0f};
    float low_gain_ = 1.0f;
    float low_target_ = 1.0f;
    float high_gain_ = 1.0f;
    float high_target_ = 1.0f;
    float k_tilt_;

    float mix_ = 0.0f;
    float mix_target_ = 0.0f;
    float mix_param_ = 0.0f;
    float k_mix_;
    bool mix_initialised_ = false;

    bool on_ = false;
    bool active_ = false;
    bool pingpong_ = false;
};

}  // namespace tolvane::fx
