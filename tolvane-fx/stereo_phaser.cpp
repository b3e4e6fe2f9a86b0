/*
 * Runs each channel through four first-order all-pass stages whose corners follow a triangle LFO,
 * with the right channel's phase offset by half the spread, and blends the result with the dry
 * signal through a smoothed mix. process advances the phase, retargets the coefficients every 16
 * samples and ramps them linearly in between, feeding each chain's last output back through tanh.
 * follow and skip move the LFO without that ramp, jumping the coefficients to the new phase.
 */
#include "tolvane-fx/stereo_phaser.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tolvane-dsp/fast_tanh.h"
#include "tolvane-dsp/smoothing.h"

namespace tolvane::fx {

namespace {
// Per-channel, per-stage factors on the sweep frequency, spreading the eight corners apart.
constexpr std::array<std::array<float, 4>, 2> kMultipliers{{
    {0.9987436f, 1.0223615f, 1.0257484f, 1.0039043f},
    {0.978919f, 0.9914528f, 0.9769502f, 0.9883956f},
}};
constexpr int kUpdateInterval = 16;

// Triangle: -1 at phase 0, +1 at 0.5.
inline float tri(float phi) noexcept {
    // phi - floor(phi + 0.5) is the signed distance to the nearest integer, so phi 0 gives -1,
    // 0.25 gives 0 and 0.5 gives +1.
    return std::clamp(4.0f * std::fabs(phi - std::floor(phi + 0.5f)) - 1.0f, -1.0f, 1.0f);
}

inline float clamp_finite(float v, float lo, float hi, float fallback) noexcept {
    return std::isnan(v) ? fallback : std::clamp(v, lo, hi);
}
}  // namespace

StereoPhaser::StereoPhaser(double rate) noexcept
    : rate_(rate),
      max_freq_(static_cast<float>(0.45 * rate)),
      inc_(static_cast<float>(0.5 / rate)),
      k_mix_(dsp::one_pole_coeff(0.03, rate)) {
    clear();
}

float StereoPhaser::coeff_for(float freq) const noexcept {
    // The ratio clamp keeps tan finite and positive, so a stays in (-1, 1); at 48 kHz, 600 Hz
    // gives a = -0.9244 and rate / 4 gives 0.
    const double ratio = std::min(std::max(static_cast<double>(freq) / rate_, 1e-4), 0.49);
    const double t = std::tan(std::numbers::pi * ratio);
    return static_cast<float>((t - 1.0) / (t + 1.0));
}

float StereoPhaser::channel_freq(float phi) const noexcept {
    // Depth 1 sweeps two octaves each way, 150..2400 Hz; depth 0 holds 600 Hz.
    return std::min(max_freq_, std::max(40.0f, 600.0f * std::exp2(2.0f * depth_ * tri(phi))));
}

void StereoPhaser::targets_for(float phi, std::array<float, 2 * kStages>& out) const noexcept {
    // Spread 1 puts the right triangle at +1 when the left one is at -1.
    float phi_r = phi + 0.5f * spread_;
    phi_r -= std::floor(phi_r);
    const float f[2] = {channel_freq(phi), channel_freq(phi_r)};
    for (int c = 0; c < 2; ++c) {
        for (int k = 0; k < kStages; ++k)
            out[c * kStages + k] = coeff_for(kMultipliers[c][k] * f[c]);
    }
}

void StereoPhaser::set_coeffs_direct() noexcept {
    std::array<float, 2 * kStages> t{};
    targets_for(phase_, t);
    for (int c = 0; c < 2; ++c) {
        for (int k = 0; k < kStages; ++k) {
            stages_[c][k].a = t[c * kStages + k];
            stages_[c][k].inc = 0.0f;
        }
        ramp_[c] = 0;
    }
    counter_ = 0;
}

void StereoPhaser::set_params(const PhaserParams& p) noexcept {
    rate_hz_ = clamp_finite(p.rate_hz, 0.05f, 10.0f, 0.05f);
    depth_ = clamp_finite(p.depth, 0.0f, 1.0f, 0.0f);
    feedback_ = clamp_finite(p.feedback, -0.9f, 0.9f, 0.0f);
    spread_ = clamp_finite(p.spread, 0.0f, 1.0f, 0.0f);
    inc_ = static_cast<float>(rate_hz_ / rate_);
    mix_param_ = clamp_finite(p.mix, 0.0f, 1.0f, 0.0f);
    on_ = p.on;
    mix_target_ = on_ ? mix_param_ : 0.0f;
    // Only the first call snaps the mix; later ones leave process to glide toward the target.
    if (!initialised_) {
        mix_ = mix_target_;
        initialised_ = true;
    }
}

void StereoPhaser::clear() noexcept {
    phase_ = 0.0f;
    for (auto& chain : stages_) {
        for (auto& s : chain) s = Stage{};
    }
    memory_[0] = memory_[1] = 0.0f;
    // 600 Hz on every stage, as at depth 0.
    for (int c = 0; c < 2; ++c) {
        for (int k = 0; k < kStages; ++k) stages_[c][k].a = coeff_for(kMultipliers[c][k] * 600.0f);
        ramp_[c] = 0;
    }
    counter_ = 0;
    mix_ = 0.0f;
    mix_target_ = 0.0f;
    on_ = false;
    initialised_ = false;
    active_ = false;
}

Stereo StereoPhaser::process(Stereo in) noexcept {
    if (!on_ && !(mix_ > 0.0f)) return in;

    phase_ += inc_;
    if (phase_ >= 1.0f) phase_ -= 1.0f;

    if (counter_ == 0) {
        std::array<float, 2 * kStages> t{};
        targets_for(phase_, t);
        for (int c = 0; c < 2; ++c) {
            for (int k = 0; k < kStages; ++k) {
                // Each coefficient covers its distance to the target in 16 equal steps, one per
                // sample below.
                stages_[c][k].inc = (t[c * kStages + k] - stages_[c][k].a) / kUpdateInterval;
            }
            ramp_[c] = kUpdateInterval;
        }
    }
    counter_ = (counter_ + 1) % kUpdateInterval;

    const float dry[2] = {in.l, in.r};
    float wet[2];
    for (int c = 0; c < 2; ++c) {
        auto& chain = stages_[c];
        if (ramp_[c] > 0) {
            for (auto& s : chain) s.a += s.inc;
            --ramp_[c];
        }
        float x = dry[c] + dsp::fast_tanh(feedback_ * memory_[c]);
        for (auto& s : chain) {
            // First-order all-pass: y[n] = a x[n] + x[n-1] - a y[n-1].
            const float y = s.a * (x - s.y_prev) + s.x_prev;
            s.x_prev = x;
            s.y_prev = y;
            x = y;
        }
        // Subnormal, infinite or NaN outputs are not fed back; the memory restarts at 0.
        memory_[c] = std::fpclassify(x) == FP_NORMAL || x == 0.0f ? x : 0.0f;
        wet[c] = x;
    }

    dsp::smooth_toward(mix_, mix_target_, k_mix_);
    active_ = on_ || mix_ > 0.0f;
    const float m = mix_;
    // Wet gain equals m at 0 and 1 and is lifted in between: m 0.5 gives 0.6875 against a dry 0.5.
    const float wet_gain = m * (1.0f + 1.5f * m * (1.0f - m));
    return {dry[0] * (1.0f - m) + wet[0] * wet_gain, dry[1] * (1.0f - m) + wet[1] * wet_gain};
}

void StereoPhaser::follow(const StereoPhaser& o) noexcept {
    rate_hz_ = std::clamp(o.rate_hz_, 0.05f, 10.0f);
    depth_ = std::clamp(o.depth_, 0.0f, 1.0f);
    feedback_ = std::clamp(o.feedback_, -0.9f, 0.9f);
    spread_ = std::clamp(o.spread_, 0.0f, 1.0f);
    inc_ = static_cast<float>(rate_hz_ / rate_);
    phase_ = o.phase_;
    mix_ = o.mix_;
    mix_target_ = o.mix_target_;
    mix_param_ = o.mix_param_;
    on_ = o.on_;
    initialised_ = o.initialised_;
    active_ = o.active_;
    for (auto& chain : stages_) {
        for (auto& s : chain) s.x_prev = s.y_prev = 0.0f;
    }
    memory_[0] = memory_[1] = 0.0f;
    set_coeffs_direct();
}

void StereoPhaser::skip(std::uint64_t n) noexcept {
    // Summed in double so long skips keep their precision: phase 0.9, inc 1e-5 and n 20000 give
    // 1.1, wrapped to 0.1; float rounding up to 1.0 is reset to 0.
    double phi = static_cast<double>(phase_) + static_cast<double>(inc_) * static_cast<double>(n);
    phi -= std::floor(phi);
    phase_ = static_cast<float>(phi);
    if (phase_ >= 1.0f) phase_ = 0.0f;
    set_coeffs_direct();
}

bool StereoPhaser::quiescent() const noexcept {
    const bool mix_settled = on_ ? mix_ == mix_target_ : mix_ == 0.0f;
    if (!mix_settled) return false;
    for (const auto& chain : stages_) {
        for (const auto& s : chain) {
            if (std::fabs(s.x_prev) >= 1e-5f || std::fabs(s.y_prev) >= 1e-5f) return false;
        }
    }
    return std::fabs(memory_[0]) < 1e-5f && std::fabs(memory_[1]) < 1e-5f;
}

}  // namespace tolvane::fx
