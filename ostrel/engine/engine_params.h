#pragma once
// The synth core's per-block parameter snapshot: clamped, rounded and derived values taken
// from the engine store whenever a value changed or a patch change is carried out. Plain
// record, replaced whole; audio thread only.

#include <array>
#include <cstdint>

#include "ostrel/engine/param_index.h"

namespace ostrel::engine {

struct SharedParams;

struct OperatorParams {
    bool fixed_mode = false;                  // Ratio Mode = "Fixed"
    std::uint8_t ratio_numerator = 1;         // 1..32
    std::uint8_t ratio_denominator = 1;       // 1..8
    float fixed_frequency = 440.0f;           // Hz
    std::int8_t fine = 0;                     // −100..100
    std::int8_t detune = 0;                   // cents, −100..100
    std::uint8_t output_level = 99;           // 0..99
    std::uint8_t velocity_sensitivity = 0;    // 0..7
    std::array<std::uint8_t, 4> eg_rates{};   // 0..99
    std::array<std::uint8_t, 4> eg_levels{};  // 0..99
    std::uint8_t break_point = 60;            // MIDI note 0..127
    std::uint8_t left_depth = 0;              // 0..99
    std::uint8_t right_depth = 0;             // 0..99
    std::uint8_t rate_scaling = 0;            // 0..7
    std::uint8_t left_curve = 0;              // 0 "-Lin", 1 "+Lin", 2 "-Exp", 3 "+Exp"
    std::uint8_t right_curve = 2;
    bool eg_linear = false;  // EG Curve "Lin" (else "Exp")
    float pan = 0.0f;        // −1..1
    float phase = 0.0f;      // 0..1 of a cycle
};

// LFO 1 has no delay or fade parameters: its delay_ms and fade_ms stay 0.
struct LfoParams {
    std::uint8_t shape = 0;  // 0 Sine, 1 Tri, 2 Saw+, 3 Saw-, 4 Pulse, 5 S&H
    float rate = 1.0f;       // Hz (free running)
    float delay_ms = 0.0f;
    float fade_ms = 0.0f;
    bool sync = false;
    std::uint8_t sync_index = 0;  // tempo division 0..17, used when sync is on
};

// Indices are as stored: source, dest and scale_by may exceed their label lists (0..255,
// 0..127 for scale_by), curves are 0..15. Consumers treat unknown indices as none.
struct MatrixSlotParams {
    bool on = false;
    std::uint8_t source = 0;
    std::uint8_t dest = 0;
    std::uint8_t curve = 0;
    std::uint8_t scale_by = 0;
    std::uint8_t scale_curve = 0;
    float depth = 0.0f;  // −1..1
};

enum class StackDistribution : std::uint8_t { Linear, Geometric, Random };

struct FilterParams {
    bool on = false;
    float cutoff = 20000.0f;    // Hz
    float resonance = 0.0f;     // 0..1
    float drive = 1.0f;         // 1..64
    float key_tracking = 0.0f;  // 0..1
    std::uint8_t mode = 0;      // 0 LP, 1 HP, 2 BP, 3 Notch
    bool four_pole = true;
};

struct DelayParams {
    bool on = false;
    bool sync = true;
    bool ping_pong = false;
    float time_ms = 375.0f;
    float feedback = 0.45f;
    float mix = 0.25f;
    std::uint8_t sync_index = 0;  // tempo division 0..17
    float colour = 0.0f;          // −1..1, a late value
};

struct ReverbParams {
    bool on = false;
    float size = 0.55f;
    float decay = 2.4f;  // s
    float damping = 0.5f;
    float mix = 0.2f;
};

struct PhaserParams {
    bool on = false;
    float rate = 0.4f;  // Hz
    float depth = 0.6f;
    float feedback = 0.3f;
    float mix = 0.5f;
    float stereo_spread = 1.0f;  // 0..1 (Phaser Stereo degrees / 180)
};

struct DynamicsParams {
    bool on = false;
    float threshold = -12.0f;  // dB
    float ratio = 4.0f;
    float attack_ms = 10.0f;
    float release_ms = 100.0f;
    float makeup = 0.0f;  // dB
    float drive = 0.0f;   // dB
    float mix = 1.0f;
};

struct EngineParams {
    std::array<OperatorParams, kOperatorCount> ops{};

    std::uint8_t algorithm = 1;  // 1..32
    float feedback = 0.0f;       // 0..7, fractional
    LfoParams lfo1{};
    LfoParams lfo2{};

    std::array<std::uint8_t, 4> pitch_eg_rates{};  // 0..99
    std::array<std::int8_t, 4> pitch_eg_levels{};  // −99..99
    float pitch_eg_depth = 0.0f;                   // semitones

    float mod_env_delay = 0.0f;    // ms, a late value
    float mod_env_attack = 0.0f;   // ms
    float mod_env_hold = 0.0f;     // ms, a late value
    float mod_env_decay = 0.0f;    // ms
    float mod_env_sustain = 0.0f;  // 0..1
    float mod_env_release = 0.0f;  // ms
    bool mod_env_exponential = false;

    bool solo = false;
    bool legato = false;
    float glide_time = 0.0f;  // ms

    std::uint8_t stack_density = 1;  // lanes 1..8
    float stack_detune = 0.0f;       // cents
    float stack_spread = 0.0f;       // 0..1
    float stack_phase = 0.0f;        // 0..1
    StackDistribution stack_distribution = StackDistribution::Linear;

    std::array<MatrixSlotParams, idx::kMatrixSlots> matrix{};

    float master_tune = 0.0f;    // cents
    float master_volume = 0.0f;  // dB

    FilterParams filter{};
    float hp_cutoff = 20.0f;  // Hz
    DelayParams delay{};
    ReverbParams reverb{};
    PhaserParams phaser{};
    DynamicsParams dynamics{};
    bool limiter_on = false;

    // Fills every field from the store. The late fields (mod_env_delay, mod_env_hold,
    // delay.colour) are left as they are: the core copies the late values into them.
    void snapshot_from(const SharedParams& store) noexcept;
};

}  // namespace ostrel::engine
