// FDN reverb: feedback gain from the decay time, measured decay times, stability at the
// longest decay, and the fade when switched off.
#include "tolvane-fx/fdn_reverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tolvane-dsp/denormal_guard.h"
#include "tolvane-fx/tests/fx_test_util.h"

namespace tolvane::fx {
namespace {

constexpr double kFs = 48000.0;

ReverbParams wet(float size, float decay, float damping) {
    ReverbParams p;
    p.on = true;
    p.mix = 1.0f;
    p.size = size;
    p.decay_s = decay;
    p.damping = damping;
    return p;
}

TEST(FdnReverb, FeedbackGainFollowsDecayAndSize) {
    FdnReverb r(kFs);
    r.set_params(wet(0.55f, 2.4f, 0.0f));
    EXPECT_NEAR(r.feedback_gain(), 0.8386479f, 1e-6f);
    // 0.1 s is the shortest decay honoured; G is capped at 0.999.
    r.set_params(wet(0.55f, 0.1f, 0.0f));
    const float shortest = r.feedback_gain();
    r.set_params(wet(0.55f, 0.001f, 0.0f));
    EXPECT_NEAR(r.feedback_gain(), shortest, 1e-6f);
    r.set_params(wet(0.0f, 1e9f, 0.0f));
    EXPECT_EQ(r.feedback_gain(), 0.999f);
    EXPECT_EQ(r.ring_frames(), 8192u);
}

// Reverberation time from an impulse response: Schroeder backward energy integral, line fit
// between -5 and -35 dB, extrapolated to 60 dB.
double measured_t60(float size, float decay) {
    dsp::DenormalGuard denormals;
    FdnReverb r(kFs);
    r.reset();
    r.set_params(wet(size, decay, 0.0f));
    const std::size_t n = static_cast<std::size_t>((1.5 * decay + 0.5) * kFs);
    std::vector<double> energy(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Stereo y = r.process({i == 0 ? 1.0f : 0.0f, i == 0 ? 1.0f : 0.0f});
        energy[i] = static_cast<double>(y.l) * y.l + static_cast<double>(y.r) * y.r;
    }
    std::vector<double> edc(n);
    double acc = 0.0;
    for (std::size_t i = n; i-- > 0;) edc[i] = (acc += energy[i]);
    double sx = 0, sy = 0, sxx = 0, sxy = 0, count = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double level = 10.0 * std::log10(edc[i] / edc[0]);
        if (level > -5.0 || level < -35.0) continue;
        const double t = static_cast<double>(i) / kFs;
        sx += t, sy += level, sxx += t * t, sxy += t * level, count += 1;
    }
    const double slope = (count * sxy - sx * sy) / (count * sxx - sx * sx);  // dB per second
    return -60.0 / slope;
}

TEST(FdnReverb, MeasuredDecayTimeMatchesTheSetting) {
    struct Case {
        float size, decay;
    };
    for (const Case c : {Case{0.55f, 2.4f}, Case{0.2f, 0.8f}, Case{1.0f, 5.0f}, Case{0.0f, 0.3f}}) {
        const double t60 = measured_t60(c.size, c.decay);
        RecordProperty("t60_" + std::to_string(c.size) + "_" + std::to_string(c.decay),
                       std::to_string(t60));
        std::printf("reverb size %.2f decay %.2f s: measured T60 %.3f s\n", c.size, c.decay, t60);
        EXPECT_NEAR(t60 / c.decay, 1.0, 0.1)
            << "size " << c.size << " decay " << c.decay << ": " << t60;
    }
}

TEST(FdnReverb, LongestDecayStaysBoundedUnderSustainedNoise) {
    dsp::DenormalGuard denormals;
    FdnReverb r(kFs);
    r.reset();
    r.set_params(wet(1.0f, 20.0f, 0.0f));
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    double last_second_peak = 0.0;
    double window_peak = 0.0;
    for (int s = 0; s < 12; ++s) {
        window_peak = 0.0;
        for (int i = 0; i < 48000; ++i) {
            const Stereo y = r.process({noise(rng), noise(rng)});
            ASSERT_TRUE(std::isfinite(y.l) && std::isfinite(y.r));
            window_peak = std::max<double>(window_peak, std::max(std::fabs(y.l), std::fabs(y.r)));
        }
        if (s == 11) last_second_peak = window_peak;
    }
    // Energy gain of the loop is G^2 per pass; steady state stays a bounded multiple of the input.
    EXPECT_LT(last_second_peak, 200.0);
    // Then the tail decays: 20 s at 60 dB per 20 s is 3 dB per second.
    double prev = last_second_peak;
    for (int s = 0; s < 4; ++s) {
        double p = 0.0;
        for (int i = 0; i < 48000; ++i) {
            const Stereo y = r.process({});
            p = std::max<double>(p, std::max(std::fabs(y.l), std::fabs(y.r)));
        }
        EXPECT_LT(p, prev) << "second " << s;
        prev = p;
    }
}

TEST(FdnReverb, SwitchingOffFadesTheTailOutInAbout30ms) {
    dsp::DenormalGuard denormals;
    FdnReverb r(kFs);
    r.reset();
    ReverbParams p = wet(0.55f, 2.4f, 0.5f);
    r.set_params(p);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    for (int i = 0; i < 24000; ++i) r.process({noise(rng), noise(rng)});
    p.on = false;
    r.set_params(p);
    for (int i = 0; i < 1440; ++i) r.process({});  // 30 ms: one time constant
    EXPECT_NEAR(r.mix(), std::exp(-1.0f), 0.02f);
    // The mix snaps to 0 within half a second; then the stage stops and outputs nothing.
    for (int i = 0; i < 24000 && r.running(); ++i) r.process({});
    EXPECT_FALSE(r.running());
    EXPECT_EQ(r.mix(), 0.0f);
    // Switching on again fades in what the ring still holds (it is not cleared).
    p.on = true;
    r.set_params(p);
    double tail = 0.0;
    for (int i = 0; i < 4800; ++i) {
        const Stereo y = r.process({});
        tail = std::max<double>(tail, std::fabs(y.l));
    }
    EXPECT_GT(tail, 1e-3);
}

}  // namespace
}  // namespace tolvane::fx

namespace tolvane::fx {
namespace {

// The 4-wide process against its scalar twin: bit-identical through size glides, LFO phase
// wraps, mix fades, switching off and a reset.
TEST(FdnReverb, VectorProcessEqualsScalarTwin) {
    FdnReverb v(kFs);
    FdnReverb s(kFs);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    const ReverbParams settings[] = {wet(0.3f, 2.0f, 0.2f), wet(1.0f, 8.0f, 0.8f),
                                     wet(0.0f, 0.1f, 0.0f)};
    for (int round = 0; round < 4; ++round) {
        ReverbParams p = settings[round % 3];
        p.mix = 0.4f + 0.2f * static_cast<float>(round);
        p.on = round != 2;
        v.set_params(p);
        s.set_params(p);
        for (int i = 0; i < 30000; ++i) {
            const Stereo in{noise(rng), i % 7 == 0 ? noise(rng) : 0.0f};
            const Stereo a = v.process(in);
            const Stereo b = s.process_scalar(in);
            ASSERT_EQ(a.l, b.l) << round << " " << i;
            ASSERT_EQ(a.r, b.r) << round << " " << i;
        }
        if (round == 1) {
            v.reset();
            s.reset();
        }
    }
}

}  // namespace
}  // namespace tolvane::fx
