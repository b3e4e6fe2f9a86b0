/*
 * Runs the stereo echo. Each channel reads its ring at a smoothed delay time. The repeat passes a
 * DC blocker and an optional tilt, and the input plus the scaled repeat is pushed back, crossed
 * between channels in ping-pong mode. set_params turns controls into targets, and set_tempo stores
 * the tempo that synced times use.
 */
#include "tolvane-fx/stereo_delay.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>

#include "tolvane-dsp/smoothing.h"
#include "tolvane-dsp/tempo_divisions.h"

namespace tolvane::fx {

namespace {
constexpr double kTwoPi = 2.0 * std::numbers::pi;
}

std::pair<float, float> tilt_gains(float colour) noexcept {
    const float c = std::isnan(colour) ? 0.0f : std::clamp(colour, -1.0f, 1.0f);
    // The cut is a = 10^(-12|c|/20): c = -1 gives (1, 0.251) and c = 0.5 gives (0.501, 1).
    const float a = std::pow(10.0f, -12.0f * std::fabs(c) / 20.0f);
    return c < 0.0f ? std::pair{1.0f, a} : std::pair{a, 1.0f};
}

// max_delay_ keeps the delay four samples short of the ring length. The start time of 0.375 s
// matches the 375 ms default. rho_ puts the DC blocker pole near 10 Hz (0.99869 at 48 kHz), and
// tilt_c_ is a one-pole coefficient for 1 kHz.
StereoDelay::StereoDelay(double fs)
    : left_(static_cast<std::size_t>(std::ceil(4.0 * fs))),
      right_(left_.size()),
      fs_(fs),
      max_delay_(static_cast<double>(std::max<std::size_t>(left_.size(), 5) - 4)),
      time_(std::min(max_delay_, std::max(1.0, 0.75 * 0.5 * fs))),
      time_target_(time_),
      k_time_(dsp::one_pole_coeff(0.1, fs)),
      rho_(static_cast<float>(1.0 - kTwoPi * 10.0 / fs)),
      tilt_c_(static_cast<float>(1.0 - std::exp(-kTwoPi * 1000.0 / fs))),
      k_tilt_(dsp::one_pole_coeff(0.02, fs)),
      k_mix_(dsp::one_pole_coeff(0.03, fs)) {}

void StereoDelay::set_tempo(float bpm) noexcept {
    if (std::isfinite(bpm) && bpm > 0.0f) tempo_ = bpm;
}

void StereoDelay::set_params(const DelayParams& p) noexcept {
    on_ = p.on;
    mix_param_ = std::isnan(p.mix) ? 0.0f : std::clamp(p.mix, 0.0f, 1.0f);
    mix_target_ = on_ ? mix_param_ : 0.0f;
    if (!mix_initialised_) {
        mix_ = mix_target_;
        mix_initialised_ = true;
    }
    feedback_ = std::isnan(p.feedback) ? 0.0f : std::clamp(p.feedback, 0.0f, 0.95f);
    pingpong_ = p.pingpong;
    std::tie(low_target_, high_target_) = tilt_gains(p.colour);

    double seconds;
    if (p.sync) {
        // Synced time is beats * 60/tempo_, so 0.75 beat at 120 bpm is 0.375 s. The index is
        // capped at 17.
        seconds = dsp::division_beats(
                      static_cast<std::size_t>(std::min<std::uint64_t>(p.sync_index, 17))) *
                  60.0 / static_cast<double>(tempo_);
    } else {
        const float ms = std::isnan(p.time_ms) ? 1.0f : std::clamp(p.time_ms, 1.0f, 4000.0f);
        seconds = ms / 1000.0;
    }
    // The time is held to [1, D] samples: 4000 ms at 48 kHz is 192000 samples, which is above D =
    // 191996.
    time_target_ = std::min(max_delay_, std::max(1.0, seconds * fs_));
    if (!time_initialised_) {
        time_ = time_target_;
        time_initialised_ = true;
    }
}

void StereoDelay::clear_state() noexcept {
    left_.clear();
    right_.clear();
    for (int c = 0; c < 2; ++c) {
        dc_x_[c] = dc_y_[c] = 0.0f;
        tilt_lp_[c] = 0.0f;
    }
}

void StereoDelay::reset() noexcept {
    clear_state();
    mix_ = 0.0f;
    mix_target_ = 0.0f;
    on_ = false;
    active_ = false;
    mix_initialised_ = false;
    time_initialised_ = false;
    low_gain_ = low_target_;
    high_gain_ = high_target_;
}

Stereo StereoDelay::process(Stereo in) noexcept {
    dsp::smooth_toward(mix_, mix_target_, k_mix_);
    const bool was_active = active_;
    active_ = on_ || mix_ > 0.0f;
    // On return from inactivity, the stale rings and filter states are wiped, so old repeats
    // cannot come back.
    if (!was_active) clear_state();

    dsp::smooth_toward(time_, time_target_, k_time_);
    const float read[2] = {left_.read_cubic(time_), right_.read_cubic(time_)};

    dsp::smooth_toward(low_gain_, low_target_, k_tilt_);
    dsp::smooth_toward(high_gain_, high_target_, k_tilt_);
    const bool tilt = !(low_gain_ == 1.0f && high_gain_ == 1.0f);
    float fb[2];
    for (int c = 0; c < 2; ++c) {
        const float v = read[c];
        // The filtered value only feeds back and the wet output uses the raw read. So the first
        // repeat is unfiltered, and each later one passes the filters once more.
        float y = v - dc_x_[c] + rho_ * dc_y_[c];
        dc_x_[c] = v;
        dc_y_[c] = y;
        if (tilt) {
            tilt_lp_[c] += tilt_c_ * (y - tilt_lp_[c]);
            y = low_gain_ * tilt_lp_[c] + high_gain_ * (y - tilt_lp_[c]);
        }
        fb[c] = y;
    }
    // Input and feedback both cross channels, so a left input enters the right ring and alternates
    // sides with each repeat.
    if (pingpong_) {
        left_.push(in.r + feedback_ * fb[1]);
        right_.push(in.l + feedback_ * fb[0]);
    } else {
        left_.push(in.l + feedback_ * fb[0]);
        right_.push(in.r + feedback_ * fb[1]);
    }
    const float dry = std::sqrt(1.0f - mix_);
    const float wet = std::sqrt(mix_);
    return {in.l * dry + read[0] * wet, in.r * dry + read[1] * wet};
}

}  // namespace tolvane::fx
