// Phaser: flat all-pass response at depth 0, the mix law, stability at extreme feedback, and
// the LFO skip used by the silence shortcut.
#include "tolvane-fx/stereo_phaser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "tests/support/probe.h"
#include "tolvane-dsp/denormal_guard.h"
#include "tolvane-fx/tests/fx_test_util.h"

namespace tolvane::fx {
namespace {

constexpr double kFs = 48000.0;

PhaserParams params(float depth, float feedback, float mix) {
    PhaserParams p;
    p.on = true;
    p.depth = depth;
    p.feedback = feedback;
    p.mix = mix;
    return p;
}

TEST(StereoPhaser, DepthZeroWithoutFeedbackIsAFlatAllPass) {
    for (double f : {50.0, 600.0, 3000.0, 12000.0}) {
        StereoPhaser ph(kFs);
        ph.set_params(params(0.0f, 0.0f, 1.0f));
        const auto x = probe::sine(16384, f, kFs, 0.5);
        std::vector<float> l(x.size());
        std::vector<float> r(x.size());
        for (std::size_t i = 0; i < x.size(); ++i) {
            const Stereo y = ph.process({x[i], x[i]});
            l[i] = y.l;
            r[i] = y.r;
        }
        for (const auto* out : {&l, &r}) {
            const auto fit = probe::fit_sine(std::span<const float>(*out).subspan(4096), f / kFs);
            EXPECT_NEAR(probe::db(fit.amplitude / 0.5), 0.0, 0.01) << f;
        }
    }
}

TEST(StereoPhaser, MixIsPowerCompensated) {
    // The all-pass chain passes DC unchanged, so a DC input shows the dry and wet gains summed:
    // (1 - m) + m (1 + 1.5 m (1 - m)); 1.1875 at m = 0.5 (wet gain 0.6875).
    for (float m : {0.0f, 0.25f, 0.5f, 1.0f}) {
        StereoPhaser ph(kFs);
        ph.set_params(params(1.0f, 0.0f, m));
        Stereo y{};
        for (int i = 0; i < 48000; ++i) y = ph.process({1.0f, 1.0f});
        const float expected = (1.0f - m) + m * (1.0f + 1.5f * m * (1.0f - m));
        EXPECT_NEAR(y.l, expected, 1e-3f) << m;
        EXPECT_NEAR(y.r, expected, 1e-3f) << m;
    }
}

TEST(StereoPhaser, ExtremeFeedbackStaysStable) {
    dsp::DenormalGuard denormals;
    for (float fb : {-0.9f, 0.9f, 5.0f}) {  // 5 is clamped to 0.9
        StereoPhaser ph(kFs);
        PhaserParams p = params(1.0f, fb, 1.0f);
        p.rate_hz = 8.0f;
        ph.set_params(p);
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
        double peak = 0.0;
        for (int i = 0; i < 96000; ++i) {
            const Stereo y = ph.process({noise(rng), noise(rng)});
            ASSERT_TRUE(std::isfinite(y.l) && std::isfinite(y.r));
            peak = std::max<double>(peak, std::max(std::fabs(y.l), std::fabs(y.r)));
        }
        EXPECT_LT(peak, 8.0) << fb;
        // After the input stops the chains ring down to quiescence.
        for (int i = 0; i < 48000; ++i) ph.process({});
        EXPECT_TRUE(ph.quiescent()) << fb;
    }
}

// RMS of (left - right) over one LFO period for the same noise on both inputs.
double channel_difference(float spread) {
    StereoPhaser ph(kFs);
    PhaserParams p = params(1.0f, 0.0f, 1.0f);
    p.rate_hz = 2.0f;
    p.spread = spread;
    ph.set_params(p);
    std::mt19937 rng(4);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    double diff = 0.0;
    for (int i = 0; i < 24000; ++i) {
        const float x = noise(rng);
        const Stereo y = ph.process({x, x});
        diff += static_cast<double>(y.l - y.r) * (y.l - y.r);
    }
    return std::sqrt(diff / 24000.0);
}

TEST(StereoPhaser, SpreadOffsetsTheRightChannelSweep) {
    // Spread 0: both channels sweep together (their stage multipliers differ by a few per cent
    // only); spread 1: opposite sweeps, so the channels differ far more.
    const double together = channel_difference(0.0f);
    const double opposite = channel_difference(1.0f);
    EXPECT_GT(opposite, 4.0 * together) << together << " vs " << opposite;
    EXPECT_GT(together, 0.0);
}

TEST(StereoPhaser, SkipAdvancesTheLfoLikeProcessing) {
    StereoPhaser a(kFs);
    StereoPhaser b(kFs);
    PhaserParams p = params(0.7f, 0.3f, 0.5f);
    p.rate_hz = 3.0f;
    a.set_params(p);
    b.set_params(p);
    for (int i = 0; i < 10000; ++i) a.process({});
    b.skip(10000);
    EXPECT_NEAR(a.phase(), b.phase(), 1e-4f);
    EXPECT_NEAR(b.phase(), std::fmod(3.0 * 10000 / kFs, 1.0), 1e-5);
}

TEST(StereoPhaser, SwitchedOffFadesAndThenPassesInputUntouched) {
    StereoPhaser ph(kFs);
    PhaserParams p = params(0.6f, 0.3f, 0.5f);
    ph.set_params(p);
    for (int i = 0; i < 1000; ++i) ph.process({0.1f, 0.1f});
    p.on = false;
    ph.set_params(p);
    int n = 0;
    while (ph.engaged() && n < 48000) {
        ph.process({0.1f, -0.2f});
        ++n;
    }
    EXPECT_GT(n, 1440);   // at least a 30 ms time constant
    EXPECT_LT(n, 24000);  // and done within half a second
    const Stereo y = ph.process({0.3f, -0.7f});
    EXPECT_EQ(y.l, 0.3f);
    EXPECT_EQ(y.r, -0.7f);
}

}  // namespace
}  // namespace tolvane::fx
