/*
 * Runs a delay, attack, hold, decay, sustain and release modulation envelope set from millisecond
 * parameters. start converts the times once into time constants (Exp) or per-second slopes (Lin),
 * and tick then uses only those stored coefficients. scale_rates and release therefore adjust
 * coefficients in place rather than re-reading parameters. Each stage ends when its target is
 * reached or its timer runs out; sustain waits for release, and release ends idle at 0.
 */
#include "ostrel/engine/voice/mod_env.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ostrel/engine/voice/move_toward.h"

namespace ostrel::engine {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
// Lin times at or below 1 µs give an infinite slope, and Exp time constants are never allowed
// below this value.
constexpr float kMinTime = 1e-6f;
constexpr float kSettle = 1e-4f;

// Milliseconds to seconds; negative or NaN gives 0.
float seconds(float ms) noexcept {
    // Capping at 3e38 keeps an infinite input finite.
    return ms > 0.0f ? std::min(ms, 3.0e38f) * 0.001f : 0.0f;
}

float lin_rate(float span, float time) noexcept {
    return time <= kMinTime ? kInf : span / time;
}

// Exponential approach with time constant tau; true once within 1e-4 (then snaps).
bool approach(float& v, float target, float tau, float dt) noexcept {
    // Example: tau 0.01 s and dt 0.001 s close about 9.5% of the gap per tick (1 - e^-0.1).
    v += (target - v) * (1.0f - std::exp(-dt / tau));
    if (std::fabs(v - target) < kSettle) {
        v = target;
        return true;
    }
    return false;
}

}  // namespace

void ModEnvState::start(const ModEnvParams& p) noexcept {
    shape = p.shape;
    sustain = std::isnan(p.sustain) ? 0.0f : std::clamp(p.sustain, 0.0f, 1.0f);
    float a = seconds(p.attack_ms), d = seconds(p.decay_ms), r = seconds(p.release_ms);
    release_time = r;
    if (shape == ModEnvShape::Exp) {
        // Dividing by 4.6 makes the stated time the point where the gap is down to e^-4.6, about
        // 1%.
        attack = std::max(a / 4.6f, kMinTime);
        decay = std::max(d / 4.6f, kMinTime);
        release_coef = std::max(r / 4.6f, kMinTime);
    } else {
        attack = lin_rate(1.0f, a);
        decay = lin_rate(1.0f - sustain, d);
        release_coef = lin_rate(sustain, r);
    }
    delay = seconds(p.delay_ms);
    hold = seconds(p.hold_ms);
    // Every start begins from 0, not from the present value.
    value = 0.0f;
    if (delay > 0.0f) {
        timer = delay;
        stage = kModEnvStageDelay;
    } else {
        stage = kModEnvStageAttack;
    }
}

void ModEnvState::release() noexcept {
    if (stage == kModEnvStageIdle) return;
    // A linear release rate of S / release is 0 at sustain 0; a note released before reaching
    // that sustain would then hold its value forever. Release from the present value instead.
    if (shape == ModEnvShape::Lin && !(release_coef > 0.0f) && value > 0.0f)
        release_coef = lin_rate(value, release_time);
    stage = kModEnvStageRelease;
}

void ModEnvState::scale_rates(float factor) noexcept {
    if (!(factor > 0.0f) || !std::isfinite(factor)) return;
    delay /= factor;
    hold /= factor;
    // The timer is only live in the delay and hold stages; otherwise it is reloaded later from
    // hold or by start.
    if (stage == kModEnvStageDelay || stage == kModEnvStageHold) timer /= factor;
    release_time /= factor;
    // Exp fields are time constants and shrink, while Lin fields are slopes and grow, so factor 2
    // makes both twice as fast.
    if (shape == ModEnvShape::Exp) {
        attack = std::max(attack / factor, kMinTime);
        decay = std::max(decay / factor, kMinTime);
        release_coef = std::max(release_coef / factor, kMinTime);
    } else {
        attack *= factor;
        decay *= factor;
        release_coef *= factor;
    }
}

float ModEnvState::tick(float dt) noexcept {
    const bool expo = shape == ModEnvShape::Exp;
    switch (stage) {
        case kModEnvStageDelay:
            timer -= dt;
            // Time left over when the timer crosses 0 is dropped, so the attack begins on the next
            // tick.
            if (timer <= 0.0f) stage = kModEnvStageAttack;
            break;
        case kModEnvStageAttack: {
            bool done =
                expo ? approach(value, 1.0f, attack, dt) : move_toward(value, 1.0f, attack * dt);
            if (done) {
                if (hold > 0.0f) {
                    timer = hold;
                    stage = kModEnvStageHold;
                } else {
                    stage = kModEnvStageDecay;
                }
            }
            break;
        }
        case kModEnvStageHold:
            timer -= dt;
            if (timer <= 0.0f) stage = kModEnvStageDecay;
            break;
        case kModEnvStageDecay: {
            bool done = expo ? approach(value, sustain, decay, dt)
                             : move_toward(value, sustain, decay * dt);
            if (done) stage = kModEnvStageSustain;
            break;
        }
        case kModEnvStageSustain:
            break;
        case kModEnvStageRelease: {
            bool done = expo ? approach(value, 0.0f, release_coef, dt)
                             : move_toward(value, 0.0f, release_coef * dt);
            if (done) {
                value = 0.0f;
                stage = kModEnvStageIdle;
            }
            break;
        }
        // Idle and unknown stages stay idle at 0.
        default:
            stage = kModEnvStageIdle;
            value = 0.0f;
            break;
    }
    return value;
}

}  // namespace ostrel::engine
