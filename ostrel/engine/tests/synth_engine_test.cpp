// Whole-engine sound measurements through OstrelEngine's bridge interface: pitch, clicks at
// patch changes, filter switches and Quality changes, note ends, aliasing, filter response and
// finiteness under random events.

#include "ostrel/engine/synth_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "ostrel/engine/shared_params.h"
#include "ostrel/engine/tests/engine_test_support.h"

namespace ostrel::engine {
namespace {

using test::Driver;
using test::Stereo;

// Shorthand for the Quality table index used throughout.
constexpr std::size_t kQualityIndex = idx::kQuality;

// Drops the first `from` samples, for example the note onset.
std::span<const float> tail(const std::vector<float>& x, std::size_t from) {
    return std::span<const float>(x).subspan(from);
}

// ---------------------------------------------------------------------------------------------
// The effects record from the snapshot: every field from its own parameter.

TEST(EngineFxParams, EveryEffectFieldComesFromItsParameter) {
    struct Case {
        std::size_t index;
        float table_value;
    };
    // Each parameter gets a distinct value, so a field read from the wrong parameter fails.
    const Case cases[] = {
        {idx::kDelayOn, 1},           {idx::kDelayTime, 700},      {idx::kDelaySync, 0},
        {idx::kDelayFeedback, 0.6f},  {idx::kDelayMix, 0.35f},     {idx::kDelayPingPong, 1},
        {idx::kReverbOn, 1},          {idx::kReverbSize, 0.3f},    {idx::kReverbDecay, 5.0f},
        {idx::kReverbDamp, 0.7f},     {idx::kReverbMix, 0.45f},    {idx::kMasterVolume, -7.0f},
        {idx::kLimiterOn, 1},         {idx::kHpCutoff, 120.0f},    {idx::kPhaserOn, 1},
        {idx::kPhaserRate, 2.0f},     {idx::kPhaserDepth, 0.8f},   {idx::kPhaserFeedback, -0.4f},
        {idx::kPhaserMix, 0.65f},     {idx::kPhaserSpread, 90.0f}, {idx::kDynOn, 1},
        {idx::kDynThreshold, -20.0f}, {idx::kDynRatio, 6.0f},      {idx::kDynAttack, 3.0f},
        {idx::kDynRelease, 250.0f},   {idx::kDynMakeup, 4.0f},     {idx::kDynDrive, 9.0f},
        {idx::kDynMix, 0.75f},
    };
    SharedParams store;
    for (const Case& c : cases) store.set(c.index, c.table_value);
    EngineParams p;
    p.snapshot_from(store);
    // Colour is written straight into the snapshot rather than through the store.
    p.delay.colour = -0.25f;
    // The second and third arguments become quality_high and tempo_bpm.
    const tolvane::fx::FxParams f = fx_params_from(p, true, 97.0f);
    EXPECT_TRUE(f.delay.on);
    EXPECT_FLOAT_EQ(f.delay.time_ms, 700.0f);
    EXPECT_FALSE(f.delay.sync);
    EXPECT_FLOAT_EQ(f.delay.feedback, 0.6f);
    EXPECT_FLOAT_EQ(f.delay.mix, 0.35f);
    EXPECT_TRUE(f.delay.pingpong);
    EXPECT_FLOAT_EQ(f.delay.colour, -0.25f);
    EXPECT_EQ(f.delay.sync_index, p.delay.sync_index);
    EXPECT_TRUE(f.reverb.on);
    EXPECT_FLOAT_EQ(f.reverb.size, 0.3f);
    EXPECT_FLOAT_EQ(f.reverb.decay_s, 5.0f);
    EXPECT_FLOAT_EQ(f.reverb.damping, 0.7f);
    EXPECT_FLOAT_EQ(f.reverb.mix, 0.45f);
    EXPECT_FLOAT_EQ(f.master_volume_db, -7.0f);
    EXPECT_TRUE(f.limiter_on);
    EXPECT_FLOAT_EQ(f.hp_cutoff_hz, 120.0f);
    EXPECT_TRUE(f.phaser.on);
    EXPECT_FLOAT_EQ(f.phaser.rate_hz, 2.0f);
    EXPECT_FLOAT_EQ(f.phaser.depth, 0.8f);
    EXPECT_FLOAT_EQ(f.phaser.feedback, -0.4f);
    EXPECT_FLOAT_EQ(f.phaser.mix, 0.65f);
    // Spread is degrees divided by 180, so 90 gives 0.5.
    EXPECT_FLOAT_EQ(f.phaser.spread, 0.5f) << "90 degrees is half the stereo offset";
    EXPECT_TRUE(f.dynamics.on);
    EXPECT_FLOAT_EQ(f.dynamics.threshold_db, -20.0f);
    EXPECT_FLOAT_EQ(f.dynamics.ratio, 6.0f);
    EXPECT_FLOAT_EQ(f.dynamics.attack_ms, 3.0f);
    EXPECT_FLOAT_EQ(f.dynamics.release_ms, 250.0f);
    EXPECT_FLOAT_EQ(f.dynamics.makeup_db, 4.0f);
    EXPECT_FLOAT_EQ(f.dynamics.drive_db, 9.0f);
    EXPECT_FLOAT_EQ(f.dynamics.mix, 0.75f);
    EXPECT_TRUE(f.quality_high);
    EXPECT_FLOAT_EQ(f.tempo_bpm, 97.0f);
}

// ---------------------------------------------------------------------------------------------
// Pitch

struct PitchCase {
    float fs;
    bool high;
};

class EnginePitch : public ::testing::TestWithParam<PitchCase> {};

// Renders 2.2 s and skips the first 0.2 s. Zero crossings over the remaining 2 s give the
// frequency, which must be within 0.1 cent of 440 Hz. Oversampling must be 4 with Quality High and
// 1 with Standard.
TEST_P(EnginePitch, SingleCarrierOnNote69Is440HzWithinATenthOfACent) {
    const PitchCase c = GetParam();
    Driver d(c.fs);
    test::single_carrier(d);
    d.set(kQualityIndex, c.high ? 1.0f : 0.0f);
    d.note_on(69);
    const Stereo s = d.render_seconds(2.2);
    const std::size_t skip = static_cast<std::size_t>(0.2 * c.fs);
    const double f = test::zero_crossing_frequency(tail(s.left, skip), c.fs);
    EXPECT_NEAR(test::cents(f, 440.0), 0.0, 0.1) << "measured " << f << " Hz";
    EXPECT_EQ(d.ostrel().core().oversampling(), c.high ? 4 : 1);
    EXPECT_GT(test::peak(s.left), 0.1f);
    std::printf("%.0f Hz %s: %.6f Hz, %+.5f cent\n", c.fs, c.high ? "High" : "Standard", f,
                test::cents(f, 440.0));
}

INSTANTIATE_TEST_SUITE_P(RatesAndQuality, EnginePitch,
                         ::testing::Values(PitchCase{44100.0f, false}, PitchCase{44100.0f, true},
                                           PitchCase{48000.0f, false}, PitchCase{48000.0f, true},
                                           PitchCase{96000.0f, false}, PitchCase{96000.0f, true}));

// ---------------------------------------------------------------------------------------------
// Clicks. Measure: the largest sample-to-sample step around an event must not exceed 1.2 times
// the largest step of the steady signal (a hard cut of a 440 Hz sine at 48 kHz would step by
// about 17 times its steady motion).

constexpr float kClickMargin = 1.2f;

TEST(EngineClicks, PatchChangeWhileNotesSoundFadesOutWithoutAStepThenGoesSilent) {
    // A 64-sample block, and the steady step is taken from the last 100 ms (4800 samples) before
    // the change.
    Driver d(48000.0f, 64);
    test::single_carrier(d);
    d.note_on(69);
    d.note_on(76);
    Stereo s = d.render_seconds(0.3);
    const std::size_t at = s.left.size();
    const float steady = test::max_step(s.left, at - 4800, at);
    ASSERT_GT(steady, 0.01f);

    // The editor loads a patch: all values, then the patch-change call.
    d.set_id("algo", 5);
    d.engine().begin_patch_change();
    // The step is measured from one sample before the change, so the jump across the boundary
    // itself counts.
    d.render_into(s, 4800);
    const float steady_right = test::max_step(s.right, at - 4800, at);
    EXPECT_LE(test::max_step(s.left, at - 1, s.left.size()), kClickMargin * steady);
    EXPECT_LE(test::max_step(s.right, at - 1, s.right.size()), kClickMargin * steady_right);
    std::printf("patch change: largest step %.3f of the steady signal's\n",
                test::max_step(s.left, at - 1, s.left.size()) / steady);
    // 6 ms of fade, then silence: the change reset every voice.
    EXPECT_EQ(test::peak(s.left, at + 288 + 64, s.left.size()), 0.0f);
    EXPECT_EQ(d.ostrel().core().sounding_voices(), 0);
    EXPECT_EQ(d.ostrel().core().params().algorithm, 5);
    EXPECT_EQ(d.ostrel().core().patch_change(), PatchChange::Idle);
}

// With nothing rendered, the next note-on first updates the snapshot and applies the change. The
// note therefore sounds under algorithm 7 at once.
TEST(EngineClicks, PatchChangeWithNothingRenderedAppliesAtOnce) {
    Driver d(48000.0f);
    d.set_id("algo", 7);
    d.engine().begin_patch_change();
    d.note_on(60);  // brings the snapshot up to date: the change is carried out first
    EXPECT_EQ(d.ostrel().core().params().algorithm, 7);
    EXPECT_EQ(d.ostrel().core().sounding_voices(), 1);
}

// A 600 Hz cutoff with the filter off. Enabling the filter raises oversampling to 2, and the
// filtered steady step must drop below 0.8 of the unfiltered one. The step limit uses the larger
// of the two steady steps times 1.2.
TEST(EngineClicks, FilterSwitchBlendsOverEightMillisecondsWithoutAStep) {
    Driver d(48000.0f, 32);
    test::single_carrier(d);
    d.set_id("filter-cutoff", 600.0f);
    d.note_on(69);
    Stereo s = d.render_seconds(0.3);
    const float unfiltered = test::max_step(s.left, s.left.size() - 4800, s.left.size());
    EXPECT_EQ(d.ostrel().core().oversampling(), 1);

    std::size_t at = s.left.size();
    d.set_id("filter-enable", 1);
    d.render_into(s, 9600);
    EXPECT_EQ(d.ostrel().core().oversampling(), 2);
    const float filtered = test::max_step(s.left, s.left.size() - 4800, s.left.size());
    ASSERT_LT(filtered, 0.8f * unfiltered) << "the filter should audibly act at 440 Hz";
    const float limit = kClickMargin * std::max(filtered, unfiltered);
    EXPECT_LE(test::max_step(s.left, at - 1, at + 4800), limit);
    std::printf("filter on: largest step %.3f of the steady signal's\n",
                test::max_step(s.left, at - 1, at + 4800) / std::max(filtered, unfiltered));

    at = s.left.size();
    d.set_id("filter-enable", 0);
    // Ten 32-sample blocks is 6.7 ms, inside the 8 ms blend, so the rate is still doubled.
    d.render_into(s, 32 * 10);  // 6.7 ms: still blending, still at twice the rate
    EXPECT_EQ(d.ostrel().core().oversampling(), 2);
    d.render_into(s, 9600 - 320);
    EXPECT_EQ(d.ostrel().core().oversampling(), 1);
    EXPECT_LE(test::max_step(s.left, at - 1, at + 4800), limit);
    std::printf("filter off: largest step %.3f of the steady signal's\n",
                test::max_step(s.left, at - 1, at + 4800) / std::max(filtered, unfiltered));
    const float after = test::max_step(s.left, s.left.size() - 4800, s.left.size());
    // After the blend, the unfiltered signal returns to within 2% of its original steady step.
    EXPECT_NEAR(after, unfiltered, 0.02f * unfiltered);
}

TEST(EngineClicks, QualityChangesDuringASustainedNoteKeepPitchAndMakeNoStep) {
    // A 128-sample block. The steady step comes from 0.4 to 0.5 s, and each Quality change is
    // checked over the following 50 ms (2400 samples).
    Driver d(48000.0f, 128);
    test::single_carrier(d);
    d.note_on(69);
    Stereo s = d.render_seconds(0.5);
    const float steady = test::max_step(s.left, 24000 - 4800, 24000);
    const std::size_t up = s.left.size();
    d.set(kQualityIndex, 1.0f);
    d.render_into(s, 48000);
    EXPECT_EQ(d.ostrel().core().oversampling(), 4);
    const std::size_t down = s.left.size();
    d.set(kQualityIndex, 0.0f);
    d.render_into(s, 48000);
    EXPECT_EQ(d.ostrel().core().oversampling(), 1);

    EXPECT_LE(test::max_step(s.left, up - 1, up + 2400), kClickMargin * steady);
    EXPECT_LE(test::max_step(s.left, down - 1, down + 2400), kClickMargin * steady);
    std::printf("Quality up / down: largest step %.3f / %.3f of the steady signal's\n",
                test::max_step(s.left, up - 1, up + 2400) / steady,
                test::max_step(s.left, down - 1, down + 2400) / steady);
    // The voice was rescaled, not restarted: the pitch across each change stays 440 Hz.
    for (std::size_t at : {up, down}) {
        // A 400 ms window centred on each change, 200 ms either side.
        const double f = test::zero_crossing_frequency(
            std::span<const float>(s.left).subspan(at - 9600, 19200), 48000.0);
        EXPECT_NEAR(test::cents(f, 440.0), 0.0, 0.5) << "around sample " << at;
    }
}

TEST(EngineRelease, ReleasedNoteFadesIntoSilenceAndTheVoiceEnds) {
    Driver d(48000.0f);
    test::single_carrier(d);
    d.note_on(69);
    Stereo s = d.render_seconds(0.3);
    const float steady = test::max_step(s.left, 9600, 14400);
    const std::size_t off = s.left.size();
    d.note_off(69);
    // Two seconds after the note-off, the voice count must be 0.
    d.render_into(s, 96000);
    EXPECT_EQ(d.ostrel().core().sounding_voices(), 0);
    // No step anywhere in the release, including where the voice ends.
    EXPECT_LE(test::max_step(s.left, off - 1, s.left.size()), kClickMargin * steady);
    std::printf("release: largest step %.3f of the steady signal's\n",
                test::max_step(s.left, off - 1, s.left.size()) / steady);
    // The last 0.5 s are silent.
    EXPECT_LT(test::peak(s.left, s.left.size() - 24000), 1e-6f);
    EXPECT_LT(test::peak(s.right, s.right.size() - 24000), 1e-6f);
}

TEST(EngineAlgorithm, ChangeKeepsHeldVoicesAndDeclicksReleasedOnes) {
    Driver d(48000.0f);
    test::single_carrier(d);
    // Operator 1's R4 set to 20 keeps key 64 sounding released while the algorithm changes.
    d.set_op(0, OpField::EgR4, 20);  // a long release
    d.note_on(60);
    d.note_on(64);
    d.render(4800);
    d.note_off(64);
    d.render(480);
    const Engine& core = d.ostrel().core();
    // Locates the sounding voice on a key, or returns -1.
    auto find = [&](int note) {
        for (int v = 0; v < kVoices; ++v)
            if (core.voice(v).sounding() && core.voice(v).note == note) return v;
        return -1;
    };
    const int held = find(60), released = find(64);
    ASSERT_GE(held, 0);
    ASSERT_GE(released, 0);
    ASSERT_EQ(core.voice(released).state, kVoiceReleased);
    const std::uint64_t serial = core.allocator().serial(held);

    d.set_id("algo", 1);
    d.render(32);
    EXPECT_EQ(core.voice(held).state, kVoiceHeld);
    EXPECT_EQ(core.voice(held).algorithm, 1);
    EXPECT_EQ(core.allocator().serial(held), serial) << "the held voice was not restarted";
    EXPECT_EQ(core.voice(released).state, kVoiceDeclicking);
    // 480 samples is 10 ms, enough to cover the 5 ms declick.
    d.render(480);  // the 5 ms declick ends the released voice
    EXPECT_FALSE(core.voice(released).sounding());
    EXPECT_TRUE(core.voice(held).sounding());
}

// Voice-averaged modulation of Delay Mix moves the delay's mix only while it lasts: when the
// row returns to 0 or the last voice ends, the patch's own mix comes back.
TEST(EngineGlobalModulation, DelayMixFollowsTheRowAndReturnsToThePatchValue) {
    // Matrix slot 0 drives Delay Mix from source 5 at depth 0.5, on top of the patch mix of 0.2.
    // Each phase renders 0.5 s before reading the mix.
    Driver d(48000.0f);
    test::single_carrier(d);
    d.set_id("delay-on", 1);
    d.set_id("delay-mix", 0.2f);
    const std::size_t slot0 = idx::kMatrixFirst;
    d.set(slot0 + static_cast<std::size_t>(MatrixField::On), 1);
    d.set(slot0 + static_cast<std::size_t>(MatrixField::Source), 5);  // "Mod Wheel"
    d.set(slot0 + static_cast<std::size_t>(MatrixField::Dest), MatrixDestRow::delay_mix + 1);
    d.set(idx::kMtx1Depth, 0.5f);
    // Reads the mix the delay is currently using, after modulation.
    const auto mix = [&] { return d.ostrel().core().effects().delay().mix(); };

    d.note_on(60);
    d.render(24000);
    EXPECT_NEAR(mix(), 0.2f, 0.01f);
    // Controller 1 at 127, then at 0.
    d.midi(0xB0, 1, 127);
    d.render(24000);
    const float raised = mix();
    EXPECT_GT(raised, 0.3f);
    d.midi(0xB0, 1, 0);
    d.render(24000);
    EXPECT_NEAR(mix(), 0.2f, 0.01f) << "row back at 0";

    d.midi(0xB0, 1, 127);
    d.render(24000);
    EXPECT_NEAR(mix(), raised, 0.01f);
    d.note_off(60);
    d.render(96000);
    ASSERT_EQ(d.ostrel().core().sounding_voices(), 0);
    EXPECT_NEAR(mix(), 0.2f, 0.01f) << "no voice left to modulate";
}

// ---------------------------------------------------------------------------------------------
// Aliasing: a sawtooth-like carrier (operator 6 with full self-feedback) on a high note. With
// Quality "High" the partials above half the host rate are filtered before decimation instead
// of folding back, so the energy away from the harmonics drops.

double non_harmonic_fraction(const std::vector<float>& x, double fs, double f0) {
    // The last 16384 samples, giving bins of about 2.93 Hz at 48 kHz.
    constexpr std::size_t kN = 16384;
    const std::vector<double> p = probe::power_spectrum(x, x.size() - kN, kN);
    const double bin = fs / kN;
    double total = 0.0, off = 0.0;
    // Starts at bin 2 to leave out DC and the lowest bin.
    for (std::size_t k = 2; k < p.size(); ++k) {
        const double f = static_cast<double>(k) * bin;
        // The nearest harmonic number, never below 1.
        const double m = std::max(1.0, std::round(f / f0));
        total += p[k];
        // Power more than 4 bins (about 11.7 Hz) from the nearest harmonic counts as non-harmonic.
        if (std::fabs(f - m * f0) > 4.0 * bin) off += p[k];
    }
    return off / total;
}

TEST(EngineAliasing, QualityHighHasLessNonHarmonicEnergyOnABrightHighNote) {
    // Algorithm 32 with feedback 7. plain_operator gives operators 1..5 the value 0 and operator 6
    // the value 99, and the four pitch envelope levels are set to 99.
    auto render = [](bool high) {
        Driver d(48000.0f);
        test::matrix_off(d);
        d.set_id("algo", 32);
        d.set_id("feedback", 7);
        d.set_id("master-volume", 0);
        for (int op = 0; op < 5; ++op) test::plain_operator(d, op, 0);
        test::plain_operator(d, 5, 99);
        for (std::size_t i = 0; i < 4; ++i) d.set(idx::kPegL1 + i, 99);
        d.set(kQualityIndex, high ? 1.0f : 0.0f);
        d.note_on(100);
        return d.render_seconds(0.6).left;
    };
    // Key 100 is 440·2^(31/12), about 2637 Hz. Its 10th harmonic, about 26.4 kHz, already lies
    // above 24 kHz.
    const double f0 = 440.0 * std::exp2((100 - 69) / 12.0);
    const double standard = non_harmonic_fraction(render(false), 48000.0, f0);
    const double high = non_harmonic_fraction(render(true), 48000.0, f0);
    const double ratio_db = 10.0 * std::log10(high / standard);
    std::printf(
        "non-harmonic energy: Standard %.2f dB, High %.2f dB of the total (High/Standard %.1f "
        "dB)\n",
        10.0 * std::log10(standard), 10.0 * std::log10(high), ratio_db);
    // High must carry at least 10 dB less non-harmonic energy than Standard.
    EXPECT_LT(ratio_db, -10.0);
}

// ---------------------------------------------------------------------------------------------
// Filter response through the engine: a sine carrier through the 4-pole low-pass at 1 kHz
// follows the ladder's (1 + (f/fc)^2)^-2 magnitude.

TEST(EngineFilter, FourPoleLowPassFallsWhereItShould) {
    // Mode 0 and slope 1 select the 4-pole low-pass at 1 kHz.
    constexpr float kCutoff = 1000.0f;
    for (const int note : {47, 69, 83, 95, 107}) {
        auto level = [&](bool filter) {
            Driver d(48000.0f);
            test::single_carrier(d);
            d.set_id("filter-enable", filter ? 1.0f : 0.0f);
            d.set_id("filter-cutoff", kCutoff);
            d.set_id("filter-mode", 0);
            d.set_id("filter-slope", 1);
            d.note_on(note);
            const Stereo s = d.render_seconds(0.4);
            // RMS from 0.2 s onward, past the onset.
            return probe::rms(std::span<const float>(s.left).subspan(9600));
        };
        const double f = 440.0 * std::exp2((note - 69) / 12.0);
        // For example, key 83 (about 987.8 Hz) expects -40·log10(1 + 0.976), about -11.8 dB, with
        // a tolerance of 1.5 dB.
        const double expected_db = -40.0 * std::log10(1.0 + (f / kCutoff) * (f / kCutoff));
        const double measured_db = probe::db(level(true) / level(false));
        EXPECT_NEAR(measured_db, expected_db, 1.5) << "note " << note << " (" << f << " Hz)";
    }
}

// ---------------------------------------------------------------------------------------------
// Finiteness: random parameter events over every table index (values in and far outside the
// ranges, NaN included) and random notes and controllers, rendered in odd host block sizes.

TEST(EngineFuzz, RandomEventsOverEveryIndexGiveFiniteBoundedOutput) {
    // The bound: with master volume 0 dB and dynamics off, the voices of this run peak near 5;
    // dynamics makeup (+24 dB) and master volume (+6 dB) can raise that by 32 times, to about 160.
    // A runaway filter, feedback or effect path would go far past 256 or to infinity.
    constexpr float kBound = 256.0f;
    // The fixed seed makes every run replay the same events.
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> index(0, static_cast<int>(kTableParamCount) - 1);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (const float fs : {44100.0f, 96000.0f}) {
        // Block size 37 exercises odd splits.
        Driver d(fs, 37);
        float worst = 0.0f;
        for (int block = 0; block < 1500; ++block) {
            // 0 to 5 parameter events per host block.
            const int events = static_cast<int>(unit(rng) * 6.0f);
            for (int e = 0; e < events; ++e) {
                const float r = unit(rng);
                float v;
                // About 2% of values are NaN and 3% fall within ±1e6. The rest lie in 0..260, with
                // a fifth of those shifted down by 100.
                if (r < 0.02f)
                    v = std::numeric_limits<float>::quiet_NaN();
                else if (r < 0.05f)
                    v = (unit(rng) - 0.5f) * 2e6f;
                else
                    v = unit(rng) * 260.0f - 100.0f * (unit(rng) < 0.2f);
                d.set(static_cast<std::size_t>(index(rng)), v);
            }
            const float n = unit(rng);
            const int key = static_cast<int>(unit(rng) * 127.0f);
            // Per block: note-on 15%, note-off 10%, controller 1 and controller 64 2% each,
            // channel pressure and pitch bend 1% each, and patch change 0.2%.
            if (n < 0.15f)
                d.note_on(key, unit(rng));
            else if (n < 0.25f)
                d.note_off(key);
            else if (n < 0.27f)
                d.midi(0xB0, 1, static_cast<std::uint8_t>(unit(rng) * 127.0f));
            else if (n < 0.28f)
                d.midi(0xB0, 64, static_cast<std::uint8_t>(unit(rng) * 127.0f));
            else if (n < 0.29f)
                d.midi(0xD0, static_cast<std::uint8_t>(unit(rng) * 127.0f), 0);
            else if (n < 0.30f)
                d.midi(0xE0, 0, static_cast<std::uint8_t>(unit(rng) * 127.0f));
            else if (n < 0.302f)
                d.engine().begin_patch_change();
            // Renders 1 to 100 samples.
            const Stereo s = d.render(static_cast<std::size_t>(1 + unit(rng) * 100.0f));
            for (std::size_t i = 0; i < s.left.size(); ++i) {
                // Stops at the first non-finite sample and reports its block.
                ASSERT_TRUE(std::isfinite(s.left[i]) && std::isfinite(s.right[i]))
                    << "block " << block;
                worst = std::max({worst, std::fabs(s.left[i]), std::fabs(s.right[i])});
            }
        }
        // The bound applies to the largest magnitude across both channels at each rate.
        EXPECT_LE(worst, kBound) << "at " << fs << " Hz";
        std::printf("fuzz at %.0f Hz: largest sample %.3f\n", fs, worst);
    }
}

}  // namespace
}  // namespace ostrel::engine
