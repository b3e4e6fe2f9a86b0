#pragma once
// One channel's decimation from the stack rate (1, 2 or 4 x the host rate) to the host rate.
//   1x: a 5-sample delay.
//   2x: a 7-sample delay at 2x, then the steep 2:1 decimator.
//   4x: the half-band 2:1 stage (7 samples of delay at 2x), then the same steep decimator.
// All three paths delay low frequencies by 5 (1x) or 5.05 (2x, 4x) host samples.
// When the factor changes, the stack-rate input history is resampled to the new rate
// (picking samples going down, 4-point midpoint interpolation (-1, 9, 9, -1) / 16 going up,
// with the new block's first samples as look-ahead) and the stages whose history was at
// another rate are re-primed from it. Between 1x and a decimating path the output then
// moves from the old path to the new one along a raised cosine over kOsFadeSamples host
// samples: the old path keeps running from the same history (the 1x tap is a plain read;
// the steep stage is fed midpoint-interpolated 1x samples), so no click is left even where
// the paths' delays differ slightly.
// Audio thread; no allocation.

#include <array>
#include <cstddef>
#include <span>

#include "ostrel/engine/filter_config.h"
#include "ostrel/engine/halfband_fir.h"
#include "tolvane-dsp/steep_decimator.h"

namespace ostrel::engine {

// Nearest supported factor: 1, 2 or 4 (anything above 2 becomes 4).
int normalize_os_factor(int factor) noexcept;

class Oversampler {
  public:
    Oversampler() noexcept = default;

    // Decimates factor x out.size() stack-rate samples into out (host rate). Only whole host
    // samples present in `in` are produced; any rest of out is zeroed. A factor different from
    // the last call's switches paths click-free.
    void decimate(std::span<const float> in, std::span<float> out, int factor) noexcept;
    // Zeroes every state; the factor stays.
    void clear() noexcept;
    int factor() const noexcept { return factor_; }
    // The steep decimator's AVX2 dot product when on (only where the CPU runs AVX2 and FMA).
    void use_wide_kernels(bool on) noexcept { steep_.use_wide_kernels(on); }

  private:
    static constexpr std::size_t kMask = kOversamplerHistory - 1;
    static_assert((kOversamplerHistory & kMask) == 0, "history must be a power of two");

    // NaN becomes 0 and the rest is clamped to +-kOutputInputLimit, so nothing non-finite
    // reaches the filters' histories.
    static float clean(float x) noexcept {
        x = x == x ? x : 0.0f;
        x = x < kOutputInputLimit ? x : kOutputInputLimit;
        return x > -kOutputInputLimit ? x : -kOutputInputLimit;
    }
    void push(float x) noexcept {
        pos_ = (pos_ + 1) & kMask;
        hist_[pos_] = clean(x);
    }
    // Input sample k steps back at the current rate (0 = newest).
    float back(std::size_t k) const noexcept { return hist_[(pos_ - k) & kMask]; }
    // One host sample of the 2x and 4x paths: pushes the stack samples at p and returns the
    // decimated value.
    float decimate_2x(const float* p) noexcept;
    float decimate_4x(const float* p) noexcept;

    enum class Fade : unsigned char { None, ToDecimated, ToDirect };

    void change_rate(int to, std::span<const float> in) noexcept;
    void decimate_fading(const float* x, float* y, std::size_t n) noexcept;
    // The 1x path's output (input 5 host samples back) read from the history at any factor.
    float direct_tap() const noexcept { return back(6 * static_cast<std::size_t>(factor_) - 1); }
    void upsample_history(int rate, int final_rate, std::span<const float> in) noexcept;
    void downsample_history(int ratio) noexcept;
    void store_scratch() noexcept;
    void prime_steep() noexcept;
    void prime_halfband() noexcept;

    HalfbandFir halfband_;
    tolvane::dsp::SteepDecimatorF32 steep_;
    std::array<float, kOversamplerHistory> hist_{};     // stack-rate input at the current factor
    std::array<float, kOversamplerHistory> scratch_{};  // resampled history, newest first
    std::size_t pos_ = 0;                               // index of the newest input in hist_
    int factor_ = 1;
    Fade fade_ = Fade::None;
    std::size_t fade_done_ = 0;  // host samples of the fade already output
};

}  // namespace ostrel::engine
