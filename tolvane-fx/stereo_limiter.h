#pragma once
// Look-ahead peak limiter: stereo-linked detection over a window of the current and the
// previous l = floor(0.002 fs) samples, a gain that attacks in 2 ms and releases in 100 ms
// toward ceiling / peak, applied to the signal delayed by l samples, then a hard clip at +-1.
// Buffers sized at construction (main thread); process on the audio thread.

#include <cstddef>
#include <vector>

#include "tolvane-fx/stereo.h"

namespace tolvane::fx {

// Running maximum over the last w values: a ring of values and a monotonic deque of indices.
class PeakWindow {
  public:
    PeakWindow(std::size_t capacity, std::size_t window);
    // Adds a value and returns the maximum of the last `window` values (including this one).
    float push(float v) noexcept;
    void clear() noexcept;

  private:
    std::vector<float> values_;       // ring, capacity P (power of two)
    std::vector<std::size_t> deque_;  // ring indices of decreasing value, as a circular deque
    std::size_t mask_;
    std::size_t window_;
    std::size_t pos_ = 0;   // ring index of the newest value
    std::size_t head_ = 0;  // deque front
    std::size_t count_ = 0;
};

class StereoLimiter {
  public:
    static constexpr float kCeiling = 0.931f;  // about -0.62 dBFS

    explicit StereoLimiter(double fs);

    Stereo process(Stereo in) noexcept;
    // Delay lines and peak window cleared, gain and meter back to 1.
    void reset() noexcept;

    // While the limiter is switched off: keep the delay lines filled with the passing signal,
    // nothing else (a few stores per sample).
    void record(Stereo in) noexcept {
        write_ = (write_ + 1) & mask_;
        left_[write_] = in.l;
        right_[write_] = in.r;
    }
    // Switching on: the peak window is rebuilt from the recorded history and the gain set to
    // its target at once, so limiting continues from the signal that was playing instead of
    // from a silent delay line (which would cut a hole into the crossfade). Meter back to 1.
    void resume() noexcept;

    std::size_t lookahead() const noexcept { return lookahead_; }
    std::size_t delay() const noexcept { return delay_; }
    float gain() const noexcept { return gain_; }
    // Lowest gain since the last take_meter, which sets it back to 1.
    float take_meter() noexcept {
        const float m = meter_;
        meter_ = 1.0f;
        return m;
    }
    float meter() const noexcept { return meter_; }

  private:
    std::size_t lookahead_;  // l
    std::size_t size_;       // P
    std::size_t mask_;
    std::size_t delay_;  // d = min(P - 2, max(1, l))
    std::vector<float> left_;
    std::vector<float> right_;
    std::size_t write_ = 0;
    PeakWindow window_;
    float gain_ = 1.0f;
    float meter_ = 1.0f;
    float k_attack_;
    float k_release_;
};

}  // namespace tolvane::fx
