#include "ostrel/engine/voice/stack.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "ostrel/engine/util/xorshift.h"
#include "ostrel/engine/voice/algorithms.h"
#include "ostrel/engine/voice/cook_op.h"
#include "ostrel/engine/voice/operator_math.h"
#include "ostrel/engine/voice/tests/fourier_probe.h"
#include "ostrel/engine/voice/tests/voice_rig.h"

namespace ostrel::engine {
namespace {

using test::Spectrum;
using test::to_db;
using test::VoiceRig;

constexpr double kRate = 48000.0;

TEST(Stack, DefaultIsIdle) {
    auto s = std::make_unique<Stack>();
    EXPECT_EQ(s->state, kVoiceIdle);
    EXPECT_EQ(s->density, 1);
    EXPECT_EQ(s->algorithm, 1);
    EXPECT_EQ(s->tick_fn, kStackTick4[0]);
    EXPECT_EQ(s->ticks_per_sample, 1);
    EXPECT_EQ(s->lane_gain, 1.0f);
    EXPECT_EQ(s->nyquist_gain[5][7], 1.0f);
    EXPECT_EQ(s->lfo2.rate_multiplier, 1.0f);
    EXPECT_TRUE(std::isinf(s->lfo2.elapsed));
    const StereoSample out = s->tick_stereo();
    EXPECT_EQ(out.left, 0.0f);
    EXPECT_EQ(out.right, 0.0f);
}

// A lone carrier at ratio 1/1 on note 69: spectral peak at 440 Hz, harmonics far below.
TEST(Stack, LoneCarrierIsAClean440HzSine) {
    auto rig = std::make_unique<VoiceRig>();
    rig->note_on(VoiceRig::lone_carrier(), 69);
    std::vector<float> l, r;
    rig->render(4800, l, r);  // let the attack settle
    l.clear();
    r.clear();
    rig->render(16384, l, r);
    const Spectrum spectrum(l, kRate);
    double peak_f = 0.0;
    const double peak = spectrum.peak(400.0, 480.0, 0.25, &peak_f);
    EXPECT_NEAR(peak_f, 440.0, 0.25);
    // Amplitude: one of six carriers, centred: 1/sqrt(6) * cos(pi/4).
    EXPECT_NEAR(peak, 1.0 / std::sqrt(6.0) * std::cos(std::numbers::pi / 4.0), 1e-3);
    double worst = -300.0;
    for (int h = 2; h <= 20; ++h)
        worst = std::max(worst, to_db(spectrum.peak(440.0 * h - 3, 440.0 * h + 3, 1.0) / peak));
    std::printf("lone carrier: peak %.3f Hz, worst harmonic %.1f dB\n", peak_f, worst);
    EXPECT_LT(worst, -90.0);
}

// Algorithm 32, density 1, pans centred: six unmodulated sines each weighted 1/sqrt(6) cos(pi/4).
TEST(Stack, Algorithm32SumsSixEqualCarriers) {
    auto rig = std::make_unique<VoiceRig>();
    NoteStartParams p;
    p.algorithm = 32;
    for (int i = 0; i < 6; ++i)
        p.ops[static_cast<std::size_t>(i)].num = i + 1;  // 220 .. 1320 Hz at note 57
    rig->note_on(p, 57);
    std::vector<float> l, r;
    rig->render(4800, l, r);
    l.clear();
    r.clear();
    rig->render(16384, l, r);
    const Spectrum sl(l, kRate), sr(r, kRate);
    const double want = 1.0 / std::sqrt(6.0) * std::cos(std::numbers::pi / 4.0);
    for (int i = 1; i <= 6; ++i) {
        EXPECT_NEAR(sl.amplitude(220.0 * i), want, 2e-3) << "operator " << i;
        EXPECT_NEAR(sr.amplitude(220.0 * i), want, 2e-3) << "operator " << i;
    }
}

// A two-operator pair with a small modulation index: the partials at c + n m follow the Bessel
// functions J_n(beta), beta = 2 pi x modulator amplitude (the modulation input is in cycles).
TEST(Stack, PhaseModulationSidebandsFollowBessel) {
    auto rig = std::make_unique<VoiceRig>();
    NoteStartParams p = VoiceRig::lone_carrier(1);  // algorithm 1: 2 -> 1
    p.ops[0].num = 5;                               // carrier 1100 Hz at note 57
    p.ops[1].level = 70;                            // modulator 220 Hz, amplitude 2^-3.625
    rig->note_on(p, 57);
    std::vector<float> l, r;
    rig->render(4800, l, r);
    l.clear();
    r.clear();
    rig->render(16384, l, r);
    const double beta = 2.0 * std::numbers::pi * rig->stack.eg_level[1][0];
    ASSERT_NEAR(beta, 2.0 * std::numbers::pi * std::exp2(-3.625), 1e-3);
    const Spectrum spectrum(l, kRate);
    const double carrier_amp = rig->stack.eg_level[0][0] * rig->stack.pan_left[0][0];
    for (int n = -3; n <= 3; ++n) {
        const double want = carrier_amp * std::fabs(std::cyl_bessel_j(std::abs(n), beta));
        const double got = spectrum.amplitude(1100.0 + 220.0 * n);
        EXPECT_NEAR(got, want, 0.01 * carrier_amp) << "sideband " << n;
        if (n != 0) {
            const double j0 = std::cyl_bessel_j(0, beta);
            EXPECT_NEAR(got / spectrum.amplitude(1100.0),
                        std::fabs(std::cyl_bessel_j(std::abs(n), beta)) / j0, 0.01)
                << "ratio of sideband " << n << " to the carrier";
        }
    }
}

// Feedback: the averaged output of the "from" operator times its gain is added to the "to"
// operator's modulation input. Checked on one tick from a prepared history.
TEST(Stack, FeedbackFeedsTheTableConnection) {
    for (int alg : {1, 4, 6, 8, 28}) {
        SCOPED_TRACE("algorithm " + std::to_string(alg));
        auto s = std::make_unique<Stack>();
        s->state = kVoiceHeld;
        s->set_algorithm(alg);
        const Algorithm& a = algorithm_record(alg);
        const int c = a.fb_from - 1, d = a.fb_to - 1;
        for (int i = 0; i < 6; ++i) s->eg_level[i][0] = 0.0f;
        s->eg_level[d][0] = 1.0f;
        s->fb_gain[c][0] = 0.5f;
        // Outputs of the source one and two ticks back.
        s->history[15][c][0] = 0.3f;  // 1 tick back (write index 0)
        s->history[14][c][0] = 0.1f;  // 2 ticks back
        float expected_m = (0.1f + 0.3f) * 0.5f * 0.5f;
        // Modulators of d in the previous frame also act; keep them silent.
        for (int p = 0; p < a.pair_count; ++p)
            if (a.pairs[p][1] - 1 == d) {
                ASSERT_EQ(s->history[15][a.pairs[p][0] - 1][0], 0.0f) << "test setup";
            }
        if (c != d) {
            // In a loop through other operators, the source's previous output also reaches its own
            // targets.
            for (int p = 0; p < a.pair_count; ++p)
                if (a.pairs[p][0] - 1 == c && a.pairs[p][1] - 1 == d) expected_m += 0.3f;
        }
        s->tick_stereo();
        const float want = poly_sine(static_cast<std::uint32_t>(phase_mod(expected_m)));
        EXPECT_FLOAT_EQ(s->latch[d][0], want);
        EXPECT_NEAR(want, std::sin(2.0 * std::numbers::pi * expected_m), 1e-6);
        // Other operators got no feedback.
        for (int i = 0; i < 6; ++i)
            if (i != d) {
                EXPECT_EQ(s->latch[i][0], 0.0f);
            }
    }
}

// Note start: seed, lane random values, offsets per distribution, start phases.
TEST(Stack, NoteOnLanes) {
    auto s = std::make_unique<Stack>();
    NoteStartParams p;
    StackParams sp;
    sp.density = 5;
    sp.distrib = StackDistrib::Linear;
    s->note_on(sp, p, 60, 100, 42, kRate);
    EXPECT_EQ(s->state, kVoiceHeld);
    EXPECT_EQ(s->key_held, 1);
    EXPECT_EQ(s->lane_groups, 2) << "density 5 uses the 8-lane variant";
    EXPECT_EQ(s->tick_fn, kStackTick8[0]);
    EXPECT_FLOAT_EQ(s->lane_gain, 1.0f / std::sqrt(5.0f));
    const float linear[8] = {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f, 0, 0, 0};
    const std::uint8_t index[8] = {0, 1, 2, 3, 4, 0, 0, 0};
    Xorshift64 rng(60ull * 0x9E3779B97F4A7C15ull ^ 100ull * 0xBB67AE8584CAA73Bull ^
                   42ull * 0xC2B2AE3D27D4EB4Full);
    for (int j = 0; j < 8; ++j) {
        EXPECT_FLOAT_EQ(s->lane_offset[j], linear[j]) << j;
        EXPECT_EQ(s->lane_index[j], index[j]);
        const std::uint64_t x = rng.next();
        EXPECT_EQ(s->lane_random[j], xorshift_unit(x));
        EXPECT_EQ(s->lfo2.rng[j], x);
        // Stack Phase 0: every lane starts at phase 0.
        for (int i = 0; i < 6; ++i) EXPECT_EQ(s->phase[i][j], 0u);
    }

    sp.distrib = StackDistrib::Geometric;
    s->note_on(sp, p, 60, 100, 42, kRate);
    const float geo[5] = {-1.0f, -std::sqrt(0.5f), 0.0f, std::sqrt(0.5f), 1.0f};
    for (int j = 0; j < 5; ++j) EXPECT_FLOAT_EQ(s->lane_offset[j], geo[j]);

    sp.distrib = StackDistrib::Random;
    sp.phase = 1.0f;
    p.ops[1].num = 2;
    s->note_on(sp, p, 60, 100, 42, kRate);
    Xorshift64 r2 = rng;  // state after step 8
    for (int j = 0; j < 8; ++j) {
        const float want = j < 5 ? 2.0f * r2.next_unit() - 1.0f : 0.0f;
        EXPECT_FLOAT_EQ(s->lane_offset[j], want);
        // Ratio 1 starts at the lane's random fraction of a cycle, ratio 2 at twice that (wrapped).
        const double u = s->lane_random[j];
        EXPECT_NEAR(s->phase[0][j] / 4294967296.0, u, 1e-6);
        EXPECT_NEAR(s->phase[1][j] / 4294967296.0, std::fmod(2.0 * u, 1.0), 1e-6);
    }

    sp.density = 1;
    s->note_on(sp, p, 60, 100, 42, kRate);
    EXPECT_EQ(s->lane_groups, 1);
    EXPECT_EQ(s->tick_fn, kStackTick1[0]) << "density 1 runs the single-lane kernel";
    sp.density = 2;
    s->note_on(sp, p, 60, 100, 42, kRate);
    EXPECT_EQ(s->tick_fn, kStackTick4[0]);
    sp.density = 1;
    s->note_on(sp, p, 60, 100, 42, kRate);
    for (float o : s->lane_offset) EXPECT_EQ(o, 0.0f);

    sp.density = 99;
    p.algorithm = 40;
    s->note_on(sp, p, 60, 100, 0, kRate);
    EXPECT_EQ(s->density, 8);
    EXPECT_EQ(s->algorithm, 32);
    EXPECT_EQ(s->tick_fn, kStackTick8[31]);
}

// Ratio 1/1 at note 69 and a 48 kHz stack rate: base increment 440 / 48000 x 2^32 in every lane;
// Stack Detune spreads the lanes by their offsets.
TEST(Stack, NoteOnIncrements) {
    auto s = std::make_unique<Stack>();
    NoteStartParams p;
    StackParams sp;
    sp.density = 3;
    s->note_on(sp, p, 69, 100, 1, kRate);
    for (int j = 0; j < 8; ++j) EXPECT_NEAR(s->base_inc[0][j], 440.0 / kRate * 4294967296.0, 1.0);
    sp.detune_cents = 100.0f;
    p.master_tune_cents = 1200.0f;
    s->note_on(sp, p, 69, 100, 1, kRate);
    EXPECT_NEAR(s->base_inc[0][0], 880.0 * std::exp2(-1.0 / 12.0) / kRate * 4294967296.0, 2.0);
    EXPECT_NEAR(s->base_inc[0][1], 880.0 / kRate * 4294967296.0, 2.0);
    EXPECT_NEAR(s->base_inc[0][2], 880.0 * std::exp2(1.0 / 12.0) / kRate * 4294967296.0, 2.0);
    EXPECT_EQ(s->inc[0][2], s->base_inc[0][2]);
    // Fixed mode ignores the note.
    p.ops[0].fixed_mode = true;
    p.ops[0].fixed_hz = 1000.0f;
    sp.detune_cents = 0.0f;
    p.master_tune_cents = 0.0f;
    s->note_on(sp, p, 30, 100, 1, kRate);
    const std::uint32_t low = s->base_inc[0][0];
    s->note_on(sp, p, 100, 100, 1, kRate);
    EXPECT_EQ(s->base_inc[0][0], low);
    EXPECT_NEAR(low, 1000.0 / kRate * 4294967296.0, 1.0);
}

// Carriers fade out between 0.45 and 0.49 of the stack rate; modulators keep gain 1.
TEST(Stack, NyquistFadeOfCarriers) {
    auto s = std::make_unique<Stack>();
    s->set_algorithm(1);  // carriers 1 and 3
    struct Case {
        double frac;
        float gain;
    };
    const Case cases[] = {{0.2, 1.0f}, {0.45, 1.0f}, {0.47, 0.5f}, {0.49, 0.0f}, {0.6, 0.0f}};
    for (const Case& c : cases) {
        for (int i = 0; i < 6; ++i)
            s->base_inc[i][0] = static_cast<std::uint32_t>(c.frac * 4294967296.0);
        apply_pitch_mult(*s);
        EXPECT_NEAR(s->nyquist_gain[0][0], c.gain, 1e-4) << c.frac;
        EXPECT_NEAR(s->nyquist_gain[2][0], c.gain, 1e-4) << c.frac;
        EXPECT_EQ(s->nyquist_gain[1][0], 1.0f);
    }
}

TEST(Stack, PanTargets) {
    auto s = std::make_unique<Stack>();
    NoteStartParams p;
    p.algorithm = 5;  // carriers 1, 3, 5
    p.ops[0].pan = -1.0f;
    p.ops[2].pan = 1.0f;
    StackParams sp;
    sp.density = 4;
    s->note_on(sp, p, 60, 100, 1, kRate);
    s->lane_pan[4][1] = 0.5f;
    Stack::OpLanes left, right;
    s->pan_targets(left, right);
    const float e = 0.5f / std::sqrt(3.0f);  // lane gain 1/sqrt(4), three carriers
    EXPECT_NEAR(left[0][0], e, 1e-6);
    EXPECT_NEAR(right[0][0], 0.0f, 1e-6);
    EXPECT_NEAR(left[2][3], 0.0f, 1e-6);
    EXPECT_NEAR(right[2][3], e, 1e-6);
    EXPECT_NEAR(left[4][0], e * std::cos(std::numbers::pi / 4), 1e-6);
    EXPECT_NEAR(left[4][1], e * std::cos(1.5f * std::numbers::pi / 4), 1e-6);
    EXPECT_NEAR(right[4][1], e * std::sin(1.5f * std::numbers::pi / 4), 1e-6);
    for (int j = 0; j < 8; ++j) {
        EXPECT_EQ(left[1][j], 0.0f);  // modulators
        EXPECT_EQ(right[3][j], 0.0f);
    }
    for (int j = 4; j < 8; ++j) EXPECT_EQ(left[0][j], 0.0f) << "silent lane " << j;
}

// Fills every per-lane field of a sounding voice with random values (strong feedback so the
// interpolated feedback engages when oversampling).
void randomise(Stack& s, std::mt19937& rng) {
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::uniform_int_distribution<std::uint32_t> ph;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 8; ++j) {
            s.phase[i][j] = ph(rng);
            s.inc[i][j] = ph(rng) >> 3;
            s.phase_offset[i][j] = ph(rng);
            s.eg_level[i][j] = 1.8f * u(rng);
            s.level_ramp[i][j] = 0.01f * u(rng);
            s.nyquist_gain[i][j] = u(rng) < 0.2f ? u(rng) : 1.0f;
            // Silent lanes have zero pans, as pan_targets gives them.
            s.pan_left[i][j] = j < s.density ? u(rng) : 0.0f;
            s.pan_right[i][j] = j < s.density ? u(rng) : 0.0f;
        }
    s.set_feedback(7.0f);
    const int c = algorithm_record(s.algorithm).fb_from - 1;
    for (int j = 0; j < 8; ++j) s.eg_level[c][j] = 1.7f + 0.1f * u(rng);  // blend above 0
}

// The vector kernels and the scalar twin agree sample for sample on odd lengths, for every
// algorithm, both lane variants and oversampling factors 1, 2 and 4.
TEST(Stack, VectorKernelMatchesScalarTwin) {
    std::mt19937 rng(3);
    for (int alg = 1; alg <= 32; ++alg) {
        for (int density : {1, 3, 7}) {
            for (int factor : {1, 2, 4}) {
                SCOPED_TRACE("algorithm " + std::to_string(alg) + " density " +
                             std::to_string(density) + " factor " + std::to_string(factor));
                auto a = std::make_unique<Stack>();
                a->state = kVoiceHeld;
                a->density = static_cast<std::uint8_t>(density);
                a->set_algorithm(alg);
                randomise(*a, rng);
                if (factor > 1) a->rescale_rate(1, factor);
                auto b = std::make_unique<Stack>(*a);
                for (int n : {37, 101}) {
                    for (int t = 0; t < n; ++t) {
                        const StereoSample x = a->tick_stereo();
                        const StereoSample y = b->tick_stereo_scalar();
                        if (density == 1) {
                            // The single-lane kernel adds the operators' pan products in another
                            // order.
                            ASSERT_NEAR(x.left, y.left, 1e-6f * (1.0f + std::fabs(y.left)))
                                << "tick " << t;
                            ASSERT_NEAR(x.right, y.right, 1e-6f * (1.0f + std::fabs(y.right)))
                                << "tick " << t;
                        } else {
                            ASSERT_EQ(x.left, y.left) << "tick " << t;
                            ASSERT_EQ(x.right, y.right) << "tick " << t;
                        }
                        ASSERT_TRUE(std::isfinite(x.left));
                    }
                    if (density == 1) {
                        // Only lane 0 is computed; operator outputs and phases are exact.
                        for (int f = 0; f < kHistoryFrames; ++f)
                            for (int i = 0; i < 6; ++i)
                                ASSERT_EQ(a->history[f][i][0], b->history[f][i][0]);
                        for (int i = 0; i < 6; ++i) ASSERT_EQ(a->phase[i][0], b->phase[i][0]);
                        continue;
                    }
                    ASSERT_EQ(std::memcmp(a->history, b->history, sizeof a->history), 0);
                    ASSERT_EQ(std::memcmp(a->phase, b->phase, sizeof a->phase), 0);
                    ASSERT_EQ(a->fb_interp, b->fb_interp);
                    if (factor > 1) {
                        EXPECT_EQ(a->fb_interp, 1) << "strong feedback engages interpolation";
                    }
                }
            }
        }
    }
}

// With the modulators' pans at zero, the kernels that leave out their pan products give exactly
// the scalar twin's output; any non-zero modulator pan makes modulator_pans_silent false.
TEST(Stack, CarrierPanKernelsMatchWhileModulatorsAreSilent) {
    std::mt19937 rng(4);
    for (int alg = 1; alg <= 32; ++alg) {
        for (int density : {3, 7}) {
            SCOPED_TRACE("algorithm " + std::to_string(alg) + " density " +
                         std::to_string(density));
            auto a = std::make_unique<Stack>();
            a->state = kVoiceHeld;
            a->density = static_cast<std::uint8_t>(density);
            a->set_algorithm(alg);
            randomise(*a, rng);
            const unsigned carriers = algorithm_record(alg).carrier_mask;
            const int modulator =
                std::countr_one(carriers);  // first operator that is not a carrier
            if (modulator < 6) {
                EXPECT_FALSE(a->modulator_pans_silent());
                for (int i = 0; i < 6; ++i)
                    if (((carriers >> i) & 1u) == 0)
                        for (int j = 0; j < 8; ++j) a->pan_left[i][j] = a->pan_right[i][j] = 0.0f;
                a->pan_right[modulator][density - 1] = 1e-30f;
                EXPECT_FALSE(a->modulator_pans_silent());
                a->pan_right[modulator][density - 1] = 0.0f;
            }
            ASSERT_TRUE(a->modulator_pans_silent());
            const StackTickFn fn = a->carrier_pan_tick_fn();
            if (modulator < 6) {
                EXPECT_NE(fn, a->tick_fn);
            }
            auto b = std::make_unique<Stack>(*a);
            for (int t = 0; t < 37; ++t) {
                const StereoSample x = fn(*a);
                const StereoSample y = b->tick_stereo_scalar();
                ASSERT_EQ(x.left, y.left) << "tick " << t;
                ASSERT_EQ(x.right, y.right) << "tick " << t;
            }
        }
    }
}

// Density 4 and below never reads lanes 4..7.
TEST(Stack, FourLaneVariantIgnoresUpperLanes) {
    std::mt19937 rng(5);
    auto a = std::make_unique<Stack>();
    a->state = kVoiceHeld;
    a->density = 4;
    a->set_algorithm(16);
    randomise(*a, rng);
    auto b = std::make_unique<Stack>(*a);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int i = 0; i < 6; ++i)
        for (int j = 4; j < 8; ++j) {
            b->eg_level[i][j] = nan;
            b->pan_left[i][j] = nan;
            b->fb_gain[i][j] = nan;
            b->latch[i][j] = nan;
        }
    for (int t = 0; t < 50; ++t) {
        const StereoSample x = a->tick_stereo(), y = b->tick_stereo();
        ASSERT_EQ(x.left, y.left);
        ASSERT_EQ(x.right, y.right);
    }
}

// Release: every envelope enters its release; declick fades out in 5 ms; idle lanes stay idle.
TEST(Stack, ReleaseAndDeclick) {
    auto rig = std::make_unique<VoiceRig>();
    NoteStartParams p = VoiceRig::lone_carrier();
    p.ops[0].eg.rates[3] = 40;
    rig->note_on(p, 69);
    std::vector<float> l, r;
    rig->render(2400, l, r);
    rig->stack.eg[1][0].stage = kEgIdle;
    rig->stack.note_off();
    EXPECT_EQ(rig->stack.state, kVoiceReleased);
    EXPECT_EQ(rig->stack.key_held, 0);
    EXPECT_EQ(rig->stack.eg[0][0].stage, kEgRelease);
    EXPECT_EQ(rig->stack.eg[1][0].stage, kEgIdle);
    EXPECT_EQ(rig->stack.pitch_eg[0].stage, 5);
    EXPECT_EQ(rig->stack.mod_env.stage, kModEnvStageRelease);

    rig->stack.start_declick();
    EXPECT_EQ(rig->stack.state, kVoiceDeclicking);
    EXPECT_EQ(rig->stack.eg[0][0].release_override, 1);
    const float start = rig->stack.eg[0][0].level;
    ASSERT_GT(start, 0.0f);
    l.clear();
    r.clear();
    rig->render(96, l, r);  // 2 ms: a linear fade has lost 40 %
    EXPECT_NEAR(rig->stack.eg[0][0].level, 0.6f * start, 1e-4f);
    rig->render(144 + 32, l, r);  // 5 ms, plus one block for float rounding of the block times
    EXPECT_TRUE(rig->stack.envelopes_idle());
    EXPECT_EQ(rig->stack.eg[0][0].level, 0.0f);
    l.clear();
    r.clear();
    rig->render(64, l, r);
    for (std::size_t i = 1; i < l.size(); ++i) EXPECT_EQ(l[i], 0.0f);
}

// The voice ends one block after all its sounding lanes' envelopes went idle; silent lanes do
// not keep it alive.
TEST(Stack, EndOfVoiceTakesTwoIdleBlocks) {
    auto s = std::make_unique<Stack>();
    StackParams sp;
    sp.density = 2;
    s->note_on(sp, NoteStartParams{}, 60, 100, 1, kRate);
    EXPECT_FALSE(s->update_end_of_voice());
    EXPECT_EQ(s->end_pending, 0);
    for (auto& op : s->eg) {
        op[0].stage = kEgIdle;
        op[1].stage = kEgIdle;
    }
    ASSERT_EQ(s->eg[0][5].stage, 1) << "a silent lane, not counted";
    EXPECT_FALSE(s->update_end_of_voice());
    EXPECT_EQ(s->end_pending, 1);
    EXPECT_TRUE(s->sounding());
    EXPECT_TRUE(s->update_end_of_voice());
    EXPECT_EQ(s->state, kVoiceIdle);
    EXPECT_EQ(s->end_pending, 0);
    EXPECT_FALSE(s->update_end_of_voice()) << "an idle voice is not tested";
}

// Changing the oversampling factor keeps the pitch: increments scale, the history is re-timed.
TEST(Stack, RescaleKeepsPitch) {
    auto rig = std::make_unique<VoiceRig>();
    rig->note_on(VoiceRig::lone_carrier(1), 69);
    std::vector<float> l, r;
    rig->render(2400, l, r);
    const std::uint32_t inc1 = rig->stack.base_inc[0][0];
    rig->stack.rescale_rate(1, 4);
    rig->factor = 4;
    EXPECT_EQ(rig->stack.base_inc[0][0], inc1 / 4);
    EXPECT_EQ(rig->stack.ticks_per_sample, 4);
    l.clear();
    r.clear();
    rig->render(8192, l, r);
    const Spectrum spectrum(l, kRate * 4);
    double f = 0.0;
    spectrum.peak(420.0, 460.0, 0.25, &f);
    EXPECT_NEAR(f, 440.0, 0.5);
    // History re-timing, 1 -> 2: the new frame c back reads the old frame c/2 back.
    auto s = std::make_unique<Stack>();
    for (int c = 1; c <= 16; ++c) s->history[(16 - c) & 15][0][0] = static_cast<float>(c);
    s->rescale_rate(1, 2);
    EXPECT_FLOAT_EQ(s->history[15][0][0], 0.5f);  // c = 1: o = 1, w = -0.5 (extrapolated)
    EXPECT_FLOAT_EQ(s->history[14][0][0], 1.0f);  // c = 2
    EXPECT_FLOAT_EQ(s->history[12][0][0], 2.0f);  // c = 4
    EXPECT_FLOAT_EQ(s->history[13][0][0], 1.5f);  // c = 3
    s->rescale_rate(2, 1);
    EXPECT_FLOAT_EQ(s->history[15][0][0], 1.0f);  // old 2 back
}

// Switching the oversampling factor while a modulated, fed-back voice sounds leaves no step in
// the output: the largest sample-to-sample change right after the switch stays within what
// the signal shows anyway at the new rate.
TEST(Stack, RescaleIsContinuous) {
    for (int to : {2, 4}) {
        SCOPED_TRACE("factor " + std::to_string(to));
        auto rig = std::make_unique<VoiceRig>();
        NoteStartParams p = VoiceRig::lone_carrier(1);
        p.ops[1].level = 85;  // 2 -> 1
        p.feedback = 5.0f;    // 6 -> 6, into nothing audible...
        p.ops[5].level = 90;  // ...unless 6 reaches 1: algorithm 2 feeds back on 2 itself
        p.algorithm = 2;
        rig->note_on(p, 57);
        std::vector<float> l, r;
        rig->render(4800, l, r);
        rig->stack.rescale_rate(1, to);
        rig->factor = to;
        std::vector<float> after, ar;
        rig->render(960, after, ar);
        float steady = 0.0f;
        for (std::size_t i = 200; i < after.size(); ++i)
            steady = std::max(steady, std::fabs(after[i] - after[i - 1]));
        // after[0] is still the last frame at the old rate (the output is latched one tick), and
        // after[1] lies one host sample later because the phases had already advanced by a full
        // old-rate increment; from there on the ticks are 1 / factor host samples apart.
        float at_switch = 0.0f;
        for (std::size_t i = 2; i < 40; ++i)
            at_switch = std::max(at_switch, std::fabs(after[i] - after[i - 1]));
        EXPECT_LT(at_switch, 1.5f * steady + 1e-4f);
        ASSERT_GT(steady, 0.0f);
    }
}

NoteStartParams random_patch(std::mt19937& rng) {
    std::uniform_int_distribution<int> level(0, 99), ratio(1, 32), denom(1, 8), cent(-100, 100),
        vs(0, 7), curve(0, 3), note(0, 127), alg(1, 32), shape(0, 5);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    NoteStartParams p;
    p.algorithm = alg(rng);
    p.feedback = 7.0f;
    p.master_tune_cents = (u(rng) - 0.5f) * 200.0f;
    p.lfo2_shape = static_cast<std::uint8_t>(shape(rng));
    for (auto& op : p.ops) {
        op.fixed_mode = u(rng) < 0.2f;
        op.fixed_hz = u(rng) * 30000.0f;
        op.num = ratio(rng);
        op.denom = denom(rng);
        op.fine = cent(rng);
        op.detune = cent(rng);
        op.level = level(rng);
        op.vel_sens = vs(rng);
        for (int i = 0; i < 4; ++i) {
            op.eg.rates[i] = static_cast<std::uint8_t>(level(rng));
            op.eg.levels[i] = static_cast<std::uint8_t>(level(rng));
        }
        op.break_point = note(rng);
        op.left_depth = level(rng);
        op.right_depth = level(rng);
        op.ks_rate = vs(rng);
        op.left_curve = curve(rng);
        op.right_curve = curve(rng);
        op.eg_curve = u(rng) < 0.5f ? EgCurve::Exp : EgCurve::Lin;
        op.pan = u(rng) * 2.0f - 1.0f;
    }
    for (int i = 0; i < 4; ++i) {
        p.pitch_eg.rates[i] = static_cast<std::uint8_t>(level(rng));
        p.pitch_eg.levels[i] = static_cast<std::int8_t>(level(rng) * 2 - 99);
    }
    p.pitch_eg.depth = (u(rng) - 0.5f) * 48.0f;
    return p;
}

// Random patches at feedback 7, any algorithm and density, many notes: every sample finite and
// within the bound set by the amplitude ceiling (2^0.875 per carrier lane, constant power pans).
TEST(Stack, RandomVoicesStayFiniteAndBounded) {
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> note(0, 127), vel(0, 127), dens(1, 8), factor_pick(0, 2);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    auto rig = std::make_unique<VoiceRig>();
    const float bound = std::exp2(0.875f) * std::sqrt(48.0f);
    float worst = 0.0f;
    std::vector<float> l, r;
    for (int n = 0; n < 150; ++n) {
        const int factor = 1 << factor_pick(rng);
        if (factor != rig->factor) {
            rig->stack.rescale_rate(rig->factor, factor);
            rig->factor = factor;
        }
        StackParams sp;
        sp.density = dens(rng);
        sp.detune_cents = u(rng) * 100.0f;
        sp.phase = u(rng);
        sp.distrib = static_cast<StackDistrib>(n % 3);
        rig->note_on(random_patch(rng), note(rng), vel(rng), sp, static_cast<std::uint64_t>(n));
        l.clear();
        r.clear();
        rig->render(600, l, r);
        rig->stack.note_off();
        rig->render(400, l, r);
        if (n % 5 == 0) {
            rig->stack.start_declick();
            rig->render(300, l, r);
        }
        for (std::size_t i = 0; i < l.size(); ++i) {
            ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i]))
                << "note " << n << " sample " << i;
            worst = std::max({worst, std::fabs(l[i]), std::fabs(r[i])});
        }
    }
    std::printf("random voices: largest sample %.3f (bound %.3f)\n", worst, bound);
    EXPECT_LE(worst, bound);
    EXPECT_GT(worst, 0.1f) << "the voices did sound";
}

// Values no snapshot should produce (NaN, infinities, out-of-range numbers) still give a
// finite, bounded voice.
TEST(Stack, HostileValuesStayFinite) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    auto rig = std::make_unique<VoiceRig>();
    for (int n = 0; n < 6; ++n) {
        NoteStartParams p;
        StackParams sp;
        p.algorithm = n * 13 - 20;
        p.feedback = n % 2 ? nan : 1e9f;
        p.master_tune_cents = n == 0 ? nan : (n == 1 ? inf : -1e6f);
        p.pitch_eg.depth = n == 2 ? inf : nan;
        p.pitch_eg.levels[0] = -128;
        p.mod_env.attack_ms = nan;
        p.mod_env.sustain = -inf;
        for (auto& op : p.ops) {
            op.fixed_mode = n % 3 == 0;
            op.fixed_hz = n % 2 ? inf : -5.0f;
            op.denom = 0;
            op.num = 1000;
            op.level = 500;
            op.vel_sens = 99;
            op.pan = nan;
            op.break_point = -40;
            op.left_depth = 1000;
            op.ks_rate = -3;
            op.eg.rates[0] = 255;
        }
        sp.density = n * 7 - 10;
        sp.detune_cents = n % 2 ? nan : inf;
        sp.phase = nan;
        sp.spread = inf;
        rig->note_on(p, n * 60 - 100, 300, sp, static_cast<std::uint64_t>(n));
        std::vector<float> l, r;
        rig->render(500, l, r);
        rig->stack.note_off();
        rig->render(200, l, r);
        for (std::size_t i = 0; i < l.size(); ++i) {
            ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i]))
                << "case " << n << " sample " << i;
            ASSERT_LE(std::fabs(l[i]), 13.0f);
        }
    }
}

// Legato retarget: new pitch, envelopes, phases and LFO 2 continue.
TEST(Stack, RetargetPitchKeepsEnvelopes) {
    auto rig = std::make_unique<VoiceRig>();
    rig->note_on(VoiceRig::lone_carrier(), 60);
    std::vector<float> l, r;
    rig->render(480, l, r);
    const std::uint8_t stage = rig->stack.eg[0][0].stage;
    const float level = rig->stack.eg[0][0].level;
    const std::uint32_t phase = rig->stack.phase[0][0];
    rig->stack.note_off();
    rig->stack.retarget_pitch(StackParams{}, VoiceRig::lone_carrier(), 72, 100, kRate);
    EXPECT_EQ(rig->stack.state, kVoiceHeld);
    EXPECT_EQ(rig->stack.note, 72);
    EXPECT_EQ(rig->stack.eg[0][0].stage, kEgRelease) << "envelope stages are not touched";
    EXPECT_EQ(rig->stack.eg[0][0].level, level);
    EXPECT_EQ(rig->stack.phase[0][0], phase);
    EXPECT_NE(stage, 0);
    EXPECT_NEAR(rig->stack.inc[0][0], 523.2511 / kRate * 4294967296.0, 50.0);
}

}  // namespace
}  // namespace ostrel::engine
