#pragma once
// Operator envelope: four rates and four levels in the classic 6-operator manner, with an
// exponential ("Exp", moves in log2 amplitude) or linear ("Lin") curve. One per operator lane.
// Ticked once per engine block on the audio thread; dt is the block duration in seconds.

#include <cstdint>

namespace ostrel::engine {

enum class EgCurve : std::uint8_t { Exp = 0, Lin = 1 };

// The envelope part of an operator's parameters: rates R1..R4 and levels L1..L4, 0..99.
struct EgParams {
    std::uint8_t rates[4] = {99, 99, 99, 99};
    std::uint8_t levels[4] = {99, 99, 99, 0};
};

// Stage numbers of EgState::stage.
inline constexpr std::uint8_t kEgIdle = 0;
inline constexpr std::uint8_t kEgSustain = 4;
inline constexpr std::uint8_t kEgRelease = 5;

// Lowest logarithmic position (log2 of level / amp).
inline constexpr float kEgLogFloor = -15.0f;
// Fastest "Exp" attack, in octaves per second.
inline constexpr float kEgMaxAttackRate = 5032.4136f;
// Note start never begins an envelope below this absolute log2 amplitude.
inline constexpr float kEgStartFloor = -7.297f;

// Log target (log2 of level / amp, at least -15) of a level parameter 0..99.
float eg_log_target(int level) noexcept;
// Linear target of a level parameter for an amplitude and curve.
float eg_linear_target(int level, EgCurve curve, float amp) noexcept;
// Linear rate (amplitude units per second) of rate parameter `rate` for stage index 0..3.
float eg_linear_rate(int stage_index, int rate, float rate_factor) noexcept;
// Logarithmic rate (log2 units per second) of a rate parameter.
float eg_log_rate(int rate, float rate_factor) noexcept;

struct EgState {
    float lin_target[4] = {0, 0, 0, 0};          // L1..L4, amplitude units (amp-scaled)
    float log_target[4] = {-15, -15, -15, -15};  // L1..L4, log2(level / amp), >= -15
    float lin_rate[4] = {0, 0, 0, 0};            // R1..R4, amplitude units per second
    float log_rate[4] = {0, 0, 0, 0};            // R1..R4, log2 units per second
    float level = 0.0f;                          // current output
    float log_pos = kEgLogFloor;                 // current log2(level / amp)
    float amp = 0.0f;                            // operator amplitude from cook_op
    float log_amp = kEgLogFloor;                 // log2(amp), -15 when amp <= 0
    std::uint8_t stage = kEgIdle;                // 0 idle, 1..3 toward L1..L3, 4 sustain, 5 release
    EgCurve curve = EgCurve::Exp;
    std::uint8_t release_override = 0;  // 1: release is linear whatever the curve

    // Stores curve, amp, targets and rates (scaled by rate_factor). Stage, level and position
    // are left alone, so a legato retarget keeps the envelope where it is.
    void cook(const EgParams& params, EgCurve eg_curve, float amplitude,
              float rate_factor) noexcept;

    // Advances by dt seconds and returns the new output level.
    float tick(float dt) noexcept;

    // Note start: continues from the present level (never below an absolute 2^-7.297) in stage 1.
    void start() noexcept;
    // Note off: enters the release stage unless idle.
    void release() noexcept;
    // Voice steal: linear fade to 0 in 5 ms from the present level, or idle at once when silent.
    void start_declick() noexcept;

    // Envelope-rate modulation: multiplies all eight rates by factor (> 0).
    void scale_rates(float factor) noexcept;

    bool idle() const noexcept { return stage == kEgIdle; }
};

}  // namespace ostrel::engine
