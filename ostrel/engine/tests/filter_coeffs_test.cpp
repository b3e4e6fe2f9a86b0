// Coefficient maths: key tracking, matrix rows, the high-cutoff warp, clamps, the stage gain,
// drive floor, self-oscillation gain and parameter smoothing.

#include "ostrel/engine/filter_coeffs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

namespace ostrel::engine {
namespace {

TEST(FilterCoeffs, CutoffFromKeyTrackingRowsWarpAndClamps) {
    struct Case {
        float cutoff, keytrack, note, row;
        FilterMode mode;
        float fs;
        float want_hz;
    };
    const float f_half =
        16000.0f * std::exp2(0.5f * 0.32192808f);  // halfway up the warp, in octaves
    const Case cases[] = {
        {1000.0f, 1.0f, 12.0f, 0.0f, FilterMode::Lp, 96000.0f, 1000.0f},  // reference note
        {1000.0f, 1.0f, 24.0f, 0.0f, FilterMode::Lp, 96000.0f, 2000.0f},  // an octave up
        {1000.0f, 1.0f, 0.0f, 0.0f, FilterMode::Hp, 96000.0f, 500.0f},
        {1000.0f, 0.5f, 36.0f, 0.0f, FilterMode::Bp, 96000.0f, 2000.0f},   // half tracking
        {1000.0f, 0.0f, 100.0f, 0.0f, FilterMode::Lp, 96000.0f, 1000.0f},  // no tracking
        {1000.0f, 0.0f, 60.0f, -2.0f, FilterMode::Lp, 96000.0f, 250.0f},   // Cutoff row, octaves
        {1000.0f, 0.0f, 60.0f, 20.0f, FilterMode::Hp, 96000.0f,
         20000.0f},  // capped at 20 kHz, no warp
        {20000.0f, 0.0f, 60.0f, 0.0f, FilterMode::Lp, 96000.0f, 0.42f * 96000.0f},
        {20000.0f, 0.0f, 60.0f, 0.0f, FilterMode::Notch, 96000.0f, 0.42f * 96000.0f},
        {20000.0f, 0.0f, 60.0f, 0.0f, FilterMode::Lp, 44100.0f, 0.42f * 44100.0f},
        {20000.0f, 0.0f, 60.0f, 0.0f, FilterMode::Lp, 192000.0f, 0.42f * 192000.0f},
        {f_half, 0.0f, 60.0f, 0.0f, FilterMode::Lp, 96000.0f,
         16000.0f * std::sqrt(0.42f * 96000.0f / 16000.0f)},
        {16000.0f, 0.0f, 60.0f, 0.0f, FilterMode::Lp, 96000.0f,
         16000.0f},                                                     // warp starts above 16 kHz
        {5.0f, 0.0f, 60.0f, 0.0f, FilterMode::Lp, 96000.0f, 16.3516f},  // floor C0
        {1000.0f, 0.0f, 60.0f, 0.0f, FilterMode::Hp, 2000.0f, 900.0f},  // 0.45 fs
        {20000.0f, 0.0f, 60.0f, 0.0f, FilterMode::Hp, 20.0f, 9.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(filter_cutoff_hz(c.cutoff, c.keytrack, c.note, c.row, c.mode, c.fs), c.want_hz,
                    c.want_hz * 2e-5f)
            << c.cutoff << " kt " << c.keytrack << " note " << c.note << " fs " << c.fs;
    }
    // Non-finite inputs land inside the legal range.
    for (float bad : {NAN, INFINITY, -INFINITY}) {
        for (float fs : {bad, 96000.0f}) {
            const float f = filter_cutoff_hz(bad, bad, bad, bad, FilterMode::Lp, fs);
            EXPECT_TRUE(std::isfinite(f));
            EXPECT_GE(f, 5.0f);
        }
    }
}

TEST(FilterCoeffs, StageGainIsTheClampedPrewarpedOnePole) {
    for (float fs : {44100.0f, 96000.0f, 192000.0f}) {
        for (float f = 5.0f; f <= 0.45f * fs; f *= 1.07f) {
            const double t = std::numbers::pi * f / fs;
            const double want = std::tan(t) / (1.0 + std::tan(t));
            EXPECT_NEAR(ladder_stage_gain(f, fs), want, want * 2e-6 + 1e-9) << f << " " << fs;
        }
    }
    EXPECT_NEAR(ladder_stage_gain(0.25f * 48000.0f, 48000.0f), 0.5f, 1e-6f);  // tan(pi/4) = 1
    EXPECT_GE(ladder_stage_gain(0.0f, 96000.0f), 1e-5f);
    EXPECT_LE(ladder_stage_gain(1e9f, 96000.0f), 0.999f);
    EXPECT_GE(ladder_stage_gain(NAN, NAN), 1e-5f);
}

TEST(FilterCoeffs, FeedbackAndDriveFloor) {
    struct Case {
        float resonance, row, drive, drive_row;
        float want_k, want_d;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.05f},
        {1.0f, 0.0f, 1.0f, 0.0f, 4.2f, 0.2f},        // full resonance forces 4x the nominal drive
        {0.8f, 0.0f, 1.0f, 0.0f, 3.36f, 0.05f},      // floor starts at 0.8
        {0.8f, 0.075f, 1.0f, 0.0f, 3.675f, 0.125f},  // halfway: 2.5x; the row counts
        {0.5f, 0.7f, 1.0f, 0.0f, 4.2f, 0.2f},        // resonance + row capped at 1
        {0.5f, -0.9f, 1.0f, 0.0f, 0.0f, 0.05f},
        {1.0f, 0.0f, 10.0f, 0.0f, 4.2f, 0.5f},  // drive above the floor wins
        {0.0f, 0.0f, 32.0f, 1.0f, 0.0f, 3.2f},  // Filter Drive row in octaves, capped at 64
        {0.0f, 0.0f, 64.0f, 3.0f, 0.0f, 3.2f},
        {0.0f, 0.0f, 8.0f, -10.0f, 0.0f, 0.05f},  // at least 1
        {0.0f, 0.0f, 4.0f, -1.0f, 0.0f, 0.1f},
    };
    for (const Case& c : cases) {
        FilterBlockParams p;
        p.resonance = c.resonance;
        p.drive = c.drive;
        FilterVoiceInputs v;
        v.resonance_row = c.row;
        v.drive_row = c.drive_row;
        const LadderCoeffs k = compute_ladder_coeffs(p, v, 96000.0f);
        EXPECT_NEAR(k.k, c.want_k, 1e-5f) << c.resonance << " " << c.row;
        EXPECT_NEAR(k.d, c.want_d, 1e-6f) << c.resonance << " " << c.drive << " " << c.drive_row;
    }
    FilterBlockParams hostile{NAN, NAN, NAN, NAN, FilterMode::Bp, FilterSlope::TwoPole};
    const LadderCoeffs k =
        compute_ladder_coeffs(hostile, FilterVoiceInputs{NAN, NAN, NAN, NAN, NAN}, NAN);
    EXPECT_TRUE(k.g >= 1e-5f && k.g <= 0.999f);
    EXPECT_TRUE(k.k >= 0.0f && k.k <= 4.2f);
    EXPECT_TRUE(k.d >= 1e-4f && k.d <= 3.2f);
    EXPECT_EQ(k.mode, FilterMode::Bp);
    EXPECT_EQ(k.slope, FilterSlope::TwoPole);
}

TEST(FilterCoeffs, SelfOscillationGainFollowsTheCarrierEnvelopeAboveTheThreshold) {
    struct Case {
        float r, e, p, want;
    };
    const Case cases[] = {
        {0.9f, 0.5f, 1.0f, 1.0f},                               // below 0.93: no change
        {0.93f, 0.5f, 1.0f, 1.0f}, {0.94f, 0.5f, 1.0f, 0.75f},  // halfway in
        {0.95f, 0.5f, 1.0f, 0.5f},  // fully: the envelope's ratio to its peak
        {1.0f, 0.0f, 1.0f, 0.0f},  {1.0f, 2.0f, 1.0f, 1.0f},  // ratio capped at 1
        {1.0f, 0.5f, 0.0f, 1.0f},                             // no peak yet
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(self_osc_gain_target(c.r, c.e, c.p), c.want, 1e-6f)
            << c.r << " " << c.e << " " << c.p;
    }

    // Through the per-block setter: the voice keeps its peak; a new note restarts it.
    VoiceFilter vf;
    FilterBlockParams p;
    p.resonance = 0.95f;
    FilterVoiceInputs v;
    const float env[] = {0.2f, 1.0f, 0.8f, 0.25f};
    const float want[] = {1.0f, 1.0f, 0.8f, 0.25f};
    for (int i = 0; i < 4; ++i) {
        v.carrier_env = env[i];
        set_stack_filter_coeffs(vf, p, v, 96000.0f);
        EXPECT_NEAR(vf.gain_target, want[i], 1e-6f) << i;
    }
    EXPECT_EQ(vf.env_peak, 1.0f);
    vf.begin_note();
    v.carrier_env = 0.25f;
    set_stack_filter_coeffs(vf, p, v, 96000.0f);
    EXPECT_EQ(vf.gain_target, 1.0f);
    // The Resonance row counts toward the threshold.
    p.resonance = 0.5f;
    v.resonance_row = 0.5f;
    v.carrier_env = 0.125f;
    set_stack_filter_coeffs(vf, p, v, 96000.0f);
    EXPECT_NEAR(vf.gain_target, 0.5f, 1e-6f);
}

TEST(FilterCoeffs, SmoothingTakesTargetsFirstThenMovesWithA30msTimeConstant) {
    FilterSmoothing s;
    s.update(1000.0f, 2.0f, 0.2f, 32, 48000.0f);
    EXPECT_NEAR(s.cutoff(), 1000.0f, 0.01f);
    EXPECT_NEAR(s.drive(), 2.0f, 1e-5f);
    EXPECT_NEAR(s.resonance, 0.2f, 1e-7f);
    // 45 blocks of 32 samples at 48 kHz are 30 ms: 1 - 1/e of the way, in octaves for cutoff.
    for (int i = 0; i < 45; ++i) s.update(4000.0f, 8.0f, 0.8f, 32, 48000.0f);
    const double moved = 1.0 - std::exp(-1.0);
    EXPECT_NEAR(std::log2(s.cutoff()), std::log2(1000.0) + 2.0 * moved, 1e-3);
    EXPECT_NEAR(std::log2(s.drive()), 1.0 + 2.0 * moved, 1e-3);
    EXPECT_NEAR(s.resonance, 0.2 + 0.6 * moved, 1e-4);
    s.reset();
    s.update(0.0f, 0.0f, 2.0f, 32, 48000.0f);  // floors: cutoff 1 Hz, drive 1e-4, resonance 1
    EXPECT_NEAR(s.cutoff(), 1.0f, 1e-6f);
    EXPECT_NEAR(s.drive(), 1e-4f, 1e-8f);
    EXPECT_EQ(s.resonance, 1.0f);
}

TEST(FilterCoeffs, RandomParametersGiveLegalCoefficients) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int i = 0; i < 20000; ++i) {
        FilterBlockParams p{std::exp2(20.0f * u(rng)),      2.0f * u(rng),
                            std::exp2(8.0f * u(rng)),       u(rng),
                            static_cast<FilterMode>(i % 4), static_cast<FilterSlope>(i % 2)};
        FilterVoiceInputs v{64.0f + 64.0f * u(rng), 10.0f * u(rng), u(rng), 10.0f * u(rng), u(rng)};
        const float fs = 1000.0f + 200000.0f * (u(rng) + 1.0f);
        const LadderCoeffs k = compute_ladder_coeffs(p, v, fs);
        ASSERT_TRUE(k.g >= 1e-5f && k.g <= 0.999f) << i;
        ASSERT_TRUE(k.k >= 0.0f && k.k <= 4.2f) << i;
        ASSERT_TRUE(k.d >= 1e-4f && k.d <= 3.2f) << i;
    }
}

}  // namespace
}  // namespace ostrel::engine
