/*
 * A compressor with optional tanh drive and a dry/wet mix for one stereo stream. set_from turns
 * parameters into smoothed targets. process follows a linked peak envelope, applies soft-knee
 * gain, makeup and a drive faded in and out over 10 ms, then blends with the input.
 */
#include "tolvane-fx/dynamics_block.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tolvane-dsp/fast_tanh.h"
#include "tolvane-dsp/smoothing.h"

namespace tolvane::fx {

namespace {
// NaN takes the fallback instead of reaching the clamp.
inline float clamp_param(float v, float lo, float hi, float fallback) noexcept {
    return std::isnan(v) ? fallback : std::clamp(v, lo, hi);
}

// Static shaper normalised so that +-1 maps to +-1: T(u x) / T(u).
inline float shape(float x, float u) noexcept {
    return dsp::fast_tanh(u * x) / (u >= dsp::kFastTanhClip ? 1.0f : dsp::fast_tanh(u));
}

inline void step(float& cur, float target, float k) noexcept {
    dsp::smooth_toward(cur, target, k);
}
}  // namespace

// fade_step_ makes the drive fade last 10 ms and never less than one sample; at 48 kHz it is
// 1/480.
DynamicsBlock::DynamicsBlock(double rate) noexcept
    : rate_(rate),
      k_attack_(dsp::one_pole_coeff(0.010, rate)),
      k_release_(dsp::one_pole_coeff(0.100, rate)),
      k_param_(dsp::one_pole_coeff(0.015, rate)),
      k_mix_(dsp::one_pole_coeff(0.03, rate)),
      fade_step_(static_cast<float>(1.0 / std::max(0.01 * rate, 1.0))) {}

void DynamicsBlock::set_from(const DynamicsParams& p) noexcept {
    on_ = p.on;
    const float attack_ms = clamp_param(p.attack_ms, 0.1f, 200.0f, 10.0f);
    const float release_ms = clamp_param(p.release_ms, 5.0f, 1000.0f, 100.0f);
    const float makeup_db = clamp_param(p.makeup_db, 0.0f, 24.0f, 0.0f);
    const float drive_db = clamp_param(p.drive_db, 0.0f, 36.0f, 0.0f);
    const float ratio = clamp_param(p.ratio, 1.0f, 20.0f, 1.0f);
    const float threshold = clamp_param(p.threshold_db, -60.0f, 0.0f, 0.0f);
    k_attack_ = dsp::one_pole_coeff(attack_ms / 1000.0, rate_);
    k_release_ = dsp::one_pole_coeff(release_ms / 1000.0, rate_);
    makeup_.target = std::pow(10.0f, makeup_db / 20.0f);
    // Drive is stored as gain minus one, so 0 dB gives u = 0 and the linear path, and 6 dB gives
    // about 0.995.
    drive_.target = std::pow(10.0f, drive_db / 20.0f) - 1.0f;
    // A ratio of 4 gives slope 0.75, so a signal 12 dB over the threshold is cut by 9 dB.
    slope_.target = 1.0f - 1.0f / ratio;
    threshold_.target = threshold;
    mix_.target = on_ ? clamp_param(p.mix, 0.0f, 1.0f, 0.0f) : 0.0f;
    drive_active_ = drive_db > 0.0f;
    // Until initialised_ is set, which clear undoes, the smoothed values and the fade snap to
    // their targets instead of ramping.
    if (!initialised_) {
        for (Smoothed* s : {&threshold_, &slope_, &makeup_, &drive_, &mix_}) s->cur = s->target;
        fade_ = drive_active_ ? 1.0f : 0.0f;
        initialised_ = true;
    }
}

void DynamicsBlock::clear() noexcept {
    env_ = 0.0f;
    prev_ = {};
    adaa_[0].reset();
    adaa_[1].reset();
    mix_.cur = mix_.target = 0.0f;
    on_ = false;
    restart_pending_ = true;
    initialised_ = false;
    running_ = false;
}

Stereo DynamicsBlock::process(Stereo in) noexcept {
    // When off and faded out, the input passes through; clearing running_ makes the next active
    // sample restart from silence.
    if (!on_ && mix_.cur == 0.0f) {
        running_ = false;
        return in;
    }
    if (!running_) {
        env_ = 0.0f;
        prev_ = {};
        adaa_[0].reset();
        adaa_[1].reset();
        restart_pending_ = true;
        running_ = true;
    }

    // Stereo-linked peak detector; fmax ignores a NaN channel.
    const float peak = std::fmax(std::fabs(in.l), std::fabs(in.r));
    if (std::isfinite(peak)) env_ += (peak - env_) * (peak > env_ ? k_attack_ : k_release_);

    step(threshold_.cur, threshold_.target, k_param_);
    step(slope_.cur, slope_.target, k_param_);
    step(makeup_.cur, makeup_.target, k_param_);
    step(drive_.cur, drive_.target, k_param_);

    // Gain computer with a 6 dB soft knee; level in dB over the threshold.
    const float x = 6.0206f * std::log2(std::max(env_, 1e-9f)) - threshold_.cur;
    // Below -3 dB there is no cut and above +3 dB the full slope applies; the quadratic meets both
    // ends, so x = 3 gives -3·slope either way, and x = 0 with slope 0.75 gives -0.5625 dB.
    float gain_db;
    if (2.0f * x <= -6.0f) {
        gain_db = 0.0f;
    } else if (2.0f * x >= 6.0f) {
        gain_db = -slope_.cur * x;
    } else {
        gain_db = -slope_.cur * (x + 3.0f) * (x + 3.0f) / 12.0f;
    }
    // 10^(dB / 20) as 2^(dB * log2(10) / 20).
    const float g =
        gain_db == 0.0f ? makeup_.cur : makeup_.cur * std::exp2(gain_db * 0.16609640474f);
    Stereo a{g * in.l, g * in.r};

    fade_ = drive_active_ ? std::min(fade_ + fade_step_, 1.0f) : std::max(fade_ - fade_step_, 0.0f);

    const float u = drive_.cur;
    if (fade_ != 0.0f) {
        Stereo d;
        // With u near zero, the mean of the previous and current sample stands in for the tanh
        // average of a straight line, and the tanh state is marked for a restart.
        if (u <= 1e-6f) {
            d = {0.5f * (prev_.l + a.l), 0.5f * (prev_.r + a.r)};
            restart_pending_ = true;
        } else {
            // Seeding with the previous scaled sample makes the first divided difference run from
            // prev_ to this sample, not from stale history.
            if (restart_pending_) {
                adaa_[0].reset(u * prev_.l);
                adaa_[1].reset(u * prev_.r);
                restart_pending_ = false;
            }
            const float norm = u >= dsp::kFastTanhClip ? 1.0f : dsp::fast_tanh(u);
            const auto t = dsp::AdaaTanh::process_pair(adaa_[0], adaa_[1], u * a.l, u * a.r);
            d = {t.a / norm, t.b / norm};
        }
        prev_ = a;
        if (fade_ >= 1.0f) {
            a = d;
        } else {
            // Mid-fade, the static shaper and the ADAA result are blended by a raised cosine of
            // fade_.
            const Stereo s = u > 1e-6f ? Stereo{shape(a.l, u), shape(a.r, u)} : a;
            const float w = 0.5f - 0.5f * std::cos(std::numbers::pi_v<float> * fade_);
            a = {s.l + w * (d.l - s.l), s.r + w * (d.r - s.r)};
        }
    } else {
        prev_ = a;
        restart_pending_ = true;
        if (u > 1e-6f) a = {shape(a.l, u), shape(a.r, u)};
    }

    step(mix_.cur, mix_.target, k_mix_);
    const float m = mix_.cur;
    return {m * a.l + (1.0f - m) * in.l, m * a.r + (1.0f - m) * in.r};
}

// adaa_ and the attack and release coefficients are not copied; restart_pending_ reseeds the tanh
// state from the copied prev_.
void DynamicsBlock::follow(const DynamicsBlock& o) noexcept {
    env_ = o.env_;
    threshold_ = o.threshold_;
    slope_ = o.slope_;
    makeup_ = o.makeup_;
    drive_ = o.drive_;
    mix_ = o.mix_;
    fade_ = o.fade_;
    prev_ = o.prev_;
    on_ = o.on_;
    drive_active_ = o.drive_active_;
    initialised_ = o.initialised_;
    running_ = o.running_;
    restart_pending_ = true;
}

// With k_release_ 0.5 and n = 3, env_ drops to a quarter of an eighth... precisely to env_/8; the
// smoothed parameters do not move.
void DynamicsBlock::skip(std::uint64_t n) noexcept {
    // n release steps toward a peak of 0.
    env_ *= std::pow(1.0f - k_release_, static_cast<float>(n));
}

// Requires the last post-gain samples to be exactly zero and every smoothed value to be at its
// target.
bool DynamicsBlock::quiescent() const noexcept {
    return on_ && prev_.l == 0.0f && prev_.r == 0.0f && mix_.settled() && threshold_.settled() &&
           slope_.settled() && makeup_.settled() && drive_.settled();
}

}  // namespace tolvane::fx
