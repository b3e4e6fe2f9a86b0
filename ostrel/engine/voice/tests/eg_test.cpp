#include "ostrel/engine/voice/eg.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ostrel/engine/voice/key_scaling.h"

namespace ostrel::engine {
namespace {

constexpr float kDt = 32.0f / 48000.0f;  // one engine block at 48 kHz

EgParams params(int r1, int r2, int r3, int r4, int l1, int l2, int l3, int l4) {
    EgParams p;
    const int r[4] = {r1, r2, r3, r4}, l[4] = {l1, l2, l3, l4};
    for (int i = 0; i < 4; ++i) {
        p.rates[i] = static_cast<std::uint8_t>(r[i]);
        p.levels[i] = static_cast<std::uint8_t>(l[i]);
    }
    return p;
}

// Ticks until the stage changes; returns the elapsed time in seconds.
float time_in_stage(EgState& eg, float dt = kDt) {
    const std::uint8_t s = eg.stage;
    double t = 0.0;
    for (int n = 0; n < 10'000'000 && eg.stage == s; ++n) {
        eg.tick(dt);
        t += dt;
    }
    return static_cast<float>(t);
}

TEST(Eg, LevelConversions) {
    struct Case {
        int level;
        float log_target;
    };
    const Case cases[] = {{0, -15.0f},   {1, -15.0f}, {19, -10.125f}, {20, -9.875f},
                          {50, -6.125f}, {99, 0.0f},  {120, 0.0f}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(eg_log_target(c.level), c.log_target) << c.level;
        const float exp_lin = c.level == 0 ? 0.0f : std::exp2(c.log_target) * 0.5f;
        EXPECT_FLOAT_EQ(eg_linear_target(c.level, EgCurve::Exp, 0.5f), exp_lin) << c.level;
    }
    EXPECT_FLOAT_EQ(eg_linear_target(50, EgCurve::Lin, 2.0f),
                    (50.0f / 99.0f) * (50.0f / 99.0f) * 2.0f);
    EXPECT_EQ(eg_linear_target(0, EgCurve::Lin, 2.0f), 0.0f);
    // Each level step above 20 is 0.75 dB.
    EXPECT_NEAR(20.0 * std::log10(eg_linear_target(61, EgCurve::Exp, 1) /
                                  eg_linear_target(60, EgCurve::Exp, 1)),
                0.7526, 1e-3);
}

TEST(Eg, RateConversions) {
    EXPECT_FLOAT_EQ(eg_linear_rate(0, 50, 1.0f), std::exp2(50 * 0.131f) * 0.02f);
    EXPECT_FLOAT_EQ(eg_linear_rate(2, 50, 2.0f), std::exp2(50 * 0.125f) * 0.05f * 2.0f);
    // q = 38 at rate 60: (1 + 2/4) x 2^9 x 0.2819 / 6.0206.
    EXPECT_NEAR(eg_log_rate(60, 1.0f), 1.5 * 512 * 0.2819 / 6.0206, 1e-3);
    // q = 63 at rate 99.
    EXPECT_NEAR(eg_log_rate(99, 1.0f), 1.75 * 32768 * 0.2819 / 6.0206, 1e-2);
    EXPECT_FLOAT_EQ(eg_log_rate(150, 1.0f), eg_log_rate(99, 1.0f));
}

// Stage times and levels for a few settings in both curves.
TEST(Eg, StageTimesAndLevels) {
    // "Lin": attack 0 -> 1 at R1 = 50, decay to L2 = 50 at R2 = 40, L3 = 50 reached at once.
    {
        EgState eg;
        eg.cook(params(50, 40, 99, 50, 99, 50, 50, 0), EgCurve::Lin, 1.0f, 1.0f);
        eg.start();
        EXPECT_NEAR(time_in_stage(eg), 1.0f / eg_linear_rate(0, 50, 1.0f), kDt);
        EXPECT_EQ(eg.level, 1.0f);
        const float l2 = (50.0f / 99.0f) * (50.0f / 99.0f);
        EXPECT_NEAR(time_in_stage(eg), (1.0f - l2) / eg_linear_rate(1, 40, 1.0f), kDt);
        EXPECT_FLOAT_EQ(eg.level, l2);
        EXPECT_EQ(eg.stage, 3);
        eg.tick(kDt);
        EXPECT_EQ(eg.stage, kEgSustain);
        for (int i = 0; i < 100; ++i) eg.tick(kDt);
        EXPECT_FLOAT_EQ(eg.level, l2);
    }
    // "Exp": decay from L1 = 99 to L2 = 50 moves the log position at the log rate of R2 = 60.
    {
        EgState eg;
        eg.cook(params(99, 60, 30, 50, 99, 50, 70, 0), EgCurve::Exp, 1.0f, 1.0f);
        eg.start();
        time_in_stage(eg);
        EXPECT_EQ(eg.level, 1.0f);
        const float t = time_in_stage(eg, 0.0005f);
        EXPECT_NEAR(t, 6.125f / eg_log_rate(60, 1.0f), 0.0005f);
        EXPECT_FLOAT_EQ(eg.level, std::exp2(-6.125f));
        // Half-way through the next stage the level is at the log midpoint (an exponential ramp).
        const float t3 = (eg_log_target(70) - eg_log_target(50)) / eg_log_rate(30, 1.0f);
        for (float e = 0.0f; e < t3 / 2 - 1e-6f; e += 0.001f) eg.tick(0.001f);
        EXPECT_NEAR(std::log2(eg.level), (eg_log_target(50) + eg_log_target(70)) / 2, 0.01f);
    }
}

// Rate scaling: KS Rate 7 runs the envelope twice as fast two octaves above note 57.
TEST(Eg, RateScalingByKsRate) {
    struct Case {
        int note, ks_rate;
        float factor;
    };
    const Case cases[] = {{57, 7, 1.0f}, {81, 7, 2.0f},  {33, 7, 0.5f},
                          {81, 0, 1.0f}, {81, 14, 2.0f}, {127, 7, std::exp2(70.0f / 24.0f)}};
    for (const Case& c : cases)
        EXPECT_NEAR(ks_rate_factor(c.note, c.ks_rate), c.factor, 1e-5f * c.factor);
    EgState slow, fast;
    const EgParams p = params(40, 40, 40, 40, 99, 20, 20, 0);
    slow.cook(p, EgCurve::Exp, 1.0f, ks_rate_factor(57, 7));
    fast.cook(p, EgCurve::Exp, 1.0f, ks_rate_factor(81, 7));
    slow.start();
    fast.start();
    // Float position steps leave about 1e-3 relative error on a stage time.
    for (int stage = 1; stage <= 2; ++stage) {
        const float t_fast = time_in_stage(fast, 1e-4f), t_slow = time_in_stage(slow, 1e-4f);
        EXPECT_NEAR(t_fast * 2.0f, t_slow, 2e-3f * t_slow) << "stage " << stage;
    }
}

// Release from every stage reaches L4 and idles; "Exp" releases in the log domain from the
// present level.
TEST(Eg, ReleaseFromEveryStage) {
    for (EgCurve curve : {EgCurve::Exp, EgCurve::Lin}) {
        for (int stage = 1; stage <= 4; ++stage) {
            SCOPED_TRACE("curve " + std::to_string(static_cast<int>(curve)) + " stage " +
                         std::to_string(stage));
            EgState eg;
            eg.cook(params(30, 30, 30, 45, 99, 60, 80, 0), curve, 1.0f, 1.0f);
            eg.start();
            for (int n = 0; n < 1'000'000 && eg.stage != stage; ++n) eg.tick(kDt);
            eg.tick(kDt);  // somewhere inside the stage
            ASSERT_EQ(eg.stage, stage);
            const float from = eg.level;
            eg.release();
            EXPECT_EQ(eg.stage, kEgRelease);
            const float t = time_in_stage(eg);
            const float want = curve == EgCurve::Lin
                                   ? from / eg_linear_rate(3, 45, 1.0f)
                                   : (std::log2(from) + 15.0f) / eg_log_rate(45, 1.0f);
            EXPECT_NEAR(t, want, kDt + 1e-3f * want);
            EXPECT_EQ(eg.stage, kEgIdle);
            EXPECT_EQ(eg.level, 0.0f);
        }
    }
    EgState idle;
    idle.release();
    EXPECT_EQ(idle.stage, kEgIdle) << "an idle envelope stays idle";
}

// "Exp" attack: up to 11x the R1 rate at low levels, never faster than 5032.4136 octaves/s.
TEST(Eg, ExpAttackSpeedsUpAtLowLevels) {
    EgState eg;
    eg.cook(params(80, 99, 99, 99, 99, 99, 99, 0), EgCurve::Exp, 1.0f, 1.0f);
    eg.start();
    EXPECT_FLOAT_EQ(eg.log_pos, kEgStartFloor) << "starts at 2^-7.297 from silence";
    const float dt = 1e-5f;
    eg.tick(dt);
    EXPECT_NEAR(eg.log_pos - kEgStartFloor, dt * 11.0f * eg_log_rate(80, 1.0f), 1e-6f);
    // Higher up: absolute log -0.5 gives k = 3 - floor(-0.5) = 4, -2.5 gives 6.
    eg.log_pos = -0.5f;
    eg.tick(dt);
    EXPECT_NEAR(eg.log_pos + 0.5f, dt * 4.0f * eg_log_rate(80, 1.0f), 1e-6f);
    eg.log_pos = -2.5f;
    eg.tick(dt);
    EXPECT_NEAR(eg.log_pos + 2.5f, dt * 6.0f * eg_log_rate(80, 1.0f), 1e-6f);

    EgState top;
    top.cook(params(99, 99, 99, 99, 99, 99, 99, 0), EgCurve::Exp, 1.0f, 1.0f);
    top.start();
    top.tick(dt);
    EXPECT_NEAR(top.log_pos - kEgStartFloor, dt * kEgMaxAttackRate, 1e-6f);
}

TEST(Eg, RetriggerAboveL1JumpsToL1) {
    EgState eg;
    eg.cook(params(50, 50, 50, 50, 60, 40, 40, 0), EgCurve::Exp, 1.0f, 1.0f);
    eg.level = 0.9f;
    eg.start();
    eg.tick(kDt);
    EXPECT_EQ(eg.stage, 2);
    EXPECT_FLOAT_EQ(eg.level, eg_linear_target(60, EgCurve::Exp, 1.0f));
    EXPECT_FLOAT_EQ(eg.log_pos, eg_log_target(60));
}

TEST(Eg, IdleOutputIsL4) {
    EgState eg;
    eg.cook(params(99, 99, 99, 99, 99, 99, 99, 0), EgCurve::Exp, 1.0f, 1.0f);
    EXPECT_EQ(eg.tick(kDt), 0.0f);
    eg.cook(params(99, 99, 99, 99, 99, 99, 99, 50), EgCurve::Exp, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(eg.tick(kDt), std::exp2(-6.125f));
}

TEST(Eg, DeclickIsLinearFiveMilliseconds) {
    for (EgCurve curve : {EgCurve::Exp, EgCurve::Lin}) {
        EgState eg;
        eg.cook(params(99, 99, 99, 10, 99, 99, 99, 50), curve, 1.0f, 1.0f);
        eg.level = 0.8f;
        eg.stage = kEgSustain;
        eg.start_declick();
        EXPECT_EQ(eg.release_override, 1);
        for (int n = 1; n <= 4; ++n) {
            eg.tick(0.001f);
            EXPECT_NEAR(eg.level, 0.8f * (1.0f - 0.2f * n), 1e-5f);
        }
        eg.tick(0.001f + 1e-6f);
        EXPECT_EQ(eg.stage, kEgIdle);
        EXPECT_EQ(eg.level, 0.0f);
        // A silent envelope goes idle at once.
        EgState quiet;
        quiet.stage = 2;
        quiet.start_declick();
        EXPECT_EQ(quiet.stage, kEgIdle);
    }
}

}  // namespace
}  // namespace ostrel::engine

namespace ostrel::engine {
namespace {

TEST(Eg, ScaleRatesScalesStageTimes) {
    EgState a, b;
    const EgParams p = params(50, 50, 50, 50, 99, 40, 40, 0);
    a.cook(p, EgCurve::Exp, 1.0f, 1.0f);
    b.cook(p, EgCurve::Exp, 1.0f, 1.0f);
    b.scale_rates(4.0f);
    a.start();
    b.start();
    a.tick(kDt);
    b.tick(kDt);
    EXPECT_NEAR((b.log_pos - kEgStartFloor), 4.0f * (a.log_pos - kEgStartFloor), 1e-4f);
    EXPECT_FLOAT_EQ(b.lin_rate[3], 4.0f * a.lin_rate[3]);
}

}  // namespace
}  // namespace ostrel::engine
