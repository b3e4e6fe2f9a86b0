/*
 * Keeps stereo-linked peaks at or below kCeiling: both channels pass through power-of-two delay
 * rings while PeakWindow tracks the running maximum over the look-ahead span, so the gain can fall
 * before a peak reaches the read position. process writes, detects, smooths the gain and reads the
 * delayed pair; record only writes, and resume rebuilds the window from the rings.
 */
#include "tolvane-fx/stereo_limiter.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "tolvane-dsp/smoothing.h"

namespace tolvane::fx {

// capacity must be a power of two, since mask_ wraps both rings.
PeakWindow::PeakWindow(std::size_t capacity, std::size_t window)
    : values_(capacity, 0.0f),
      deque_(capacity, 0),
      mask_(capacity - 1),
      window_(std::clamp<std::size_t>(window, 1, capacity)) {}

void PeakWindow::clear() noexcept {
    std::fill(values_.begin(), values_.end(), 0.0f);
    pos_ = 0;
    head_ = 0;
    count_ = 0;
}

float PeakWindow::push(float v) noexcept {
    pos_ = (pos_ + 1) & mask_;
    values_[pos_] = v;
    // The front leaves once it is `window_` samples old.
    if (count_ > 0 && deque_[head_] == ((pos_ - window_) & mask_)) {
        head_ = (head_ + 1) & mask_;
        --count_;
    }
    while (count_ > 0 && values_[deque_[(head_ + count_ - 1) & mask_]] <= v) --count_;
    deque_[(head_ + count_) & mask_] = pos_;
    ++count_;
    return values_[deque_[head_]];
}

// At 48 kHz: l = 96, P = bit_ceil(2401) = 4096, d = 96 and a 97-sample window, whose oldest sample
// is the one read out.
StereoLimiter::StereoLimiter(double fs)
    : lookahead_(static_cast<std::size_t>(std::floor(0.002 * fs))),
      size_(std::bit_ceil(static_cast<std::size_t>(std::floor(0.05 * fs)) + 1)),
      mask_(size_ - 1),
      delay_(std::min(size_ - 2, std::max<std::size_t>(1, lookahead_))),
      left_(size_, 0.0f),
      right_(size_, 0.0f),
      window_(size_, std::min(lookahead_ + 1, size_)),
      k_attack_(dsp::one_pole_coeff(0.002, fs)),
      k_release_(dsp::one_pole_coeff(0.1, fs)) {}

void StereoLimiter::reset() noexcept {
    std::fill(left_.begin(), left_.end(), 0.0f);
    std::fill(right_.begin(), right_.end(), 0.0f);
    write_ = 0;
    window_.clear();
    gain_ = 1.0f;
    meter_ = 1.0f;
}

namespace {
inline float peak_of(float l, float r) noexcept {
    // Stereo-linked peak; fmax takes the other channel when one is NaN. Infinity counts as a
    // very large peak so the gain goes to 0 rather than NaN.
    const float p = std::fmax(std::fabs(l), std::fabs(r));
    return std::isnan(p) ? 0.0f : std::min(p, 3.4e38f);
}
}  // namespace

void StereoLimiter::resume() noexcept {
    window_.clear();
    float m = 0.0f;
    // Pushes the last d samples oldest first, ending at write_.
    for (std::size_t age = delay_; age-- > 0;) {
        const std::size_t i = (write_ - age) & mask_;
        m = window_.push(peak_of(left_[i], right_[i]));
    }
    gain_ = m > kCeiling ? kCeiling / m : 1.0f;
    meter_ = 1.0f;
}

Stereo StereoLimiter::process(Stereo in) noexcept {
    write_ = (write_ + 1) & mask_;
    left_[write_] = in.l;
    right_[write_] = in.r;
    const float m = window_.push(peak_of(in.l, in.r));
    const float target = m > kCeiling ? kCeiling / m : 1.0f;
    // Attack while the gain must fall, release while it rises.
    gain_ += (target - gain_) * (gain_ > target ? k_attack_ : k_release_);
    meter_ = std::min(meter_, gain_);
    const std::size_t read = (write_ - delay_) & mask_;
    // A NaN sample becomes 0 so the output never leaves -1..1.
    auto out = [this](float x) {
        const float y = gain_ * x;
        return std::isnan(y) ? 0.0f : std::clamp(y, -1.0f, 1.0f);
    };
    return {out(left_[read]), out(right_[read])};
}

}  // namespace tolvane::fx
