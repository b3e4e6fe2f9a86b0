#include "ostrel/engine/voice/mod_env.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ostrel::engine {
namespace {

struct Trace {
    float t_attack_end = -1, t_hold_end = -1, t_decay_end = -1;
};

// Steps by 0.1 ms and records when each stage ended.
Trace run_until_sustain(ModEnvState& env, float dt = 1e-4f) {
    Trace tr;
    float t = 0.0f;
    for (int n = 0; n < 200000 && env.stage != kModEnvStageSustain; ++n) {
        const std::uint8_t s = env.stage;
        env.tick(dt);
        t += dt;
        if (s == kModEnvStageAttack && env.stage != s) tr.t_attack_end = t;
        if (s == kModEnvStageHold && env.stage != s) tr.t_hold_end = t;
        if (s == kModEnvStageDecay && env.stage != s) tr.t_decay_end = t;
    }
    return tr;
}

TEST(ModEnv, LinStages) {
    ModEnvState env;
    ModEnvParams p{.delay_ms = 10,
                   .attack_ms = 20,
                   .hold_ms = 5,
                   .decay_ms = 40,
                   .sustain = 0.5f,
                   .release_ms = 30};
    env.start(p);
    EXPECT_EQ(env.stage, kModEnvStageDelay);
    const Trace tr = run_until_sustain(env);
    // A stage change takes effect at the next tick, so each stage may end up to one tick late.
    EXPECT_NEAR(tr.t_attack_end, 0.030f, 2e-4f);
    EXPECT_NEAR(tr.t_hold_end, 0.035f, 3.5e-4f);
    EXPECT_NEAR(tr.t_decay_end, 0.075f, 4.5e-4f) << "the fall from 1 to S takes the decay time";
    EXPECT_EQ(env.value, 0.5f);
    env.release();
    float t = 0.0f;
    while (env.stage != kModEnvStageIdle && t < 1.0f) {
        env.tick(1e-4f);
        t += 1e-4f;
    }
    EXPECT_NEAR(t, 0.030f, 2e-4f);
    EXPECT_EQ(env.value, 0.0f);
}

TEST(ModEnv, ExpStagesReachNinetyNinePercent) {
    ModEnvState env;
    ModEnvParams p{.attack_ms = 100,
                   .decay_ms = 200,
                   .sustain = 0.25f,
                   .release_ms = 300,
                   .shape = ModEnvShape::Exp};
    env.start(p);
    EXPECT_EQ(env.stage, kModEnvStageAttack);
    for (int n = 0; n < 100; ++n) env.tick(0.001f);
    EXPECT_NEAR(env.value, 0.99f, 0.001f) << "about 99 % of the way in the given time";
    const Trace tr = run_until_sustain(env, 0.001f);
    EXPECT_EQ(env.value, 0.25f);
    EXPECT_GT(tr.t_decay_end, 0.2f);
    env.release();
    for (int n = 0; n < 300; ++n) env.tick(0.001f);
    EXPECT_NEAR(env.value, 0.0025f, 0.0005f);
}

TEST(ModEnv, EdgeCases) {
    // Attack 0 in "Lin" reaches 1 in the first block; hold 0 goes straight to decay.
    ModEnvState env;
    env.start({.attack_ms = 0, .decay_ms = 100, .sustain = 1.0f});
    env.tick(0.000667f);
    EXPECT_EQ(env.value, 1.0f);
    EXPECT_EQ(env.stage, kModEnvStageDecay);
    // Sustain 1 with "Lin" decay: rate 0, yet the stage advances.
    env.tick(0.000667f);
    EXPECT_EQ(env.stage, kModEnvStageSustain);
    // Negative and NaN times count as 0; sustain is clamped.
    ModEnvState odd;
    odd.start({.delay_ms = -5,
               .attack_ms = NAN,
               .hold_ms = NAN,
               .decay_ms = -1,
               .sustain = 3.0f,
               .release_ms = -2,
               .shape = ModEnvShape::Exp});
    EXPECT_EQ(odd.stage, kModEnvStageAttack);
    EXPECT_EQ(odd.sustain, 1.0f);
    EXPECT_GE(odd.attack, 1e-6f);
    for (int n = 0; n < 10; ++n) EXPECT_TRUE(std::isfinite(odd.tick(0.001f)));
    // Idle stays idle on release.
    ModEnvState idle;
    idle.release();
    EXPECT_EQ(idle.stage, kModEnvStageIdle);
}

// A "Lin" envelope with sustain 0 released during its attack still falls to 0 (its S / release
// rate would be 0).
TEST(ModEnv, LinReleaseAtSustainZeroStillEnds) {
    ModEnvState env;
    env.start({.attack_ms = 100, .decay_ms = 100, .sustain = 0.0f, .release_ms = 50});
    for (int n = 0; n < 50; ++n) env.tick(0.001f);
    ASSERT_NEAR(env.value, 0.5f, 1e-3f);
    env.release();
    for (int n = 0; n < 49; ++n) env.tick(0.001f);
    EXPECT_GT(env.value, 0.0f);
    env.tick(0.0011f);
    EXPECT_EQ(env.stage, kModEnvStageIdle);
}

}  // namespace
}  // namespace ostrel::engine

namespace ostrel::engine {
namespace {

// Envelope-rate modulation by a factor of 2 halves every stage time, in both shapes, including
// a delay that is already counting down.
TEST(ModEnv, ScaleRatesHalvesStageTimes) {
    for (ModEnvShape shape : {ModEnvShape::Lin, ModEnvShape::Exp}) {
        ModEnvState env;
        env.start({.delay_ms = 20,
                   .attack_ms = 40,
                   .hold_ms = 10,
                   .decay_ms = 40,
                   .sustain = 0.5f,
                   .release_ms = 60,
                   .shape = shape});
        env.scale_rates(2.0f);
        float t = 0.0f;
        while (env.stage == kModEnvStageDelay) {
            env.tick(1e-4f);
            t += 1e-4f;
        }
        EXPECT_NEAR(t, 0.010f, 2e-4f);
        float attack_t = 0.0f;
        while (env.stage == kModEnvStageAttack) {
            env.tick(1e-4f);
            attack_t += 1e-4f;
        }
        // "Exp" ends within 1e-4 of the target, a little after the nominal 99 % time.
        EXPECT_NEAR(attack_t, shape == ModEnvShape::Lin ? 0.020f : 0.020f * 9.21f / 4.6f, 1e-3f);
        float hold_t = 0.0f;
        while (env.stage == kModEnvStageHold) {
            env.tick(1e-4f);
            hold_t += 1e-4f;
        }
        EXPECT_NEAR(hold_t, 0.005f, 2e-4f);
    }
    ModEnvState fast;
    fast.start({.attack_ms = 0.001f, .shape = ModEnvShape::Exp});
    fast.scale_rates(16.0f);
    EXPECT_GE(fast.attack, 1e-6f);
}

}  // namespace
}  // namespace ostrel::engine
