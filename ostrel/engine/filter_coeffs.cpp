/*
 * Turns the smoothed panel values and a voice's note, matrix rows and carrier envelope into ladder
 * coefficients for one block. filter_cutoff_hz, ladder_stage_gain, filter_resonance and
 * ladder_drive each compute one quantity, and compute_ladder_coeffs combines them.
 * set_stack_filter_coeffs also tracks the voice's envelope peak to set the self-oscillation gain
 * target. FilterSmoothing keeps the panel values' smoothing state from block to block.
 */
#include "ostrel/engine/filter_coeffs.h"

#include <cmath>

namespace ostrel::engine {

namespace {

constexpr float kMinFilterRate = 11.2f;   // Hz; 0.45 fs must stay above 5 Hz
constexpr float kMaxFilterRate = 1.0e7f;  // Hz; far above any stack rate, keeps maths finite
constexpr float kMinCutoff = 16.3516f;    // Hz, MIDI note 12
constexpr float kMaxCutoff = 20000.0f;
constexpr float kWarpStart = 16000.0f;
constexpr float kWarpOctaves = 0.32192808f;  // log2(20000 / 16000)
constexpr float kPi = 3.14159265358979f;

// Clamp that maps NaN to lo.
inline float clampf(float x, float lo, float hi) noexcept {
    if (!(x > lo)) return lo;
    return x < hi ? x : hi;
}

// A filter rate below 11.2 Hz is a caller's error; it is clamped rather than trusted.
inline float rate_of(float fs) noexcept {
    return clampf(fs, kMinFilterRate, kMaxFilterRate);
}

}  // namespace

float filter_cutoff_hz(float cutoff, float key_tracking, float note, float cutoff_row,
                       FilterMode mode, float fs) noexcept {
    fs = rate_of(fs);
    const float kt = clampf(key_tracking, 0.0f, 1.0f);
    // Key tracking counts from note 12. Example: cutoff 1000 Hz, note 72 and tracking 0.5 give 2.5
    // octaves, about 5657 Hz. The ±64 clamp keeps exp2 finite.
    const float octaves = clampf((note - 12.0f) / 12.0f * kt + cutoff_row, -64.0f, 64.0f);
    float f = clampf(cutoff * std::exp2(octaves), kMinCutoff, kMaxCutoff);
    // Example: at fs 96000 a 20 kHz setting maps to 40320 Hz. At 16 kHz the exponent is 0, so the
    // warped range joins the unwarped one without a step.
    if ((mode == FilterMode::Lp || mode == FilterMode::Notch) && f > kWarpStart) {
        // Map 16..20 kHz onto 16 kHz..0.42 fs so the top of the knob reaches the top of the
        // stack rate's band.
        f = kWarpStart *
            std::pow(0.42f * fs / kWarpStart, std::log2(f / kWarpStart) / kWarpOctaves);
    }
    return clampf(f, 5.0f, 0.45f * fs);
}

float ladder_stage_gain(float f_hz, float fs) noexcept {
    fs = rate_of(fs);
    // t is at most pi x 0.45, about 1.41. At f = fs / 4, t = pi / 4, sin equals cos, and g is 0.5.
    const double t = kPi * static_cast<double>(clampf(f_hz, 5.0f, 0.45f * fs)) / fs;
    const double t2 = t * t;
    const double sin_t =
        t *
        (1.0 -
         t2 / 6.0 * (1.0 - t2 / 20.0 * (1.0 - t2 / 42.0 * (1.0 - t2 / 72.0 * (1.0 - t2 / 110.0)))));
    const double cos_t =
        1.0 -
        t2 / 2.0 * (1.0 - t2 / 12.0 * (1.0 - t2 / 30.0 * (1.0 - t2 / 56.0 * (1.0 - t2 / 90.0))));
    const float g = static_cast<float>(sin_t / (sin_t + cos_t));
    return clampf(g, 1e-5f, 0.999f);
}

float filter_resonance(float resonance, float resonance_row) noexcept {
    return clampf(resonance + resonance_row, 0.0f, 1.0f);
}

float ladder_drive(float drive, float drive_row, float resonance) noexcept {
    // Example: drive 2 with row 1 gives 4; at resonance 0.95 the floor m is 4, so d is 0.2. Up to
    // resonance 0.8 the floor is 1.
    const float a = clampf(drive * std::exp2(clampf(drive_row, -64.0f, 64.0f)), 1.0f, 64.0f);
    const float m = 1.0f + 3.0f * clampf((resonance - 0.8f) / 0.15f, 0.0f, 1.0f);
    const float d = (a > m ? a : m) * 0.05f;
    return d > 1e-4f ? d : 1e-4f;
}

float self_osc_gain_target(float resonance, float carrier_env, float env_peak) noexcept {
    const float w = clampf((resonance - 0.93f) / 0.02f, 0.0f, 1.0f);
    // Example: r 0.94 gives w 0.5; with e at half its peak the target is 1 + 0.5 x (0.5 - 1) =
    // 0.75.
    if (w == 0.0f || !(env_peak > 0.0f)) return 1.0f;
    const float ratio = clampf(carrier_env / env_peak, 0.0f, 1.0f);
    return 1.0f + w * (ratio - 1.0f);
}

LadderCoeffs compute_ladder_coeffs(const FilterBlockParams& p, const FilterVoiceInputs& v,
                                   float fs) noexcept {
    LadderCoeffs c;
    const float f = filter_cutoff_hz(p.cutoff, p.key_tracking, v.note, v.cutoff_row, p.mode, fs);
    const float r = filter_resonance(p.resonance, v.resonance_row);
    c.g = ladder_stage_gain(f, fs);
    c.k = 4.2f * r;
    c.d = ladder_drive(p.drive, v.drive_row, r);
    c.mode = p.mode;
    c.slope = p.slope;
    return c;
}

void set_stack_filter_coeffs(VoiceFilter& vf, const FilterBlockParams& p,
                             const FilterVoiceInputs& v, float fs) noexcept {
    vf.coeffs = compute_ladder_coeffs(p, v, fs);
    const float e = v.carrier_env >= 0.0f ? v.carrier_env : 0.0f;  // NaN -> 0
    // The peak only rises here and is kept in the VoiceFilter across blocks, so e / peak compares
    // each block with the loudest block so far.
    if (e > vf.env_peak) vf.env_peak = e;
    vf.gain_target =
        self_osc_gain_target(filter_resonance(p.resonance, v.resonance_row), e, vf.env_peak);
}

void FilterSmoothing::update(float cutoff, float drive, float resonance_target, std::size_t n,
                             float host_rate) noexcept {
    const float lc = std::log2(clampf(cutoff, 1.0f, 1.0e6f));
    const float ld = std::log2(clampf(drive, 1e-4f, 1.0e6f));
    const float r = clampf(resonance_target, 0.0f, 1.0f);
    // The first update takes the targets directly instead of gliding from whatever the fields
    // hold, such as 1 Hz for a fresh object.
    if (!set) {
        log2_cutoff = lc;
        log2_drive = ld;
        resonance = r;
        set = true;
        return;
    }
    const float rate = host_rate > 1.0f ? host_rate : 1.0f;
    // Example: a 32-sample block at 48000 Hz gives t = exp(-32 / 1440), so about 0.978 of the
    // remaining distance is kept.
    const float t = std::exp(-static_cast<float>(n) / (rate * 0.03f));
    log2_cutoff = lc + (log2_cutoff - lc) * t;
    log2_drive = ld + (log2_drive - ld) * t;
    resonance = r + (resonance - r) * t;
}

float FilterSmoothing::cutoff() const noexcept {
    return std::exp2(log2_cutoff);
}
float FilterSmoothing::drive() const noexcept {
    return std::exp2(log2_drive);
}

}  // namespace ostrel::engine
