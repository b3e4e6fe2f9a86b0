/*
 * Runs the post-voice chain over a block: an in-place high-pass on the inputs, then per sample
 * dynamics, phaser, delay, reverb and a smoothed master gain into the outputs, with shortcuts for
 * all-zero and fully bypassed blocks. limit then works in place on the finished block, crossfading
 * the look-ahead limiter and feeding its delay lines while off so resume starts from real history.
 * The last delay parameters are kept so a tempo change can reapply them.
 */
#include "tolvane-fx/tail_fx.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tolvane-dsp/smoothing.h"

namespace tolvane::fx {

namespace {
// NaN becomes 20 Hz and f is held to 20 Hz..0.45 fs; g = t / (1 + t) with t = tan(pi f / fs), so
// 20 Hz at 48 kHz gives g = 0.001307.
float hp_coeff(float cutoff, double fs) noexcept {
    const double f = std::min(
        std::max(std::isnan(cutoff) ? 20.0 : static_cast<double>(cutoff), 20.0), 0.45 * fs);
    const double t = std::tan(std::numbers::pi * f / fs);
    return static_cast<float>(std::clamp(t / (1.0 + t), 1e-5, 0.999));
}
}  // namespace

TailFx::TailFx(double fs)
    : fs_(fs),
      limiter_(fs),
      k_lim_(dsp::one_pole_coeff(0.01, fs)),
      reverb_(fs),
      delay_(fs),
      dyn_(fs),
      phaser_(fs),
      hp_g_(hp_coeff(20.0f, fs)),
      k_gain_(dsp::one_pole_coeff(0.005, fs)) {}

float TailFx::master_target_for(float volume_db) noexcept {
    const float v = std::isnan(volume_db) ? -60.0f : std::max(volume_db, -60.0f);
    // NaN and anything below -60 dB give 0.001, anything above +6 dB stays at the +6 dB gain; -6
    // dB gives 0.501.
    return v > 6.0f ? 1.9952624f : std::pow(10.0f, v / 20.0f);
}

void TailFx::set_params(const FxParams& p) noexcept {
    set_params(p, p.quality_high);
}

void TailFx::set_params(const FxParams& p, bool quality_high) noexcept {
    // Tempo first, so a synced delay time is computed from the new value.
    delay_.set_tempo(p.tempo_bpm);
    set_delay_params(p.delay);
    set_reverb_params(p.reverb);
    hp_g_ = hp_coeff(p.hp_cutoff_hz, fs_);
    phaser_.host().set_params(p.phaser);
    phaser_.twice().set_params(p.phaser);
    phaser_.set_want_2x(quality_high);
    dyn_.host().set_from(p.dynamics);
    dyn_.twice().set_from(p.dynamics);
    dyn_.set_want_2x(p.dynamics.drive_db > 0.0f);
    gain_target_ = master_target_for(p.master_volume_db);
}

void TailFx::set_delay_params(const DelayParams& p) noexcept {
    last_delay_ = p;
    delay_.set_params(p);
}

void TailFx::set_reverb_params(const ReverbParams& p) noexcept {
    reverb_.set_params(p);
}

void TailFx::set_tempo(float bpm) noexcept {
    delay_.set_tempo(bpm);
    delay_.set_params(last_delay_);
}

void TailFx::set_master_gain_direct(float volume_db) noexcept {
    gain_target_ = master_target_for(volume_db);
    gain_ = gain_target_;
}

void TailFx::process(std::span<float> in_l, std::span<float> in_r, std::span<float> out_l,
                     std::span<float> out_r) noexcept {
    const std::size_t n = std::min({in_l.size(), in_r.size(), out_l.size(), out_r.size()});
    if (n == 0) return;

    // High-pass (one-pole TPT), in place on the inputs; silence with settled states is left as
    // it is.
    bool silent = true;
    for (std::size_t i = 0; i < n; ++i) {
        if (in_l[i] != 0.0f || in_r[i] != 0.0f) {
            silent = false;
            break;
        }
    }
    // Skipped only for an all-zero block with both states below 1e-7; zeroing them lets the filter
    // restart exactly from rest.
    if (silent && std::fabs(hp_s_[0]) < 1e-7f && std::fabs(hp_s_[1]) < 1e-7f) {
        hp_s_[0] = hp_s_[1] = 0.0f;
    } else {
        float* chans[2] = {in_l.data(), in_r.data()};
        for (int c = 0; c < 2; ++c) {
            float s = hp_s_[c];
            float* x = chans[c];
            for (std::size_t i = 0; i < n; ++i) {
                // A non-finite sample would lock the integrator and every feedback ring after
                // it for good; it becomes silence instead.
                if (!std::isfinite(x[i])) x[i] = 0.0f;
                // TPT step: lp is the low-pass output, x - lp the high-pass and lp + v the next
                // state.
                const float v = (x[i] - s) * hp_g_;
                const float lp = s + v;
                x[i] -= lp;
                s = lp + v;
            }
            hp_s_[c] = s;
        }
    }

    // Every effect off and faded out: each would hand its input back unchanged, sample by
    // sample, so the block goes straight to the master gain (a plain product once settled).
    if (dyn_.inactive() && phaser_.inactive() && !delay_.running() && !reverb_.running()) {
        // Exact equality holds only once smoothing has landed on the target; until then the gain
        // ramps per sample.
        if (gain_ == gain_target_) {
            for (std::size_t i = 0; i < n; ++i) {
                out_l[i] = in_l[i] * gain_;
                out_r[i] = in_r[i] * gain_;
            }
            return;
        }
        for (std::size_t i = 0; i < n; ++i) {
            dsp::smooth_toward(gain_, gain_target_, k_gain_);
            out_l[i] = in_l[i] * gain_;
            out_r[i] = in_r[i] * gain_;
        }
        return;
    }

    // Silence shortcut: a settled dynamics stage, and behind it a settled phaser, skip the block.
    bool skip_dyn = false;
    bool skip_phaser = false;
    // The phaser's input is known to be silent only when the dynamics stage is skipped as well.
    if (silent) {
        skip_dyn = dyn_.inactive() || dyn_.rest_if_settled(n);
        if (skip_dyn) skip_phaser = phaser_.rest_if_settled(n);
    }

    for (std::size_t i = 0; i < n; ++i) {
        Stereo x{in_l[i], in_r[i]};
        if (!skip_dyn) x = dyn_.process(x);
        if (!skip_phaser) x = phaser_.process(x);
        if (delay_.running()) x = delay_.process(x);
        if (reverb_.running()) x = reverb_.process(x);
        dsp::smooth_toward(gain_, gain_target_, k_gain_);
        out_l[i] = x.l * gain_;
        out_r[i] = x.r * gain_;
    }
}

void TailFx::limit(bool enabled, std::span<float> left, std::span<float> right) noexcept {
    const std::size_t n = std::min(left.size(), right.size());
    lim_target_ = enabled ? 1.0f : 0.0f;
    // The first call after construction or reset takes the requested state without a fade.
    if (!lim_initialised_) {
        lim_mix_ = lim_target_;
        lim_initialised_ = true;
    }
    if (!enabled && lim_mix_ == 0.0f) {
        // Off: the samples pass untouched; the delay lines keep the recent signal so that
        // switching on resumes from it.
        lim_active_ = false;
        for (std::size_t i = 0; i < n; ++i) limiter_.record({left[i], right[i]});
        return;
    }
    if (enabled && lim_mix_ == 1.0f) {
        // Resume runs only on the first block after an inactive stretch; later blocks keep the
        // running window and gain.
        if (!lim_active_) limiter_.resume();
        lim_active_ = true;
        for (std::size_t i = 0; i < n; ++i) {
            const Stereo y = limiter_.process({left[i], right[i]});
            left[i] = y.l;
            right[i] = y.r;
        }
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        dsp::smooth_toward(lim_mix_, lim_target_, k_lim_);
        const bool was_active = lim_active_;
        // Active while enabled or still fading out; the sample that turns it active triggers
        // resume before being processed.
        lim_active_ = enabled || lim_mix_ > 0.0f;
        if (lim_active_ && !was_active) limiter_.resume();
        // At mix 0 the sample stays dry and only feeds the delay lines.
        if (lim_mix_ == 0.0f) {
            limiter_.record({left[i], right[i]});
            continue;
        }
        const Stereo y = limiter_.process({left[i], right[i]});
        if (lim_mix_ == 1.0f) {
            left[i] = y.l;
            right[i] = y.r;
        } else {
            // Linear blend: mix 0.25 moves the sample a quarter of the way to the limited one.
            left[i] += lim_mix_ * (y.l - left[i]);
            right[i] += lim_mix_ * (y.r - right[i]);
        }
    }
}

void TailFx::reset() noexcept {
    hp_s_[0] = hp_s_[1] = 0.0f;
    dyn_.clear();
    phaser_.clear();
    phaser_.host().clear();
    phaser_.twice().clear();
    dyn_.host().clear();
    dyn_.twice().clear();
    delay_.reset();
    reverb_.reset();
    limiter_.reset();
    lim_mix_ = 0.0f;
    lim_target_ = 0.0f;
    // The next limit call snaps the mix to its target again.
    lim_initialised_ = false;
    lim_active_ = false;
}

float TailFx::take_gain_reduction_db() noexcept {
    // The 1e-6 floor bounds the result at -120 dB; a lowest gain of 0.5 gives -6.02 dB.
    return 20.0f * std::log10(std::max(limiter_.take_meter(), 1e-6f));
}

}  // namespace tolvane::fx
