#pragma once
// Modulation envelope of a voice: delay, attack, hold, decay, sustain, release, with a linear
// ("Lin", rates) or exponential ("Exp", time constants) shape. Output 0..1. Ticked once per
// engine block on the audio thread.

#include <cstdint>

namespace ostrel::engine {

enum class ModEnvShape : std::uint8_t { Lin = 0, Exp = 1 };

struct ModEnvParams {
    float delay_ms = 0.0f;
    float attack_ms = 0.0f;
    float hold_ms = 0.0f;
    float decay_ms = 0.0f;
    float sustain = 1.0f;  // 0..1
    float release_ms = 0.0f;
    ModEnvShape shape = ModEnvShape::Lin;
};

// Stage numbers of ModEnvState::stage.
enum : std::uint8_t {
    kModEnvStageIdle = 0,
    kModEnvStageDelay = 1,
    kModEnvStageAttack = 2,
    kModEnvStageHold = 3,
    kModEnvStageDecay = 4,
    kModEnvStageSustain = 5,
    kModEnvStageRelease = 6,
};

struct ModEnvState {
    float value = 0.0f;    // 0..1
    float sustain = 0.0f;  // 0..1
    // "Lin": rates in units per second (may be +inf); "Exp": time constants in seconds (>= 1e-6).
    float attack = 0.0f;
    float decay = 0.0f;
    float release_coef = 0.0f;
    float release_time = 0.0f;  // seconds, as given (>= 0); used when a "Lin" release has no rate
    float delay = 0.0f;         // seconds
    float hold = 0.0f;          // seconds
    float timer = 0.0f;         // seconds left in the delay or hold stage
    std::uint8_t stage = kModEnvStageIdle;
    ModEnvShape shape = ModEnvShape::Lin;

    // Note start: value 0, delay stage when a delay is set, else attack.
    void start(const ModEnvParams& params) noexcept;
    // Note off: release unless idle.
    void release() noexcept;
    // Envelope-rate modulation by factor (> 0): delay and hold times (and a running delay or
    // hold countdown) are divided, "Lin" rates multiplied, "Exp" time constants divided (kept at
    // 1e-6 s or more).
    void scale_rates(float factor) noexcept;
    // Advances by dt seconds and returns the value.
    float tick(float dt) noexcept;
};

}  // namespace ostrel::engine
