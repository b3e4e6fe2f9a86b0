// Stereo delay: timing, ping-pong, colour tilt on the repeats, DC safety, tempo sync.
#include "tolvane-fx/stereo_delay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/support/probe.h"
#include "tolvane-dsp/denormal_guard.h"
#include "tolvane-fx/tests/fx_test_util.h"

namespace tolvane::fx {
namespace {

constexpr double kFs = 48000.0;

struct Output {
    std::vector<float> l;
    std::vector<float> r;
};

// Feeds `in_l`/`in_r` (zero-padded to n) through the delay with mix 1 (wet only).
Output run(StereoDelay& d, std::size_t n, const std::vector<float>& in_l,
           const std::vector<float>& in_r = {}) {
    Output out{std::vector<float>(n), std::vector<float>(n)};
    for (std::size_t i = 0; i < n; ++i) {
        const Stereo y =
            d.process({i < in_l.size() ? in_l[i] : 0.0f, i < in_r.size() ? in_r[i] : 0.0f});
        out.l[i] = y.l;
        out.r[i] = y.r;
    }
    return out;
}

// A delay that takes its first parameters directly (as after the engine's reset; a freshly
// built delay glides from 375 ms).
void start(StereoDelay& d, const DelayParams& p) {
    d.reset();
    d.set_params(p);
}

DelayParams wet_only() {
    DelayParams p;
    p.on = true;
    p.mix = 1.0f;
    return p;
}

TEST(StereoDelay, DefaultsReturnAnImpulse18001SamplesLater) {
    StereoDelay d(kFs);
    d.set_tempo(120.0f);
    d.set_params(wet_only());
    EXPECT_EQ(d.target_time_samples(), 18000.0);
    const Output out = run(d, 40000, {1.0f});
    for (std::size_t i = 0; i < 18001; ++i) ASSERT_EQ(out.l[i], 0.0f) << i;
    EXPECT_EQ(out.l[18001], 1.0f);
    EXPECT_EQ(test::peak(out.r), 0.0);
    // The second echo carries the default feedback 0.45 (the DC blocker passes an impulse's
    // first sample unchanged).
    EXPECT_NEAR(out.l[36002], 0.45f, 1e-6f);
}

TEST(StereoDelay, PingPongAlternatesChannelsWithFeedback) {
    StereoDelay d(kFs);
    DelayParams p = wet_only();
    p.pingpong = true;
    d.set_params(p);
    const Output out = run(d, 4 * 18001 + 10, {1.0f});
    for (int k = 1; k <= 4; ++k) {
        const std::size_t at = static_cast<std::size_t>(k) * 18001;
        const bool right = k % 2 == 1;  // first echo right, second left, ...
        const float expected = std::pow(0.45f, static_cast<float>(k - 1));
        EXPECT_NEAR(right ? out.r[at] : out.l[at], expected, 1e-5f) << "echo " << k;
        EXPECT_LT(std::fabs(right ? out.l[at] : out.r[at]), 1e-3f) << "echo " << k;
    }
}

TEST(StereoDelay, ColourZeroLeavesRepeatsUnfilteredAndOtherColoursDoNot) {
    // Impulse peaks of successive repeats: with colour 0 each is exactly feedback times the
    // previous (the tilt is bypassed); the slightest colour changes that.
    for (float colour : {0.0f, 0.02f, -0.02f}) {
        StereoDelay d(kFs);
        DelayParams p = wet_only();
        p.sync = false;
        p.time_ms = 100.0f;
        p.feedback = 0.95f;
        p.colour = colour;
        start(d, p);
        const std::size_t period = 4801;
        const Output out = run(d, 6 * period + 1, {1.0f});
        double worst = 0.0;
        for (int k = 1; k < 6; ++k) {
            worst = std::max(worst, std::fabs(out.l[(k + 1) * period] / out.l[k * period] - 0.95));
        }
        if (colour == 0.0f) {
            EXPECT_LT(worst, 1e-4) << colour;
        } else {
            EXPECT_GT(worst, 2e-3) << colour;
        }
    }
}

// Ratio of successive repeats of a tone burst at `freq` (amplitude of echo 3 / echo 2).
double repeat_ratio(float colour, double freq) {
    StereoDelay d(kFs);
    DelayParams p = wet_only();
    p.sync = false;
    p.time_ms = 200.0f;
    p.feedback = 0.5f;
    p.colour = colour;
    start(d, p);
    const std::size_t period = 9601;
    const auto burst = probe::sine(4800, freq, kFs);
    const Output out = run(d, 4 * period, burst);
    auto echo = [&](int k) {
        return probe::fit_sine(std::span<const float>(out.l).subspan(k * period + 1200, 2400),
                               freq / kFs)
            .amplitude;
    };
    return echo(3) / echo(2);
}

TEST(StereoDelay, ColourTiltsEveryRepeatByTwelveDecibels) {
    // Tilt response per repeat = ratio with colour / ratio with colour 0 (removes feedback and
    // DC blocker). Lows at 40 Hz, highs at 15 kHz; the 1 kHz one-pole split is not ideal at
    // 15 kHz, so the highs land a little above 0.2511886.
    struct Case {
        float colour;
        double low_gain_min, low_gain_max, high_gain_min, high_gain_max;
    };
    for (const Case c : {Case{-1.0f, 0.97, 1.01, 0.22, 0.36}, Case{1.0f, 0.24, 0.27, 0.88, 1.07}}) {
        const double low = repeat_ratio(c.colour, 40.0) / repeat_ratio(0.0f, 40.0);
        const double high = repeat_ratio(c.colour, 15000.0) / repeat_ratio(0.0f, 15000.0);
        EXPECT_GT(low, c.low_gain_min) << c.colour;
        EXPECT_LT(low, c.low_gain_max) << c.colour;
        EXPECT_GT(high, c.high_gain_min) << c.colour;
        EXPECT_LT(high, c.high_gain_max) << c.colour;
    }
    EXPECT_NEAR(tilt_gains(-1.0f).second, 0.2511886f, 1e-6f);
    EXPECT_NEAR(tilt_gains(1.0f).first, 0.2511886f, 1e-6f);
    EXPECT_EQ(tilt_gains(0.0f), (std::pair{1.0f, 1.0f}));
    EXPECT_EQ(tilt_gains(-7.0f), tilt_gains(-1.0f));
}

TEST(StereoDelay, HighFeedbackNeverBuildsUpDc) {
    dsp::DenormalGuard denormals;
    for (float colour : {0.0f, -1.0f, 1.0f}) {
        StereoDelay d(kFs);
        DelayParams p = wet_only();
        p.sync = false;
        p.time_ms = 10.0f;
        p.feedback = 0.95f;
        p.colour = colour;
        start(d, p);
        const std::vector<float> dc(10 * 48000, 0.5f);
        const Output out = run(d, dc.size(), dc, dc);
        // Without the blocker the loop would settle at 0.5 / (1 - 0.95) = 10.
        const auto last = std::span<const float>(out.l).subspan(out.l.size() - 48000);
        EXPECT_LT(test::peak(last), 0.6) << colour;
        EXPECT_NEAR(last.back(), 0.5f, 0.01f) << colour;
        EXPECT_LT(test::peak(out.r), 1.5) << colour;
    }
}

TEST(StereoDelay, SyncedTimeFollowsTempoAndStaysWithinTheRing) {
    StereoDelay d(kFs);
    DelayParams p = wet_only();
    d.set_params(p);
    d.set_tempo(60.0f);
    d.set_params(p);
    EXPECT_EQ(d.target_time_samples(), 36000.0);
    run(d, 150000, {});  // glide (100 ms time constant) to the new time
    EXPECT_EQ(d.time_samples(), 36000.0);
    const Output out = run(d, 40000, {1.0f});
    EXPECT_EQ(out.l[36001], 1.0f);
    // "1/1." at 10 BPM would be 36 s: clamped to the 4 s ring.
    p.sync_index = 1;
    d.set_tempo(10.0f);
    d.set_params(p);
    EXPECT_EQ(d.target_time_samples(), d.max_delay());
    EXPECT_EQ(d.max_delay(), 262140.0);
    // Free time, clamped to 1..4000 ms.
    p.sync = false;
    p.time_ms = 1e9f;
    d.set_params(p);
    EXPECT_EQ(d.target_time_samples(), 192000.0);
}

TEST(StereoDelay, ResetMakesTheNextParametersTakeEffectAtOnce) {
    StereoDelay d(kFs);
    DelayParams p = wet_only();
    d.set_params(p);
    run(d, 100, {1.0f});
    d.reset();
    EXPECT_FALSE(d.running());
    p.sync = false;
    p.time_ms = 10.0f;
    d.set_params(p);
    EXPECT_EQ(d.time_samples(), 480.0);
    EXPECT_EQ(d.mix(), 1.0f);
    const Output out = run(d, 1000, {1.0f});
    EXPECT_EQ(out.l[481], 1.0f);
}

}  // namespace
}  // namespace tolvane::fx
