/*
 * Runs the eight-line reverb one sample pair at a time. Each line is read at a size-scaled,
 * LFO-modulated length with linear interpolation and low-pass damped. The lines are then mixed by
 * an unnormalised Walsh-Hadamard transform scaled by G/sqrt(8) and written back with the signed
 * input into one interleaved ring. set_params turns the controls into targets and coefficients,
 * and reset returns ring, filters, phases and mix to their start. process and process_scalar share
 * all state and do the same steps, one as two 4-wide groups and one line by line.
 */
#include "tolvane-fx/fdn_reverb.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

#include "tolvane-dsp/simd4.h"
#include "tolvane-dsp/smoothing.h"

namespace tolvane::fx {

namespace {
constexpr double kTwoPi = 2.0 * std::numbers::pi;
// Folded into G when the feedback is written, so the unnormalised transforms become orthogonal and
// each pass scales by exactly G.
constexpr float kHadamardNorm = 0.3535534f;  // 1/sqrt(8)
// Sign of the stereo input fed to each line: +L, -L, +L, +L, -R, +R, -R, -R.
constexpr std::array<float, 8> kInputSign{1, -1, 1, 1, -1, 1, -1, -1};

namespace simd4 = tolvane::dsp::simd4;
using simd4::F4;
using simd4::I4;
using simd4::load;
using simd4::splat;
using simd4::store;

// The same butterflies in the same order as the scalar form: pairs (0,1),(2,3) inside each group,
// then (0,2),(1,3), then lo against hi; lo and hi hold x[0..3] and x[4..7].
inline void hadamard8(F4& lo, F4& hi) noexcept {
    for (F4* v : {&lo, &hi}) {
        const F4 x = *v;
        const F4 sw1 = __builtin_shuffle(x, I4{1, 0, 3, 2});
        const F4 x1 = __builtin_shuffle(x + sw1, sw1 - x, I4{0, 5, 2, 7});
        const F4 sw2 = __builtin_shuffle(x1, I4{2, 3, 0, 1});
        *v = __builtin_shuffle(x1 + sw2, sw2 - x1, I4{0, 1, 6, 7});
    }
    const F4 a = lo;
    lo = a + hi;
    hi = a - hi;
}

// In-place 8-point Walsh-Hadamard transform in Sylvester order: y[k] = sum_j (-1)^popcount(j&k)
// x[j].
inline void hadamard8(std::array<float, 8>& x) noexcept {
    for (std::size_t len = 1; len < 8; len <<= 1) {
        for (std::size_t i = 0; i < 8; i += 2 * len) {
            for (std::size_t j = i; j < i + len; ++j) {
                const float a = x[j];
                const float b = x[j + len];
                x[j] = a + b;
                x[j + len] = a - b;
            }
        }
    }
}
}  // namespace

// Picks G so that decay_s seconds of passes through a line of mean length scale*kMeanBaseSeconds
// fall by 60 dB. For example, scale 1.19 and 2.4 s give an exponent of -3*0.0611/2.4 = -0.0764, so
// G = 0.839. NaN or short decays become 0.1 s, and G is capped at 0.999.
float FdnReverb::gain_for(float scale, float decay_s, double fs) noexcept {
    const double decay = std::max(std::isnan(decay_s) ? 0.1 : static_cast<double>(decay_s), 0.1);
    const double mean_len = kMeanBaseSeconds * fs;
    return static_cast<float>(
        std::min(std::pow(10.0, -3.0 * mean_len * scale / (decay * fs)), 0.999));
}

// Frames cover the longest line at size scale 2.0 plus slack for the modulation, rounded up to a
// power of two so wraps are a mask; at 48 kHz, 7619 becomes F = 8192. The initial damp_ and G
// match damping 0.5 and size 0.55.
FdnReverb::FdnReverb(double fs)
    : fs_(fs),
      frames_(std::bit_ceil(
          std::max<std::size_t>(static_cast<std::size_t>(std::ceil(2.0 * 0.0793 * fs + 6.0)), 2))),
      mask_(frames_ - 1),
      max_read_(static_cast<float>(std::max<std::size_t>(frames_ - 2, 2))),
      ring_(frames_ * kLines, 0.0f),
      lfo_inc_(static_cast<float>(0.5 / fs)),
      k_size_(dsp::one_pole_coeff(0.5, fs)),
      damp_(static_cast<float>(std::exp(-kTwoPi * 3162.28 / fs))),
      gain_(gain_for(1.19f, 2.4f, fs)),
      k_mix_(dsp::one_pole_coeff(0.03, fs)) {
    for (std::size_t j = 0; j < kLines; ++j) {
        base_[j] = static_cast<float>(kBaseSeconds[j] * fs);
        phase_[j] = static_cast<float>(j) / 8.0f;
    }
}

void FdnReverb::set_params(const ReverbParams& p) noexcept {
    on_ = p.on;
    mix_param_ = std::isnan(p.mix) ? 0.0f : std::clamp(p.mix, 0.0f, 1.0f);
    // When off, the mix target is 0, so process fades the wet signal out until running() turns
    // false.
    mix_target_ = on_ ? mix_param_ : 0.0f;
    if (!mix_initialised_) {
        mix_ = mix_target_;
        mix_initialised_ = true;
    }
    const float size = std::isnan(p.size) ? 0.0f : std::clamp(p.size, 0.0f, 1.0f);
    // Size 0..1 becomes scale 0.2..2.0. size_initialised_ starts true, so after construction size
    // glides from 1.19; it is set directly only on the first call after reset().
    size_target_ = size * 1.8f + 0.2f;
    if (!size_initialised_) {
        size_ = size_target_;
        size_initialised_ = true;
    }
    // G follows the target size, so it changes at once while the line lengths still glide.
    gain_ = gain_for(size_target_, p.decay_s, fs_);
    const float damping = std::isnan(p.damping) ? 0.0f : std::clamp(p.damping, 0.0f, 1.0f);
    // Damping 0 gives 20 kHz, 0.5 about 3162 Hz and 1 gives 500 Hz; damp_ is the one-pole pole
    // exp(-2 pi fc/fs).
    const double cutoff = 20000.0 * std::pow(0.025, static_cast<double>(damping));
    damp_ = static_cast<float>(std::exp(-kTwoPi * cutoff / fs_));
}

void FdnReverb::reset() noexcept {
    std::fill(ring_.begin(), ring_.end(), 0.0f);
    write_ = 0;
    damp_state_.fill(0.0f);
    for (std::size_t j = 0; j < kLines; ++j) phase_[j] = static_cast<float>(j) / 8.0f;
    // size_, G and damp_ keep their values across reset.
    mix_ = 0.0f;
    mix_target_ = 0.0f;
    on_ = false;
    active_ = false;
    mix_initialised_ = false;
    size_initialised_ = false;
}

Stereo FdnReverb::process(Stereo in) noexcept {
    dsp::smooth_toward(size_, size_target_, k_size_);

    const auto write = static_cast<std::int32_t>(write_);
    const auto mask = static_cast<std::int32_t>(mask_);
    F4 y[2];
    for (std::size_t h = 0; h < 2; ++h) {
        const std::size_t j0 = 4 * h;
        // Parabolic sine of the LFO phases.
        const F4 phase = load(phase_.data() + j0);
        // q0 is a parabola through 0, +1, 0, -1 at phases 0, 0.25, 0.5, 0.75, and q refines it
        // toward a sine; 2q moves each length by up to 2 samples.
        const F4 u = phase - 0.5f;
        const F4 q0 = 16.0f * u * (simd4::abs(u) - 0.5f);
        const F4 q = q0 + 0.225f * q0 * (simd4::abs(q0) - 1.0f);
        F4 d = load(base_.data() + j0) * size_ + 2.0f * q;
        // Min with M, then max with 1, as in the scalar clamp. With d <= M, the older tap is at
        // most F-1 frames back, the oldest frame, which is read before it is overwritten.
        d = (splat(max_read_) < d) ? splat(max_read_) : d;  // std::clamp, same order
        d = (d < 1.0f) ? splat(1.0f) : d;
        // Because d >= 1, truncation is a floor; d = 100.25 reads 0.75 of the frame 100 back plus
        // 0.25 of frame 101.
        const I4 i = __builtin_convertvector(d, I4);
        const F4 frac = d - __builtin_convertvector(i, F4);
        const I4 lane = I4{0, 1, 2, 3} + static_cast<std::int32_t>(j0);
        // write - i may be negative in int32; & mask still wraps it correctly because F is a power
        // of two. The index is frame*8 + line.
        const I4 at_a = ((write - i) & mask) * static_cast<std::int32_t>(kLines) + lane;
        const I4 at_b = ((write - i - 1) & mask) * static_cast<std::int32_t>(kLines) + lane;
        const float* ring = ring_.data();
        const F4 a{ring[at_a[0]], ring[at_a[1]], ring[at_a[2]], ring[at_a[3]]};
        const F4 b{ring[at_b[0]], ring[at_b[1]], ring[at_b[2]], ring[at_b[3]]};
        const F4 read = a + frac * (b - a);
        const F4 next = phase + lfo_inc_;
        store(phase_.data() + j0, (next >= 1.0f) ? next - 1.0f : next);
        const F4 damped = damp_ * load(damp_state_.data() + j0) + (1.0f - damp_) * read;
        store(damp_state_.data() + j0, damped);
        y[h] = damped;
    }

    F4 fb_lo = y[0];
    F4 fb_hi = y[1];
    hadamard8(fb_lo, fb_hi);
    // Advanced only after every read, so a value written now is read i samples later.
    write_ = (write_ + 1) & mask_;
    float* frame = ring_.data() + write_ * kLines;
    const float g = gain_ * kHadamardNorm;
    store(frame, g * fb_lo + load(kInputSign.data()) * in.l);
    store(frame + 4, g * fb_hi + load(kInputSign.data() + 4) * in.r);

    const float wet_l = 0.5f * (y[0][0] + y[0][1] + y[0][2] + y[0][3]);
    const float wet_r = 0.5f * (y[1][0] + y[1][1] + y[1][2] + y[1][3]);
    dsp::smooth_toward(mix_, mix_target_, k_mix_);
    active_ = on_ || mix_ > 0.0f;
    // The square roots are redone only when mix_ has moved; process_scalar recomputes them on
    // every call and gets the same values.
    if (mix_ != gain_mix_) {
        gain_mix_ = mix_;
        dry_ = std::sqrt(1.0f - mix_);
        wet_ = std::sqrt(mix_);
    }
    return {in.l * dry_ + wet_l * wet_, in.r * dry_ + wet_r * wet_};
}

Stereo FdnReverb::process_scalar(Stereo in) noexcept {
    dsp::smooth_toward(size_, size_target_, k_size_);

    std::array<float, kLines> y{};
    for (std::size_t j = 0; j < kLines; ++j) {
        // Parabolic sine of the LFO phase.
        const float u = phase_[j] - 0.5f;
        const float q0 = 16.0f * u * (std::fabs(u) - 0.5f);
        const float q = q0 + 0.225f * q0 * (std::fabs(q0) - 1.0f);
        const float d = std::clamp(base_[j] * size_ + 2.0f * q, 1.0f, max_read_);
        const auto i = static_cast<std::size_t>(d);
        const float frac = d - static_cast<float>(i);
        const float a = ring_[((write_ - i) & mask_) * kLines + j];
        const float b = ring_[((write_ - i - 1) & mask_) * kLines + j];
        const float read = a + frac * (b - a);
        phase_[j] += lfo_inc_;
        if (phase_[j] >= 1.0f) phase_[j] -= 1.0f;
        const float damped = damp_ * damp_state_[j] + (1.0f - damp_) * read;
        damp_state_[j] = damped;
        y[j] = damped;
    }

    std::array<float, kLines> fb = y;
    hadamard8(fb);
    write_ = (write_ + 1) & mask_;
    float* frame = ring_.data() + write_ * kLines;
    const float g = gain_ * kHadamardNorm;
    for (std::size_t k = 0; k < kLines; ++k) {
        frame[k] = g * fb[k] + kInputSign[k] * (k < 4 ? in.l : in.r);
    }

    const float wet_l = 0.5f * (y[0] + y[1] + y[2] + y[3]);
    const float wet_r = 0.5f * (y[4] + y[5] + y[6] + y[7]);
    dsp::smooth_toward(mix_, mix_target_, k_mix_);
    active_ = on_ || mix_ > 0.0f;
    const float dry = std::sqrt(1.0f - mix_);
    const float wet = std::sqrt(mix_);
    return {in.l * dry + wet_l * wet, in.r * dry + wet_r * wet};
}

}  // namespace tolvane::fx
