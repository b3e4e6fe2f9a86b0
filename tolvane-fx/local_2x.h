#pragma once
// Local2x<K>: runs an effect kernel either at the host rate (instance A) or at twice the host
// rate (instance B, fed through steep interpolators and decimators), moving between the two
// with a hold of 42 samples and a 10 ms raised-cosine crossfade. Audio thread only; both
// instances and all filters are built at construction.
//
// K provides: K(rate), process(Stereo) -> Stereo, follow(const K&), skip(n), quiescent(),
// engaged() (on, or its mix still above 0).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "tolvane-dsp/steep_decimator.h"
#include "tolvane-dsp/steep_interpolator.h"
#include "tolvane-fx/stereo.h"

namespace tolvane::fx {

template <class K>
class Local2x {
  public:
    static constexpr int kHoldSamples = 42;
    static constexpr int kIdleLimit = 128;

    explicit Local2x(double fs)
        : a_(fs), b_(2.0 * fs), step_(static_cast<float>(1.0 / std::max(0.01 * fs, 1.0))) {}

    K& host() noexcept { return a_; }
    K& twice() noexcept { return b_; }
    const K& host() const noexcept { return a_; }
    const K& twice() const noexcept { return b_; }

    void set_want_2x(bool want) noexcept { want_2x_ = want; }
    bool running_2x() const noexcept { return running_; }
    float crossfade() const noexcept { return w_; }

    // One host-rate sample pair.
    Stereo process(Stereo in) noexcept {
        if (!(w_ > 0.0f || running_ || a_.engaged())) return in;

        idle_ = (in.l == 0.0f && in.r == 0.0f) ? std::min(idle_ + 1, kIdleLimit) : 0;
        const bool on_b = w_ > 0.0f || running_;
        const bool b_engaged = on_b ? b_.engaged() : a_.engaged();
        const float w_start = w_;

        if (want_2x_) {
            if (b_engaged && !running_) {
                b_.follow(a_);
                for (int c = 0; c < 2; ++c) {
                    up_[c].clear();
                    down_[c].clear();
                }
                running_ = true;
                hold_ = kHoldSamples;
            } else if (hold_ > 0) {
                --hold_;
            } else {
                w_ = b_engaged ? std::min(w_ + step_, 1.0f) : std::max(w_ - step_, 0.0f);
            }
        } else if (hold_ > 0) {
            --hold_;
        } else {
            w_ = std::max(w_ - step_, 0.0f);
        }

        Stereo ya = in;
        if (w_ < 1.0f) {
            if (w_start == 1.0f) a_.follow(b_);
            ya = a_.process(in);
        }
        if (!running_) return ya;

        const auto ul = up_[0].process(in.l);
        const auto ur = up_[1].process(in.r);
        const Stereo b0 = b_.process({ul.first, ur.first});
        const Stereo b1 = b_.process({ul.second, ur.second});
        const Stereo yb{down_[0].process(b0.l, b1.l), down_[1].process(b0.r, b1.r)};
        // Back at the host rate with nothing left to hold: stop the 2x path. It also stops when
        // 2x is no longer wanted although the kernel stays on (drive back to 0 dB, Quality back
        // to Standard); otherwise B would keep running alongside A for good.
        if (hold_ == 0 && w_ == 0.0f && (!b_engaged || !want_2x_)) {
            running_ = false;
            return ya;
        }
        if (w_ != curve_w_) {
            curve_w_ = w_;
            curve_ = 0.5f - 0.5f * std::cos(std::numbers::pi_v<float> * w_);
        }
        const float g = curve_;
        return {ya.l + g * (yb.l - ya.l), ya.r + g * (yb.r - ya.r)};
    }

    // Silence shortcut, asked only when a whole block of input is exactly 0. Returns true when
    // the stage may be skipped for these n host samples; then the settled instance advances
    // by n (A) or 2n (B) samples of silence.
    bool rest_if_settled(std::uint64_t n) noexcept {
        if (idle_ < kIdleLimit || hold_ != 0) return false;
        if (w_ == 1.0f && want_2x_ && b_.engaged()) {
            if (!b_.quiescent()) return false;
            b_.skip(2 * n);
            return true;
        }
        if (w_ == 0.0f && !running_ && (!want_2x_ || !a_.engaged())) {
            if (!a_.quiescent()) return false;
            a_.skip(n);
            return true;
        }
        return false;
    }

    // The AVX2 forms of the up- and down-sampling FIR kernels when on (only where the CPU runs
    // AVX2 and FMA).
    void use_wide_kernels(bool on) noexcept {
        for (int c = 0; c < 2; ++c) {
            up_[c].use_wide_kernels(on);
            down_[c].use_wide_kernels(on);
        }
    }

    // Host-rate, not running, instance A off with its mix at 0.
    bool inactive() const noexcept { return w_ == 0.0f && !running_ && !a_.engaged(); }

    // Filters, counters and crossfade back to the host-rate state.
    void clear() noexcept {
        for (int c = 0; c < 2; ++c) {
            up_[c].clear();
            down_[c].clear();
        }
        w_ = 0.0f;
        hold_ = 0;
        idle_ = 0;
        running_ = false;
    }

  private:
    K a_;
    K b_;
    dsp::SteepInterpolatorF32 up_[2];
    dsp::SteepDecimatorF32 down_[2];
    float w_ = 0.0f;  // crossfade position, 0 = A only, 1 = B only
    float step_;      // per host sample: 1 / (0.01 fs)
    // Raised-cosine weight of B for the crossfade position curve_w_, kept while W rests (at 1
    // while the 2x path runs alone), so the cosine is evaluated only while W moves.
    float curve_w_ = 0.0f;
    float curve_ = 0.0f;
    int hold_ = 0;
    int idle_ = 0;
    bool want_2x_ = false;
    bool running_ = false;
};

}  // namespace tolvane::fx
