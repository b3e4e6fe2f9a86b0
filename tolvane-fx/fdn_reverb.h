#pragma once
// Eight-line feedback delay network reverb: line lengths modulated +-2 samples at 0.5 Hz,
// one-pole damping per line, an 8-point Hadamard feedback matrix whose gain follows the decay
// time, and an equal-power mix. The ring is sized at construction for the longest line at the
// largest size (main thread); set_params and process run on the audio thread.

#include <array>
#include <cstddef>
#include <vector>

#include "tolvane-fx/fx_params.h"
#include "tolvane-fx/stereo.h"

namespace tolvane::fx {

class FdnReverb {
  public:
    static constexpr std::size_t kLines = 8;
    // Base line lengths in seconds at size scale 1.
    static constexpr std::array<double, kLines> kBaseSeconds{0.0297, 0.0371, 0.0411, 0.0437,
                                                             0.0533, 0.0597, 0.0671, 0.0793};
    static constexpr double kMeanBaseSeconds = 0.051375;

    explicit FdnReverb(double fs);

    void set_params(const ReverbParams& p) noexcept;

    // One sample pair at the host rate; the chain calls it only while running(). The eight
    // lines run as two 4-wide groups.
    Stereo process(Stereo in) noexcept;
    // Plain scalar twin of process, line by line; its results are bit-identical.
    Stereo process_scalar(Stereo in) noexcept;
    bool running() const noexcept { return on_ || mix_ > 0.0f; }

    // Clears ring and damping states, LFO phases back to k/8, mix 0, first-call flags.
    void reset() noexcept;

    // Feedback gain G per pass through a line of mean length, for the current target size.
    float feedback_gain() const noexcept { return gain_; }
    float size_scale() const noexcept { return size_; }
    float mix() const noexcept { return mix_; }
    std::size_t ring_frames() const noexcept { return frames_; }

  private:
    static float gain_for(float scale, float decay_s, double fs) noexcept;

    double fs_;
    std::size_t frames_;  // F, a power of two
    std::size_t mask_;
    std::size_t write_ = 0;    // most recently written frame
    float max_read_;           // M = F - 2 samples
    std::vector<float> ring_;  // F frames of 8 floats; frame k holds sample k of every line
    alignas(16) std::array<float, kLines> base_{};   // base lengths in samples
    alignas(16) std::array<float, kLines> phase_{};  // LFO phases 0..1
    alignas(16) std::array<float, kLines> damp_state_{};
    float lfo_inc_;

    float size_ = 1.19f;
    float size_target_ = 1.19f;
    float k_size_;
    bool size_initialised_ = true;

    float damp_;  // one-pole pole d
    float gain_;  // G

    float mix_ = 0.0f;
    float mix_target_ = 0.0f;
    float mix_param_ = 0.0f;
    float k_mix_;
    float gain_mix_ = 0.0f;  // mix_ the dry and wet gains below belong to
    float dry_ = 1.0f;       // sqrt(1 - mix)
    float wet_ = 0.0f;       // sqrt(mix)
    bool mix_initialised_ = false;

    bool on_ = false;
    bool active_ = false;
};

}  // namespace tolvane::fx
