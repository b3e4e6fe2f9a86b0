#pragma once
// Voice filter coefficient maths: per-block smoothing of the panel's cutoff, drive and
// resonance, the per-voice coefficients (key tracking, matrix rows, high-cutoff warp,
// prewarped stage gain, feedback, drive floor at high resonance) and the self-oscillation
// gain. Audio thread, once per engine block.

#include <cstdint>

#include "ostrel/engine/ota_ladder.h"

namespace ostrel::engine {

// The panel's filter values for one block, after smoothing.
struct FilterBlockParams {
    float cutoff = 20000.0f;    // Hz
    float resonance = 0.0f;     // 0..1
    float drive = 1.0f;         // 1..64
    float key_tracking = 0.0f;  // 0..1
    FilterMode mode = FilterMode::Lp;
    FilterSlope slope = FilterSlope::FourPole;
};

// One voice's inputs to its coefficients for one block.
struct FilterVoiceInputs {
    float note = 60.0f;          // MIDI note of the voice
    float cutoff_row = 0.0f;     // matrix Cutoff row, octaves
    float resonance_row = 0.0f;  // matrix Resonance row, added to the resonance
    float drive_row = 0.0f;      // matrix Filter Drive row, octaves of drive
    // Sum over the algorithm's carriers of lane 0's operator envelope outputs (linear gain).
    float carrier_env = 0.0f;
};

// Cutoff frequency in Hz after key tracking, the Cutoff row, the high-cutoff warp ("LP" and
// "Notch" only) and the clamp to 5 Hz..0.45 fs. fs is the stack rate, at least 11.2 Hz.
float filter_cutoff_hz(float cutoff, float key_tracking, float note, float cutoff_row,
                       FilterMode mode, float fs) noexcept;

// G = tan(t) / (1 + tan(t)) = sin t / (sin t + cos t) for t = pi f / fs, with sin and cos as
// Taylor series to t^11 and t^10, clamped to 1e-5..0.999.
float ladder_stage_gain(float f_hz, float fs) noexcept;

// Resonance after the Resonance row, 0..1.
float filter_resonance(float resonance, float resonance_row) noexcept;

// Ladder drive d: drive x 2^row clamped to 1..64, raised to at least 1 + 3 clamp((r - 0.8) /
// 0.15, 0, 1) at high resonance, times 0.05, at least 1e-4.
float ladder_drive(float drive, float drive_row, float resonance) noexcept;

// Self-oscillation gain target V for resonance r, carrier envelope sum e and its peak p:
// 1 below r = 0.93 or when p <= 0; above, it follows e / p (capped at 1), fully from r = 0.95.
float self_osc_gain_target(float resonance, float carrier_env, float env_peak) noexcept;

// All coefficients of one voice for one block.
LadderCoeffs compute_ladder_coeffs(const FilterBlockParams& p, const FilterVoiceInputs& v,
                                   float fs) noexcept;

// Sets the voice's coefficients for both channels, updates its carrier envelope peak and
// sets the self-oscillation gain target the next filter_chunk ramps to. Call once per block
// for every voice that is filtered, with fs the stack rate.
void set_stack_filter_coeffs(VoiceFilter& vf, const FilterBlockParams& p,
                             const FilterVoiceInputs& v, float fs) noexcept;

// Block-rate smoothing of the panel's cutoff and drive (in log2) and resonance (linear), with
// a 30 ms time constant at the host rate. The first update after reset takes the targets.
struct FilterSmoothing {
    float log2_cutoff = 0.0f;
    float log2_drive = 0.0f;
    float resonance = 0.0f;
    bool set = false;

    void reset() noexcept { set = false; }
    // Moves toward the targets for a block of n host samples at host_rate Hz.
    void update(float cutoff, float drive, float resonance_target, std::size_t n,
                float host_rate) noexcept;
    float cutoff() const noexcept;  // Hz
    float drive() const noexcept;
};

}  // namespace ostrel::engine
