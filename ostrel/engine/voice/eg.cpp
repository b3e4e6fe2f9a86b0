/*
 * Converts an operator's 0..99 envelope rates and levels into per-stage targets and speeds, then
 * steps the envelope once per block. cook stores a linear and a log2 version of each target and
 * rate, so tick can run either curve without recomputing: the exponential curve moves log_pos and
 * derives level from it, while the linear curve moves level itself. start, release and
 * start_declick only reposition stage and log_pos from the present level, using the amp that cook
 * stored.
 */
#include "ostrel/engine/voice/eg.h"

#include <algorithm>
#include <cmath>

#include "ostrel/engine/voice/move_toward.h"

namespace ostrel::engine {
namespace {

// Output level table for levels 0..19 (levels 20 and up map to level + 28).
constexpr int kLowLevels[20] = {0,  5,  9,  13, 17, 20, 23, 25, 27, 29,
                                31, 33, 35, 37, 39, 41, 42, 43, 45, 46};

// Positions at or below the floor give exact silence rather than 2^-15 of amp.
float level_from_log(float log_pos, float amp) noexcept {
    return log_pos <= kEgLogFloor ? 0.0f : std::exp2(log_pos) * amp;
}

}  // namespace

float eg_log_target(int level) noexcept {
    if (level <= 0) return kEgLogFloor;
    int l = std::min(level, 99);
    // Level 99 gives y 127 and a target of 0 (full amp); level 50 gives (78 - 127) / 8 = -6.125
    // octaves.
    int y = l < 20 ? kLowLevels[l] : l + 28;
    return std::max(static_cast<float>(y - 127) / 8.0f, kEgLogFloor);
}

float eg_linear_target(int level, EgCurve curve, float amp) noexcept {
    if (level <= 0) return 0.0f;
    if (curve == EgCurve::Lin) {
        // Level 50 gives (50 / 99)^2, about 0.255 of amp.
        float x = static_cast<float>(std::min(level, 99)) / 99.0f;
        return x * x * amp;
    }
    return std::exp2(eg_log_target(level)) * amp;
}

float eg_linear_rate(int stage_index, int rate, float rate_factor) noexcept {
    float r = static_cast<float>(std::clamp(rate, 0, 99));
    // At rate 99 the attack moves about 160 amplitude units per second and the other stages about
    // 266, before rate_factor.
    if (stage_index == 0) return std::exp2(r * 0.131f) * 0.02f * rate_factor;
    return std::exp2(r * 0.125f) * 0.05f * rate_factor;
}

float eg_log_rate(int rate, float rate_factor) noexcept {
    // The low two bits of q pick a mantissa of 1..1.75 and the rest pick an octave: rate 99 gives
    // q 63 and 1.75 x 2^15 x 0.0468, about 2685.
    int q = (std::clamp(rate, 0, 99) * 41) >> 6;  // 0..63
    float mant = 1.0f + static_cast<float>(q & 3) * 0.25f;
    return mant * std::exp2(static_cast<float>(q >> 2)) * (0.2819f / 6.0206f) * rate_factor;
}

void EgState::cook(const EgParams& params, EgCurve eg_curve, float amplitude,
                   float rate_factor) noexcept {
    curve = eg_curve;
    amp = amplitude;
    log_amp = amplitude > 0.0f ? std::max(std::log2(amplitude), kEgLogFloor) : kEgLogFloor;
    for (int i = 0; i < 4; ++i) {
        log_target[i] = eg_log_target(params.levels[i]);
        lin_target[i] = eg_linear_target(params.levels[i], eg_curve, amplitude);
        lin_rate[i] = eg_linear_rate(i, params.rates[i], rate_factor);
        log_rate[i] = eg_log_rate(params.rates[i], rate_factor);
    }
}

float EgState::tick(float dt) noexcept {
    switch (stage) {
        case 1:
            if (curve == EgCurve::Lin) {
                if (move_toward(level, lin_target[0], lin_rate[0] * dt)) stage = 2;
                break;
            }
            // When the present position is already at or above L1, the stage ends at once and
            // level snaps to L1, even if that is downward.
            if (log_pos >= log_target[0]) {
                level = lin_target[0];
                log_pos = log_target[0];
                stage = 2;
                break;
            } else {
                // Attack speeds up at low absolute levels (up to 11x), capped in octaves per
                // second.
                float k = std::clamp(3.0f - std::floor(log_amp + log_pos), 1.0f, 11.0f);
                // Example: log_amp 0 and log_pos -7.297 floor to -8, so k is 11.
                log_pos += dt * std::min(k * log_rate[0], kEgMaxAttackRate);
                if (log_pos >= log_target[0]) {
                    log_pos = log_target[0];
                    level = lin_target[0];
                    stage = 2;
                } else {
                    level = level_from_log(log_pos, amp);
                }
            }
            break;
        case 2:
        case 3: {
            // Stage 2 uses R2/L2 and stage 3 uses R3/L3; leaving stage 3 enters sustain, which
            // waits for release.
            int i = stage - 1;
            if (curve == EgCurve::Lin) {
                if (move_toward(level, lin_target[i], lin_rate[i] * dt)) ++stage;
            } else if (move_toward(log_pos, log_target[i], log_rate[i] * dt)) {
                level = lin_target[i];
                ++stage;
            } else {
                level = level_from_log(log_pos, amp);
            }
            break;
        }
        case kEgSustain:
            break;
        case kEgRelease:
            // After start_declick only lin_rate[3] holds the 5 ms slope, so the release must move
            // level linearly even for the exponential curve.
            if (curve == EgCurve::Lin || release_override != 0) {
                if (move_toward(level, lin_target[3], lin_rate[3] * dt)) stage = kEgIdle;
            } else if (move_toward(log_pos, log_target[3], log_rate[3] * dt)) {
                level = lin_target[3];
                stage = kEgIdle;
            } else {
                level = level_from_log(log_pos, amp);
            }
            break;
        // An idle or unknown stage settles at the L4 level.
        default:
            stage = kEgIdle;
            level = lin_target[3];
            break;
    }
    return level;
}

void EgState::scale_rates(float factor) noexcept {
    for (int i = 0; i < 4; ++i) {
        lin_rate[i] *= factor;
        log_rate[i] *= factor;
    }
}

void EgState::start() noexcept {
    release_override = 0;
    if (!(amp > 0.0f)) {
        log_pos = kEgLogFloor;
    } else {
        float pos = level > 0.0f ? std::log2(level / amp) : kEgLogFloor;
        // Example: amp 1 and a silent level start at -7.297 instead of -15.
        log_pos = std::max(pos, kEgStartFloor - log_amp);
    }
    stage = 1;
}

void EgState::release() noexcept {
    if (stage == kEgIdle) return;
    release_override = 0;
    float pos = (level > 0.0f && amp > 0.0f) ? std::log2(level / amp) : kEgLogFloor;
    log_pos = std::max(pos, kEgLogFloor);
    stage = kEgRelease;
}

void EgState::start_declick() noexcept {
    if (level > 0.0f) {
        release_override = 1;
        lin_target[3] = 0.0f;
        log_target[3] = kEgLogFloor;
        // Level 0.4 moves at 80 units per second and so reaches 0 in 5 ms.
        lin_rate[3] = level / 0.005f;
        stage = kEgRelease;
    } else {
        stage = kEgIdle;
    }
}

}  // namespace ostrel::engine
