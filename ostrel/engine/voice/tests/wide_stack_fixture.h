#pragma once
// Test helpers shared by the wide kernels' tests: a sounding voice with random per-lane state,
// random ramp increments, and the scale of a tick's pan-sum rounding.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>

#include "ostrel/engine/cook_stacks.h"
#include "ostrel/engine/voice/algorithms.h"
#include "ostrel/engine/voice/stack.h"

namespace ostrel::engine::test {

// A sounding voice with random per-lane values and strong feedback (interpolated feedback
// engages when oversampling); modulator pans zero when carriers_only.
inline void randomise_voice(Stack& s, std::mt19937& rng, bool carriers_only) {
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::uniform_int_distribution<std::uint32_t> ph;
    const unsigned carriers = algorithm_record(s.algorithm).carrier_mask;
    for (int i = 0; i < kOperators; ++i)
        for (int j = 0; j < kLanes; ++j) {
            const bool pans = j < s.density && (!carriers_only || ((carriers >> i) & 1u) != 0);
            s.phase[i][j] = ph(rng);
            s.inc[i][j] = ph(rng) >> 3;
            s.phase_offset[i][j] = ph(rng);
            s.eg_level[i][j] = 1.8f * u(rng);
            s.level_ramp[i][j] = 0.01f * u(rng);
            s.nyquist_gain[i][j] = u(rng) < 0.2f ? u(rng) : 1.0f;
            s.pan_left[i][j] = pans ? u(rng) : 0.0f;
            s.pan_right[i][j] = pans ? u(rng) : 0.0f;
        }
    s.set_feedback(7.0f);
    const int c = algorithm_record(s.algorithm).fb_from - 1;
    for (int j = 0; j < kLanes; ++j) s.eg_level[c][j] = 1.7f + 0.1f * u(rng);
}

// A held voice of `density` lanes playing algorithm `alg` with random state (randomise_voice).
inline std::unique_ptr<Stack> random_held_voice(int alg, int density, bool carriers_only,
                                                std::mt19937& rng) {
    auto s = std::make_unique<Stack>();
    s->state = kVoiceHeld;
    s->density = static_cast<std::uint8_t>(density);
    s->set_algorithm(alg);
    randomise_voice(*s, rng, carriers_only);
    return s;
}

// Ramp increments of the kinds set in `kinds` (bit 0 levels, 1 pans, 2 phase offsets) for the
// first `lanes` lanes, small enough to keep values sensible over a run; pans 0 when
// carriers_only. The increments of kinds that are off are set too: they must not act.
inline std::unique_ptr<RampRecord> random_ramps(unsigned kinds, int lanes, bool carriers_only,
                                                std::mt19937& rng) {
    std::uniform_real_distribution<float> u(-1e-4f, 1e-4f);
    auto r = std::make_unique<RampRecord>();
    r->level_active = (kinds & 1u) != 0;
    r->pan_active = (kinds & 2u) != 0;
    r->phase_active = (kinds & 4u) != 0;
    r->ramping = kinds != 0;
    for (int i = 0; i < kOperators; ++i)
        for (int j = 0; j < lanes; ++j) {
            r->level[i][j] = u(rng);
            r->pan_left[i][j] = carriers_only ? 0.0f : u(rng);
            r->pan_right[i][j] = carriers_only ? 0.0f : u(rng);
            r->phase[i][j] = static_cast<std::int32_t>(rng() >> 12);
        }
    return r;
}

// Sum of the magnitudes of the pan products a tick adds: the scale of its rounding error.
inline float pan_magnitude(const Stack& s) {
    float m = 0.0f;
    for (int i = 0; i < kOperators; ++i)
        for (int j = 0; j < kLanes; ++j)
            m += std::fabs(s.latch[i][j]) * std::max(s.pan_left[i][j], s.pan_right[i][j]);
    return m;
}

}  // namespace ostrel::engine::test
