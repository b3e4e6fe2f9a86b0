/*
 * Runs the per-lane pitch envelope. start turns the 0..99 rate and -99..99 level parameters into
 * rates in semitones per second and targets in semitones. tick then moves the value in straight
 * lines toward L1, L2 and L3, holds it in stage 4, and after release moves it toward L4 before
 * going idle. Each segment uses move_toward, so a stage ends on the tick whose step reaches or
 * passes its target, and the next stage begins on the following tick.
 */
#include "ostrel/engine/voice/pitch_eg.h"

#include <algorithm>
#include <cmath>

#include "ostrel/engine/voice/move_toward.h"

namespace ostrel::engine {
namespace {

constexpr std::uint8_t kPitchRates[100] = {
    1,   2,   3,   3,   4,   4,   5,   5,   6,   6,   7,   7,   8,   8,   9,   9,   10,
    10,  11,  11,  12,  12,  13,  13,  14,  14,  15,  16,  16,  17,  18,  18,  19,  20,
    21,  22,  23,  24,  25,  26,  27,  28,  30,  31,  33,  34,  36,  37,  38,  39,  41,
    42,  44,  46,  47,  49,  51,  53,  54,  56,  58,  60,  62,  64,  66,  68,  70,  72,
    74,  76,  79,  82,  85,  88,  91,  94,  98,  102, 106, 110, 115, 120, 125, 130, 135,
    141, 147, 153, 159, 165, 171, 178, 185, 193, 202, 211, 232, 243, 254, 255};

}  // namespace

float pitch_eg_rate(int rate) noexcept {
    // Out-of-range rate parameters are clamped to 0..99 before the table lookup, so the result is
    // one of the 100 table entries times the same factor.
    return static_cast<float>(kPitchRates[std::clamp(rate, 0, 99)]) * 0.5633803f;
}

void PitchEgState::start(const PitchEgParams& params) noexcept {
    float depth = std::isfinite(params.depth) ? params.depth : 0.0f;
    for (int i = 0; i < 4; ++i) {
        // A non-finite depth gives all-zero targets. Example: with depth 12, level 99 gives 12
        // semitones and level -50 gives 12 * -50 / 99, about -6.06.
        targets[i] = depth * static_cast<float>(std::clamp<int>(params.levels[i], -99, 99)) / 99.0f;
        rates[i] = pitch_eg_rate(params.rates[i]);
    }
    // The value is kept across note starts, so the pitch moves on from its current offset; only a
    // NaN or infinite value is reset to 0.
    if (!std::isfinite(value)) value = 0.0f;
    stage = 1;
}

void PitchEgState::release() noexcept {
    if (stage != 0) stage = 5;
}

float PitchEgState::tick(float dt) noexcept {
    switch (stage) {
        case 1:
        case 2:
        case 3:
            // Stages 1..3 use the target and rate at index stage - 1, and reaching L3 moves to
            // stage 4.
            if (move_toward(value, targets[stage - 1], rates[stage - 1] * dt)) ++stage;
            break;
        case 4:
            break;
        case 5:
            if (move_toward(value, targets[3], rates[3] * dt)) stage = 0;
            break;
        // Idle (0) and any unknown stage land here, which keeps the value pinned at L4.
        default:
            stage = 0;
            value = targets[3];
            break;
    }
    return value;
}

}  // namespace ostrel::engine
