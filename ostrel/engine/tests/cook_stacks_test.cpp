/*
 * Exercises cook_stacks_block through CookRig, which holds twenty voices, their cook states, an
 * allocator, engine parameters and matrix slots. Each block runs in the block processor's order:
 * envelope ticks, an optional apply_pitch_mult, a route list rebuilt from the slots, cooking, then
 * ramp steps per stack sample. A test starts notes with start, runs blocks, then reads increments,
 * envelope levels, ramps, pans, matrix rows and CookSums. block(n, false) cooks without advancing
 * the ramps, so a test can inspect the new ramp record and step it itself with advance_ramps or
 * update_pitch_smoothing.
 */
#include "ostrel/engine/cook_stacks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>

#include "ostrel/engine/voice/algorithms.h"
#include "ostrel/engine/voice/cook_op.h"
#include "ostrel/engine/voice/snapshot_params.h"

namespace ostrel::engine {
namespace {

// Phase increments are 32-bit fractions of a cycle, so freq = inc / 2^32 · stack rate; 440 Hz at
// 48 kHz is an increment of about 39.37 million.
constexpr double kTwo32 = 4294967296.0;

// Source list values of the matrix slots.
constexpr int kSrcLfo2 = 2, kSrcModWheel = 5, kSrcKey = 8, kSrcVoiceSpread = 10;

// Destination list value of a destination row.
constexpr int dest(int row) {
    // Rows count from 0 while destination list values count from 1, so row 0 is list value 1.
    return row + 1;
}

// Twenty voices, their cook states and an allocator, driven the way the block processor does:
// envelope ticks, apply_pitch_mult, cooking, then one ramp step per stack sample.
struct CookRig {
    double host_rate;
    // Oversampling factor; cooking and ramps run at host_rate · factor.
    int factor;
    // Both arrays live on the heap through unique_ptr; voices[v] and states[v] belong to the same
    // voice.
    std::unique_ptr<std::array<Stack, kVoices>> voices =
        std::make_unique<std::array<Stack, kVoices>>();
    std::unique_ptr<std::array<VoiceCookState, kVoices>> states =
        std::make_unique<std::array<VoiceCookState, kVoices>>();
    PolyAlloc alloc;
    EngineParams params;
    // Value-initialised slots; route fills one, and a test may also switch one off or reset it
    // between blocks.
    std::array<MatrixSlot, MatrixConfig::slots> slots{};
    // Mod Wheel value handed to every cook as CookInputs::mod_wheel; tests change it between
    // blocks to move the routed rows.
    float wheel = 0.0f;
    bool refresh_increments =
        true;  // apply_pitch_mult before cooking (the engine leaves it to cooking)

    explicit CookRig(double rate = 48000.0, int oversampling = 1)
        : host_rate(rate), factor(oversampling) {
        // The allocator is cleared over the voice array and the oversampling factor before any
        // note_on.
        alloc.clear(PolyAlloc::Voices(*voices), factor);
        // Every operator gets rates of 99 and a 99, 99, 99, 0 envelope, so after a few blocks the
        // envelopes sit at the L3 sustain. The tests that read amplitudes rely on this.
        for (OperatorParams& op : params.ops) {
            op.eg_rates = {99, 99, 99, 99};
            op.eg_levels = {99, 99, 99, 0};
        }
    }

    // For example, 48000 Hz with factor 2 gives 96000 Hz, the rate at which increments and ramp
    // steps are counted.
    double stack_rate() const { return host_rate * factor; }
    Stack& voice(int i = 0) { return (*voices)[static_cast<std::size_t>(i)]; }
    VoiceCookState& state(int i = 0) { return (*states)[static_cast<std::size_t>(i)]; }
    // Enables the slot with the given source, destination and depth; the three zero arguments are
    // zero for every route made here.
    void route(int slot, int source, int destination, float depth) {
        slots[static_cast<std::size_t>(slot)] =
            make_matrix_slot(true, source, destination, 0, 0, 0, depth);
    }
    // Parameter edits made before start reach note_on through the mode, stack and note-start
    // settings derived from params.
    void start(int note, int velocity = 127) {
        alloc.note_on(PolyAlloc::Voices(*voices), mode_settings(params), stack_params(params),
                      note_start_params(params), note, velocity, stack_rate());
    }

    // One block of n host samples; with `advance` the ramps run through the whole block.
    CookSums block(int n = 32, bool advance = true) {
        // dt is the block's length in seconds: 32 samples at 48 kHz give about 0.000667 s.
        const float dt = static_cast<float>(n / host_rate);
        for (Stack& s : *voices) {
            // Idle voices neither tick envelopes nor get their increments refreshed here.
            if (!s.sounding()) continue;
            s.tick_envelopes(dt);
            if (refresh_increments) apply_pitch_mult(s);
        }
        // Routes are rebuilt from slots on every block, so slot edits made between blocks take
        // effect on the next cook.
        const RouteList routes = RouteList::from_slots(slots);
        // Bit k marks operator k as fixed; operators 1 and 4 fixed give 0b1001, which changes the
        // stack pitch sets below.
        std::uint8_t fixed = 0;
        for (int k = 0; k < kOperators; ++k)
            if (params.ops[static_cast<std::size_t>(k)].fixed_mode)
                fixed |= static_cast<std::uint8_t>(1u << k);
        const StackPitchSets sets = stack_pitch_sets_for_algorithm(params.algorithm, fixed);
        // LFO 1 and aftertouch stay at 0 and tempo at 120 BPM. stack_samples counts oversampled
        // samples: 32 host samples at factor 2 give 64.
        const CookInputs in{.params = params,
                            .routes = routes,
                            .pitch_sets = sets,
                            .lfo1 = 0.0f,
                            .mod_wheel = wheel,
                            .aftertouch = 0.0f,
                            .tempo_bpm = 120.0f,
                            .dt = dt,
                            .stack_samples = n * factor};
        const CookSums sums =
            cook_stacks_block(std::span<Stack, kVoices>(*voices),
                              std::span<VoiceCookState, kVoices>(*states), alloc, in);
        // Every voice, sounding or not, takes one ramp step per stack sample, which is the count
        // the ramp steps are divided over.
        if (advance) {
            for (int v = 0; v < kVoices; ++v)
                for (int t = 0; t < n * factor; ++t) advance_ramps(voice(v), state(v).ramp);
        }
        return sums;
    }
    void blocks(int count) {
        for (int b = 0; b < count; ++b) block();
    }

    // Frequency in Hz of operator op, lane j, from its current increment.
    double freq(int op, int lane = 0) { return voice().inc[op][lane] / kTwo32 * stack_rate(); }
    // The amplitude the sample loop uses for operator op, lane j.
    float amplitude(int op, int lane = 0) {
        return voice().eg_level[op][lane] + voice().level_ramp[op][lane];
    }
};

double cents(double f, double ref) {
    // For example, 880 Hz against 440 Hz gives 1200 cents; one cent is a ratio of 2^(1/1200).
    return 1200.0 * std::log2(f / ref);
}

TEST(CookStacks, CarrierAtNote69Plays440HzAtEveryStackRate) {
    struct Case {
        double host_rate;
        int factor;
    };
    // These cases give stack rates of 48, 96, 192 and 96 kHz; the increment must scale with the
    // stack rate, not the host rate.
    for (const Case c : {Case{48000.0, 1}, Case{48000.0, 2}, Case{48000.0, 4}, Case{96000.0, 1}}) {
        SCOPED_TRACE(c.host_rate * c.factor);
        CookRig rig(c.host_rate, c.factor);
        rig.params.stack_density = 4;
        rig.start(69);
        rig.block();
        // With no stack detune set, all four lanes of operator 1 are expected at 440 Hz within 0.1
        // cent.
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(cents(rig.freq(0, j), 440.0), 0.0, 0.1) << "lane " << j;
        EXPECT_NEAR(cents(rig.freq(1), 440.0), 0.0, 0.1);
    }
}

TEST(CookStacks, MasterTuneAndBendMoveByExactCents) {
    struct Case {
        float master_tune;  // cents
        float bend;         // semitones
        double expected;    // cents from 440 Hz
    };
    // The expected offset is master tune plus 100 cents per bend semitone: 25 - 100 = -75.
    for (const Case c : {Case{0, 0, 0}, Case{50, 0, 50}, Case{-100, 0, -100}, Case{0, 2, 200},
                         Case{25, -1, -75}}) {
        SCOPED_TRACE(c.expected);
        CookRig rig;
        rig.params.master_tune = c.master_tune;
        // Bend is set on the allocator before the note starts, and the new note is expected to
        // take it.
        rig.alloc.set_bend(PolyAlloc::Voices(*rig.voices), c.bend);
        rig.start(69);
        rig.blocks(2);
        EXPECT_NEAR(cents(rig.freq(0), 440.0), c.expected, 0.01);
    }
}

TEST(CookStacks, FixedOperatorIgnoresTheKeyWhileRatioOperatorsFollowIt) {
    for (const int note : {30, 60, 69, 100}) {
        SCOPED_TRACE(note);
        CookRig rig;
        // Operator 1 is fixed at 1000 Hz for every note, while operator 2 at ratio 2 follows the
        // key; note 81, for example, gives 2 · 440 · 2 = 1760 Hz.
        rig.params.ops[0].fixed_mode = true;
        rig.params.ops[0].fixed_frequency = 1000.0f;
        rig.params.ops[1].ratio_numerator = 2;
        rig.start(note);
        rig.block();
        EXPECT_NEAR(cents(rig.freq(0), 1000.0), 0.0, 0.01);
        EXPECT_NEAR(cents(rig.freq(1), 2.0 * 440.0 * std::exp2((note - 69) / 12.0)), 0.0, 0.01);
    }
}

TEST(CookStacks, KeyScalingLevelAndVelocityGiveTheTabledAmplitudes) {
    struct Case {
        const char* what;
        int note, break_point, left_depth, left_curve, right_depth, right_curve;
        int level, velocity, vel_sens;
        bool lin;
        double log2_amp;
    };
    // log2_amp is the log2 of the sustained amplitude, so each whole step halves it; -1.375 is
    // about 0.386 of full level. With eg_linear, level 50 gives (50/99)^2, a log2 of about -1.97.
    const Case cases[] = {
        {"plain level 99", 60, 60, 0, 0, 0, 0, 99, 127, 0, false, 0.0},
        {"+Exp 48 above, E[17]", 108, 60, 0, 0, 99, 3, 50, 127, 0, false, -1.375},
        {"no depth 48 above", 108, 60, 0, 0, 0, 3, 50, 127, 0, false, -6.125},
        {"-Lin left, d = -6", 54, 60, 99, 0, 0, 0, 99, 127, 0, false, -0.875},
        {"d = -5: group 0", 55, 60, 99, 1, 99, 1, 80, 127, 0, false, -2.375},
        {"d = -3: group 0", 57, 60, 99, 1, 99, 1, 80, 127, 0, false, -2.375},
        {"+Lin right, d = -2", 58, 60, 99, 1, 99, 1, 80, 127, 0, false, -1.5},
        {"-Exp left, E[32]", 0, 99, 99, 2, 0, 0, 99, 127, 0, false, -15.875},
        {"L[10]", 60, 60, 0, 0, 0, 0, 10, 127, 0, false, -12.0},
        {"L[19]", 60, 60, 0, 0, 0, 0, 19, 127, 0, false, -10.125},
        {"level 20", 60, 60, 0, 0, 0, 0, 20, 127, 0, false, -9.875},
        {"velocity 127, sens 7", 60, 60, 0, 0, 0, 0, 99, 127, 7, false, 0.875},
        {"velocity 1, sens 7", 60, 60, 0, 0, 0, 0, 99, 1, 7, false, -13.0625},
        {"velocity 64, sens 3", 60, 60, 0, 0, 0, 0, 99, 64, 3, false, -0.75},
        {"Lin level 50", 60, 60, 0, 0, 0, 0, 50, 127, 0, true, 2.0 * std::log2(50.0 / 99.0)},
        {"Lin with -Lin scaling", 54, 60, 99, 0, 0, 0, 99, 127, 0, true, -0.875},
        {"Lin velocity 127, sens 7", 60, 60, 0, 0, 0, 0, 99, 127, 7, true, 0.875},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CookRig rig;
        OperatorParams& op = rig.params.ops[0];
        op.break_point = static_cast<std::uint8_t>(c.break_point);
        op.left_depth = static_cast<std::uint8_t>(c.left_depth);
        op.left_curve = static_cast<std::uint8_t>(c.left_curve);
        op.right_depth = static_cast<std::uint8_t>(c.right_depth);
        op.right_curve = static_cast<std::uint8_t>(c.right_curve);
        op.output_level = static_cast<std::uint8_t>(c.level);
        op.velocity_sensitivity = static_cast<std::uint8_t>(c.vel_sens);
        op.eg_linear = c.lin;
        rig.start(c.note, c.velocity);
        rig.blocks(40);  // well into the sustain at L3 = 99
        // The comparison is in log2 with a tolerance of 1e-4, so the envelope must have fully
        // settled.
        EXPECT_NEAR(std::log2(rig.amplitude(0)), c.log2_amp, 1e-4);
    }
}

TEST(CookStacks, LevelRowScalesTheEnvelopeUpToTheCeiling) {
    struct Case {
        float depth;  // Mod Wheel at 1 to "Op 1 Level"
        int slots;    // identical slots adding up
        float expected;
    };
    // Amplitude = (1 + depth · wheel) · envelope, clipped to 2^0.875 ≈ 1.834. Depth 0.5 gives 1.5;
    // depth 1 would give 2 and three slots of 1 would give 4, and both are clipped.
    for (const Case c : {Case{-1.0f, 1, 0.0f}, Case{-0.5f, 1, 0.5f}, Case{0.5f, 1, 1.5f},
                         Case{1.0f, 1, std::exp2(0.875f)}, Case{1.0f, 3, std::exp2(0.875f)}}) {
        SCOPED_TRACE(c.depth * c.slots);
        CookRig rig;
        rig.wheel = 1.0f;
        // Identical slots add their depths on the same row.
        for (int s = 0; s < c.slots; ++s)
            rig.route(s, kSrcModWheel, dest(MatrixDestRow::op_level(0)), c.depth);
        rig.start(60);
        rig.blocks(40);
        EXPECT_NEAR(rig.amplitude(0), c.expected, 1e-5);
        EXPECT_NEAR(rig.amplitude(1), 1.0f, 1e-5);  // other operators untouched
    }
}

TEST(CookStacks, LevelIsContinuousAcrossBlockBoundariesWhileTheEnvelopeMoves) {
    CookRig rig;
    // Operator 1 gets slower rates so its envelope is still moving during the 60 blocks.
    rig.params.ops[0].eg_rates = {75, 60, 60, 60};
    rig.params.ops[0].eg_levels = {99, 50, 80, 0};
    rig.route(0, kSrcModWheel, dest(MatrixDestRow::op_level(0)), 0.5f);
    rig.start(60);
    rig.block();
    int moved = 0;
    for (int b = 0; b < 60; ++b) {
        const float end_of_block = rig.amplitude(0);
        // The wheel is 1 for blocks 0 to 9, 0 for blocks 10 to 19 and so on, so the row jumps
        // every ten blocks.
        rig.wheel = (b / 10) % 2 == 0 ? 1.0f : 0.0f;
        // This cooks without advancing the ramps: the level the sample loop sees must not jump at
        // the boundary, and only the ramp record changes.
        rig.block(32, false);
        EXPECT_NEAR(rig.amplitude(0), end_of_block, 1e-6f) << "block " << b;
        // e1 is the envelope level reached by this block's tick; the ramp aims at it once the row
        // has scaled it.
        const float e1 = rig.voice().eg_level[0][0];
        for (int t = 0; t < 32; ++t) advance_ramps(rig.voice(), rig.state().ramp);
        // After 32 steps the amplitude lands on the row-scaled envelope, still capped at the
        // ceiling.
        EXPECT_NEAR(rig.amplitude(0), std::min((1.0f + 0.5f * rig.wheel) * e1, std::exp2(0.875f)),
                    1e-5f);
        // A block counts as moved if its level changed by more than 1e-4.
        moved += std::fabs(rig.amplitude(0) - end_of_block) > 1e-4f;
    }
    EXPECT_GT(moved, 30);  // the envelope and the row really moved the level
}

TEST(CookStacks, StackDetuneSpreadsLanesSymmetricallyAndItsRowScalesTheSpread) {
    CookRig rig;
    // Five lanes spread over offsets -1 to +1 of the detune, and the centre lane stays on the
    // note.
    rig.params.stack_density = 5;
    rig.params.stack_detune = 20.0f;
    rig.route(0, kSrcModWheel, dest(MatrixDestRow::stack_detune), 0.5f);
    rig.wheel = 1.0f;
    rig.start(69);
    const double offsets[5] = {-1.0, -0.5, 0.0, 0.5, 1.0};
    auto expect_spread = [&](double detune_cents) {
        for (int j = 0; j < 5; ++j)
            EXPECT_NEAR(cents(rig.freq(0, j), rig.freq(0, 2)), offsets[j] * detune_cents, 0.01)
                << "lane " << j;
        EXPECT_NEAR(cents(rig.freq(0, 2), 440.0), 0.0, 0.01);
    };
    rig.block();
    expect_spread(30.0);  // a new note takes the row at once: 20 cents x (1 + 0.5)
    rig.wheel = 0.0f;
    rig.block();
    expect_spread(25.0);  // then half-way per block toward the new value
    rig.block();
    expect_spread(22.5);
    // Switching the slot off drops the spread straight to the note-start detune of 20, instead of
    // halving again to 21.25.
    rig.slots[0].on = 0;
    rig.block();
    expect_spread(20.0);  // no route: only the note-start detune
}

TEST(CookStacks, StackSpreadPansLanesThroughTheVoiceSpreadSource) {
    CookRig rig;
    // Algorithm 32 gives six carriers, and three lanes share each one; e divides by √3 for the
    // lanes and by √6 for the carriers.
    rig.params.algorithm = 32;
    rig.params.stack_density = 3;
    rig.params.stack_spread = 0.25f;
    // Voice Spread at depth 1 into Op 1 Pan places the lanes at -spread, 0 and +spread, here
    // -0.25, 0 and +0.25.
    rig.route(0, kSrcVoiceSpread, dest(MatrixDestRow::op_pan(0)), 1.0f);
    // The wheel at 1 on Stack Spread doubles the spread to 0.5 from the second block on.
    rig.route(1, kSrcModWheel, dest(MatrixDestRow::stack_spread), 1.0f);
    rig.wheel = 1.0f;
    rig.start(60);
    const float e = 1.0f / std::sqrt(3.0f) / std::sqrt(6.0f);
    // Equal-power pan law: pan -1 gives left 1 · e and right 0, and pan 0 gives 0.7071 · e on each
    // side.
    auto left = [&](float pan) {
        return std::cos((pan + 1.0f) * std::numbers::pi_v<float> / 4.0f) * e;
    };
    auto right = [&](float pan) {
        return std::sin((pan + 1.0f) * std::numbers::pi_v<float> / 4.0f) * e;
    };

    // First block of the note: the spread modulation has not acted yet; pans are written at once.
    rig.block(32, false);
    const Stack& s = rig.voice();
    EXPECT_FALSE(rig.state().ramp.pan_active);
    EXPECT_NEAR(s.pan_left[0][0], left(-0.25f), 1e-6f);
    EXPECT_NEAR(s.pan_right[0][0], right(-0.25f), 1e-6f);
    EXPECT_NEAR(s.pan_left[0][1], left(0.0f), 1e-6f);
    EXPECT_NEAR(s.pan_right[0][2], right(0.25f), 1e-6f);
    EXPECT_NEAR(s.pan_left[0][2], s.pan_right[0][0], 1e-6f);  // mirror images
    EXPECT_NEAR(s.pan_left[1][0], left(0.0f), 1e-6f);         // operator 2 has no pan route

    // Next block: Stack Spread at +1 doubles the spread; a continuing note ramps there in equal
    // steps.
    rig.block(32, false);
    // With 32 stack samples in the block, each step is one 32nd of the distance: after 16 steps
    // the left gain is half way, and after 32 it is on the target.
    const RampRecord& r = rig.state().ramp;
    EXPECT_TRUE(r.pan_active);
    const float start = s.pan_left[0][0];
    EXPECT_NEAR(r.pan_left[0][0], (left(-0.5f) - start) / 32.0f, 1e-7f);
    for (int t = 0; t < 16; ++t) advance_ramps(rig.voice(), r);
    EXPECT_NEAR(s.pan_left[0][0], start + 16.0f * r.pan_left[0][0], 1e-6f);
    for (int t = 0; t < 16; ++t) advance_ramps(rig.voice(), r);
    EXPECT_NEAR(s.pan_left[0][0], left(-0.5f), 1e-6f);
    EXPECT_NEAR(s.pan_right[0][2], right(0.5f), 1e-6f);
    EXPECT_NEAR(s.pan_left[0][1], left(0.0f), 1e-6f);  // the centre lane stays put
}

// An algorithm change on a held note moves the carrier pans even though no pan row moved:
// operator 2, a modulator in algorithm 1, becomes one of six centred carriers in algorithm 32.
TEST(CookStacks, AlgorithmChangeMovesThePans) {
    CookRig rig;
    rig.params.algorithm = 1;
    rig.start(60);
    rig.blocks(2);
    EXPECT_EQ(rig.voice().pan_left[1][0], 0.0f);
    // cos(π/4)/√6 ≈ 0.2887, a centred pan scaled for six carriers.
    const float centred = std::cos(std::numbers::pi_v<float> / 4.0f) / std::sqrt(6.0f);
    rig.params.algorithm = 32;
    // Both the parameter and the held voice switch algorithm before the next blocks.
    rig.voice().set_algorithm(32);
    rig.blocks(2);
    EXPECT_NEAR(rig.voice().pan_left[1][0], centred, 1e-6f);
    EXPECT_NEAR(rig.voice().pan_right[1][0], centred, 1e-6f);
    EXPECT_NEAR(rig.voice().pan_left[0][0], centred, 1e-6f);
}

TEST(CookStacks, Lfo2ToGlobalPitchMovesIncrementsByTheDepthInSemitones) {
    struct Case {
        float depth;
        double semitones;  // depth^3 x 24 at LFO 2 = +1
    };
    for (const Case c :
         {Case{0.5f, 3.0}, Case{-0.5f, -3.0}, Case{0.25f, 0.375}, Case{1.0f, 24.0}}) {
        SCOPED_TRACE(c.depth);
        CookRig rig;
        rig.params.lfo2.shape = 4;  // "Pulse": +1 for the first half cycle
        rig.params.lfo2.rate = 0.1f;
        rig.params.stack_density = 2;
        rig.route(0, kSrcLfo2, dest(MatrixDestRow::global_pitch), c.depth);
        rig.start(69);
        rig.block();
        // Global Pitch moves every operator and lane alike; operators 1 and 4, on lanes 0 and 1,
        // are sampled.
        for (int op : {0, 3})
            for (int j : {0, 1})
                EXPECT_NEAR(cents(rig.freq(op, j), 440.0), 100.0 * c.semitones, 0.01);
    }
}

TEST(CookStacks, PitchRowChangesAreSmoothedByTheSampleLoopUpdates) {
    CookRig rig;
    // Depth 0.5 at wheel 1 gives 3 semitones, which is 300 cents.
    rig.route(0, kSrcModWheel, dest(MatrixDestRow::global_pitch), 0.5f);
    rig.wheel = 1.0f;
    rig.start(69);
    rig.block();
    EXPECT_NEAR(cents(rig.freq(0), 440.0), 300.0, 0.01);
    rig.wheel = 0.0f;
    // The block is cooked without advancing, so the increment still holds the old pitch.
    rig.block(32, false);
    EXPECT_NEAR(cents(rig.freq(0), 440.0), 300.0, 0.01);  // no jump at the block boundary
    double previous = 300.0;
    int updates = 0;
    // Each call moves the pitch one step down and returns true while smoothing is still active;
    // the 200-call cap stops the loop if it never settles.
    while (update_pitch_smoothing(rig.voice(), rig.state()) && updates < 200) {
        const double now = cents(rig.freq(0), 440.0);
        EXPECT_LT(now, previous);
        EXPECT_GT(now, -1.0);
        previous = now;
        ++updates;
    }
    // Smoothing should take more than 3 and fewer than 200 steps, ending within 0.05 cent of the
    // note.
    EXPECT_GT(updates, 3);
    EXPECT_LT(updates, 200);
    EXPECT_NEAR(previous, 0.0, 0.05);
}

// Once the smoothing has settled, the sample-loop updates stop; the next block whose pitch rows
// move must start them again and carry the pitch all the way to the new value.
TEST(CookStacks, SettledPitchSmoothingResumesWhenTheRowsMove) {
    CookRig rig;
    rig.route(0, kSrcModWheel, dest(MatrixDestRow::global_pitch), 0.5f);
    rig.wheel = 0.0f;
    rig.start(69);
    // Wheel 0 gives a zero row, so after the first block there is nothing to smooth and both calls
    // return false.
    rig.block();
    EXPECT_FALSE(update_pitch_smoothing(rig.voice(), rig.state()));
    EXPECT_FALSE(update_pitch_smoothing(rig.voice(), rig.state()));
    rig.wheel = 1.0f;
    rig.block(32, false);
    int updates = 0;
    while (update_pitch_smoothing(rig.voice(), rig.state()) && updates < 200) ++updates;
    EXPECT_GT(updates, 3);
    // The resumed smoothing must reach the full 300 cents, not stop part way.
    EXPECT_NEAR(cents(rig.freq(0), 440.0), 300.0, 0.05);
}

TEST(CookStacks, StackPitchRowReachesTheConnectedNonFixedOperators) {
    struct Case {
        int fixed_op;  // operator index in "Fixed" mode, or -1
        std::array<bool, kOperators> shifted;
    };
    // Algorithm 1: 2 -> 1 and 6 -> 5 -> 4 -> 3; "Op 3 Stack Pitch" reaches operators 3..6. A fixed
    // operator 4 leaves the set and cuts the chain, so 5 and 6 no longer connect to 3.
    for (const Case c : {Case{-1, {false, false, true, true, true, true}},
                         Case{3, {false, false, true, false, false, false}}}) {
        SCOPED_TRACE(c.fixed_op);
        CookRig rig;
        rig.params.algorithm = 1;
        if (c.fixed_op >= 0) {
            rig.params.ops[static_cast<std::size_t>(c.fixed_op)].fixed_mode = true;
            rig.params.ops[static_cast<std::size_t>(c.fixed_op)].fixed_frequency = 440.0f;
        }
        // Depth 0.5 at wheel 1 puts +300 cents on every operator in operator 3's stack pitch set.
        rig.route(0, kSrcModWheel, dest(MatrixDestRow::op_stack_pitch(2)), 0.5f);
        rig.wheel = 1.0f;
        rig.start(69);
        rig.block();
        // Fixed operators are set to 440 Hz, so an unshifted operator reads 0 cents whether it is
        // fixed or not.
        for (int op = 0; op < kOperators; ++op)
            EXPECT_NEAR(cents(rig.freq(op), 440.0),
                        c.shifted[static_cast<std::size_t>(op)] ? 300.0 : 0.0, 0.01)
                << "operator " << op + 1;
    }
}

TEST(CookStacks, RowsFollowEveryChangeOfSourceRouteAndOperatorSetMidNote) {
    CookRig rig;
    rig.params.algorithm = 1;
    rig.route(0, kSrcModWheel, dest(MatrixDestRow::op_level(0)), 0.5f);
    rig.route(1, kSrcModWheel, dest(MatrixDestRow::op_stack_pitch(2)),
              0.5f);  // 3 semitones at full wheel
    rig.start(69);
    rig.blocks(2);
    // rows refers into the voice's cook state, so it shows the rows cooked by each new block.
    const auto& rows = rig.state().rows.row;
    EXPECT_EQ(rows[MatrixDestRow::op_level(0)][0], 0.0f);
    rig.wheel = 1.0f;  // a source moves while the routes stand
    rig.block();
    EXPECT_EQ(rows[MatrixDestRow::op_level(0)][0], 0.5f);
    // The Op 3 Stack Pitch route lands on operator 3's pitch row as 3 semitones; operator 1,
    // outside the set, keeps 0.
    EXPECT_EQ(rows[MatrixDestRow::op_pitch(2)][0], 3.0f);
    EXPECT_EQ(rows[MatrixDestRow::op_pitch(0)][0], 0.0f);
    rig.route(0, kSrcModWheel, dest(MatrixDestRow::op_level(0)), -0.25f);  // a depth changes
    rig.block();
    EXPECT_EQ(rows[MatrixDestRow::op_level(0)][0], -0.25f);
    rig.params.algorithm = 32;  // the operator sets change: operator 3 alone
    rig.block();
    // In algorithm 32 operator 4 leaves the set, so its row drops to 0, and switching back to
    // algorithm 1 restores 3.
    EXPECT_EQ(rows[MatrixDestRow::op_pitch(2)][0], 3.0f);
    EXPECT_EQ(rows[MatrixDestRow::op_pitch(3)][0], 0.0f);
    rig.params.algorithm = 1;
    rig.block();
    EXPECT_EQ(rows[MatrixDestRow::op_pitch(3)][0], 3.0f);
    // A value-initialised slot removes the route, and its row returns to 0.
    rig.slots[0] = MatrixSlot{};  // a route goes away
    rig.block();
    EXPECT_EQ(rows[MatrixDestRow::op_level(0)][0], 0.0f);
    // A further note (same sources, same routes) starts at the shifted pitch at once: its pitch
    // smoothing starts at the rows.
    rig.start(69);
    rig.block();
    // Picks the sounding voice with the highest allocator serial as the voice of the latest note.
    int newest = 0;
    for (int v = 1; v < kVoices; ++v)
        if (rig.voice(v).sounding() && rig.alloc.serial(v) > rig.alloc.serial(newest)) newest = v;
    // Operator 4 of the new note must already be at +300 cents on its first block.
    EXPECT_NEAR(cents(rig.voice(newest).inc[3][0] / kTwo32 * rig.stack_rate(), 440.0), 300.0, 0.01);
}

TEST(CookStacks, IncrementsFollowEveryPitchInputChangedBetweenBlocks) {
    // Cooking skips the increment update while nothing it reads or writes has changed; each
    // case changes one of them behind its back and expects the increments of a fresh update.
    struct Case {
        const char* name;
        void (*change)(Stack&);
    };
    const Case cases[] = {
        {"bend", [](Stack& s) { s.bend_offset = 12.0f; }},
        {"glide", [](Stack& s) { s.glide_offset = -7.0f; }},
        {"base increment", [](Stack& s) { s.base_inc[2][1] /= 2; }},
        {"increment written elsewhere", [](Stack& s) { s.inc[0][0] = 12345u; }},
        {"nyquist gain written elsewhere", [](Stack& s) { s.nyquist_gain[0][2] = 0.5f; }},
        {"algorithm (carriers)", [](Stack& s) { s.set_algorithm(32); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CookRig rig;
        // Only cooking may update the increments here, so a skipped update would leave stale
        // values.
        rig.refresh_increments = false;
        rig.params.stack_density = 3;
        for (OperatorParams& op : rig.params.ops)
            op.ratio_numerator = 8;  // 2093 Hz, far from saturation
        rig.start(60);
        rig.blocks(2);
        // After two blocks, one input is changed behind cooking's back.
        c.change(rig.voice());
        rig.block();
        // A copy of the voice gets a fresh apply_pitch_mult; the cooked increments and Nyquist
        // gains must match it exactly.
        auto fresh = std::make_unique<Stack>(rig.voice());
        apply_pitch_mult(*fresh);
        for (int i = 0; i < kOperators; ++i)
            for (int j = 0; j < 3; ++j) {
                EXPECT_EQ(rig.voice().inc[i][j], fresh->inc[i][j]) << i << "," << j;
                EXPECT_EQ(rig.voice().nyquist_gain[i][j], fresh->nyquist_gain[i][j])
                    << i << "," << j;
            }
    }
}

TEST(CookStacks, CarrierFadesOutNearNyquistAndModulatorsKeepFullGain) {
    struct Case {
        double fraction;  // of the stack rate
        float gain;
    };
    // At a 96 kHz stack rate the gain is 1 up to 0.45 of that rate, 0.5 at 0.47 (45120 Hz), and 0
    // from 0.49 on.
    for (const Case c : {Case{0.40, 1.0f}, Case{0.45, 1.0f}, Case{0.47, 0.5f}, Case{0.49, 0.0f},
                         Case{0.495, 0.0f}}) {
        SCOPED_TRACE(c.fraction);
        CookRig rig(48000.0, 2);
        rig.params.algorithm = 1;  // operator 1 carrier, operator 2 its modulator
        for (int op : {0, 1}) {
            // Both operators are fixed at the same fraction, so the modulator runs as close to
            // Nyquist as the carrier.
            rig.params.ops[static_cast<std::size_t>(op)].fixed_mode = true;
            rig.params.ops[static_cast<std::size_t>(op)].fixed_frequency =
                static_cast<float>(c.fraction * rig.stack_rate());
        }
        // Operators 2 to 6 are at output level 0, so only operator 1 is heard.
        for (int op = 1; op < kOperators; ++op)
            rig.params.ops[static_cast<std::size_t>(op)].output_level = 0;
        rig.start(60);
        rig.blocks(4);
        EXPECT_NEAR(rig.voice().nyquist_gain[0][0], c.gain, 2e-3f);
        // Operator 2, a modulator, keeps gain 1 in every case.
        EXPECT_EQ(rig.voice().nyquist_gain[1][0], 1.0f);
        float peak = 0.0f;
        for (int t = 0; t < 256; ++t)
            peak = std::max(peak, std::fabs(rig.voice().tick_stereo().left));
        // Only the 0.495 case must be silent. The 0.49 case has gain 0 but gets no peak check, and
        // the cases with gain above 0 must peak above 0.1.
        if (c.fraction > 0.49) {
            EXPECT_EQ(peak, 0.0f);
        } else if (c.gain > 0.0f) {
            EXPECT_GT(peak, 0.1f);
        }
    }
}

TEST(CookStacks, SettledPansAndPhasesRampAgainWhenTheirTargetsMove) {
    CookRig rig;
    rig.params.stack_density = 2;
    rig.route(0, kSrcModWheel, dest(MatrixDestRow::op_pan(0)), 0.5f);
    rig.start(60);
    // Three blocks with the wheel at 0 settle the ramps, so the pan and phase ramps go inactive.
    rig.blocks(3);
    const RampRecord& r = rig.state().ramp;
    EXPECT_FALSE(r.pan_active);
    EXPECT_FALSE(r.phase_active);
    const float left_centre = rig.voice().pan_left[0][0];

    rig.wheel = 1.0f;  // the Op 1 Pan row moves to +0.5
    rig.block(32, false);
    EXPECT_TRUE(r.pan_active);
    // Panning right lowers the left gain, so the first step is negative.
    EXPECT_LT(r.pan_left[0][0], 0.0f);
    // The ramp lands within rounding of the target; the residue ramps out over a few blocks.
    for (int b = 0; b < 20 && r.pan_active; ++b) rig.block();
    EXPECT_FALSE(r.pan_active);
    EXPECT_LT(rig.voice().pan_left[0][0], left_centre);
    // Both lanes get the same pan.
    EXPECT_EQ(rig.voice().pan_left[0][1], rig.voice().pan_left[0][0]);

    rig.params.ops[0].phase = 0.25f;  // settled phases move again with the parameter
    rig.block(32, false);
    EXPECT_TRUE(r.phase_active);
    // A rising phase parameter gives positive steps, equal on both lanes.
    EXPECT_GT(r.phase[0][0], 0);
    EXPECT_EQ(r.phase[0][1], r.phase[0][0]);
}

TEST(CookStacks, SilentLanesInsideTheLaneGroupNeverRamp) {
    CookRig rig;
    rig.params.stack_density = 2;  // lanes 2 and 3 run in the kernel's group but are silent
    rig.params.lfo2.shape = 0;     // "Sine", moving every block (the silent lanes' rows move too)
    rig.params.lfo2.rate = 100.0f;
    // The level and phase rows move every block, so their ramps are active.
    rig.route(0, kSrcLfo2, dest(MatrixDestRow::op_level(0)), 0.5f);
    rig.route(1, kSrcLfo2, dest(MatrixDestRow::op_phase(0)), 0.5f);
    rig.start(60);
    rig.blocks(2);
    const RampRecord& r = rig.state().ramp;
    for (int b = 0; b < 4; ++b) {
        rig.block(32, false);
        EXPECT_TRUE(r.level_active);
        EXPECT_NE(r.level[0][0], 0.0f);
        EXPECT_NE(r.phase[0][0], 0);
        // Lanes from 2 up to kLaneGroup run in the kernel's group but sound nothing, so their
        // level, pan and phase steps must stay 0.
        for (int j = 2; j < kLaneGroup; ++j) {
            EXPECT_EQ(r.level[0][j], 0.0f) << j;
            EXPECT_EQ(r.pan_left[0][j], 0.0f) << j;
            EXPECT_EQ(r.phase[0][j], 0) << j;
        }
        for (int t = 0; t < 32; ++t) advance_ramps(rig.voice(), r);
    }
}

TEST(CookStacks, VoiceReusedAtALowerDensityGetsItsValuesAndRampsOnlyItsLanes) {
    CookRig rig;
    rig.params.stack_density = 8;
    rig.params.lfo2.rate = 100.0f;  // "Sine", moving every block
    rig.route(0, kSrcLfo2, dest(MatrixDestRow::op_level(0)), 0.5f);
    rig.route(1, kSrcLfo2, dest(MatrixDestRow::op_phase(0)), 0.5f);
    // One note per voice, on keys 40 and up at density 8, so every voice has used eight lanes.
    for (int k = 0; k < kVoices; ++k) rig.start(40 + k);
    rig.blocks(3);
    for (int k = 0; k < kVoices; ++k)
        rig.alloc.note_off(PolyAlloc::Voices(*rig.voices), mode_settings(rig.params),
                           stack_params(rig.params), note_start_params(rig.params), 40 + k,
                           rig.stack_rate());
    // 400 blocks of release, each followed by update_end_of_voice, until every voice is idle; the
    // loop below checks this.
    for (int b = 0; b < 400; ++b) {
        rig.block();
        for (int k = 0; k < kVoices; ++k) rig.voice(k).update_end_of_voice();
    }
    for (int k = 0; k < kVoices; ++k) ASSERT_FALSE(rig.voice(k).sounding()) << k;

    // Every voice played 8 lanes; the next note sounds one.
    rig.params.stack_density = 1;
    rig.start(69);
    // Finds the voice holding the new note by its allocator serial.
    int v = 0;
    for (int k = 1; k < kVoices; ++k)
        if (rig.alloc.serial(k) > rig.alloc.serial(v)) v = k;
    for (int b = 0; b < 6; ++b) {
        rig.block(32, false);
        const RampRecord& r = rig.state(v).ramp;
        const Stack& s = rig.voice(v);
        for (int i = 0; i < kOperators; ++i)
            for (int j = 1; j < kLanes; ++j) {
                EXPECT_EQ(r.level[i][j], 0.0f) << i << "," << j;
                EXPECT_EQ(r.phase[i][j], 0) << i << "," << j;
                EXPECT_EQ(r.pan_left[i][j], 0.0f) << i << "," << j;
                EXPECT_EQ(s.pan_left[i][j], 0.0f) << i << "," << j;
            }
        EXPECT_NEAR(cents(s.inc[0][0] / kTwo32 * rig.stack_rate(), 440.0), 0.0, 0.01);
        // Through the block the amplitude reaches the row-scaled envelope.
        for (int t = 0; t < 32; ++t) advance_ramps(rig.voice(v), r);
        const float row = rig.state(v).rows.row[MatrixDestRow::op_level(0)][0];
        // The clamp bound 1.834 ≈ 2^0.875 is the level ceiling.
        EXPECT_NEAR(s.eg_level[0][0] + s.level_ramp[0][0],
                    std::clamp((1.0f + row) * s.eg[0][0].level, 0.0f, 1.834f), 1e-5f);
    }
}

TEST(CookStacks, NewNoteWritesPhaseOffsetsAtOnceAndContinuingNotesRamp) {
    CookRig rig;
    rig.params.stack_density = 2;
    rig.params.ops[0].phase = 0.25f;
    rig.start(60);
    rig.block(32, false);
    // Phase 0.25 is 0x40000000, a quarter of 2^32, and it is written straight into both lanes.
    EXPECT_EQ(rig.voice().phase_offset[0][0], 0x40000000u);
    EXPECT_EQ(rig.voice().phase_offset[0][1], 0x40000000u);
    EXPECT_FALSE(rig.state().ramp.phase_active);

    // The parameter moves: the smoothed phase follows by 1 - e^(-dt / 20 ms) of the way per block,
    // and the offset ramps there in equal integer steps.
    rig.params.ops[0].phase = 0.5f;
    const std::uint32_t before = rig.voice().phase_offset[0][0];
    rig.block(32, false);
    const RampRecord& r = rig.state().ramp;
    ASSERT_TRUE(r.phase_active);
    ASSERT_TRUE(r.ramping);
    // The per-block smoothing factor s = 1 - e^(-(32/48000)/0.02) ≈ 0.0328, so the target is 0.25
    // + 0.25 · 0.0328 ≈ 0.2582 of a cycle.
    const double s = 1.0 - std::exp(-(32.0 / 48000.0) / 0.02);
    const double target = (0.25 + 0.25 * s) * kTwo32;
    // The integer step must be within 16 of an exact 32nd of the distance; after 32 steps the
    // offset must be within 512 units of the target.
    EXPECT_NEAR(static_cast<double>(r.phase[0][0]), (target - before) / 32.0, 16.0);
    EXPECT_EQ(r.phase[0][1], r.phase[0][0]);
    EXPECT_EQ(rig.voice().phase_offset[0][0], before);  // nothing written at once
    for (int t = 0; t < 32; ++t) advance_ramps(rig.voice(), r);
    EXPECT_NEAR(static_cast<double>(rig.voice().phase_offset[0][0]), target, 512.0);
}

TEST(CookStacks, PhaseMovesTheShortWayRoundTheCycle) {
    CookRig rig;
    // From 0.95 to 0.05 is +0.1 forward through 1.0 or -0.9 backward; the forward way is expected.
    rig.params.ops[0].phase = 0.95f;
    rig.start(60);
    rig.block();
    rig.params.ops[0].phase = 0.05f;
    for (int b = 0; b < 4; ++b) {
        rig.block(32, false);
        EXPECT_GT(rig.state().ramp.phase[0][0], 0);  // forward through 1.0, not back through 0.5
        for (int t = 0; t < 32; ++t) advance_ramps(rig.voice(), rig.state().ramp);
    }
    // After 400 more blocks the smoothed phase settles within 1e-4 of 0.05.
    for (int b = 0; b < 400; ++b) rig.block();
    EXPECT_NEAR(rig.voice().phase_offset[0][0] / kTwo32, 0.05, 1e-4);
}

TEST(CookStacks, FeedbackGainFollowsParameterAndRowOnTheSourceOperator) {
    struct Case {
        int algorithm;
        float feedback;
        float row_depth;  // Mod Wheel at 1 to "Feedback" adds 7 x depth
        float gain;
    };
    // Total feedback is the parameter plus 7 · depth: 0 + 1 gives 1/128, like parameter 1; 7 + 7
    // gives 0.5, like parameter 7; 3 - 7 gives 0.
    const Case cases[] = {{1, 0.5f, 0.0f, 1.0f / 256.0f}, {1, 1.0f, 0.0f, 1.0f / 128.0f},
                          {4, 7.0f, 0.0f, 0.5f},          {1, 0.0f, 1.0f / 7.0f, 1.0f / 128.0f},
                          {1, 7.0f, 1.0f, 0.5f},          {1, 3.0f, -1.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.feedback + 7.0f * c.row_depth);
        CookRig rig;
        rig.params.algorithm = static_cast<std::uint8_t>(c.algorithm);
        rig.params.feedback = c.feedback;
        rig.params.stack_density = 2;
        rig.route(0, kSrcModWheel, dest(MatrixDestRow::feedback), c.row_depth);
        rig.wheel = 1.0f;
        rig.start(60);
        rig.block();
        // fb_from numbers operators from 1; only that operator, on both lanes, may carry a
        // feedback gain.
        const int from = algorithm_record(c.algorithm).fb_from - 1;
        for (int op = 0; op < kOperators; ++op)
            for (int j : {0, 1})
                EXPECT_NEAR(rig.voice().fb_gain[op][j], op == from ? c.gain : 0.0f, 1e-6f)
                    << "operator " << op + 1;
    }
}

TEST(CookStacks, EnvelopeRateRowsScaleRatesOnceAtNoteStart) {
    struct Case {
        float global, op1;  // depths (x 4 octaves) with the wheel at 1
        float op1_factor, op2_factor;
    };
    // Operator 1's factor is 2^(4 · (global + op1)), clamped to ±4 octaves: 4 · 0.75 = 3 octaves
    // gives 8, 8 octaves clamp to 16, and -6 octaves clamp to 1/16. Operator 2 takes only the
    // global part.
    for (const Case c : {Case{0.5f, 0.25f, 8.0f, 4.0f}, Case{1.0f, 1.0f, 16.0f, 16.0f},
                         Case{-1.0f, -0.5f, 1.0f / 16.0f, 1.0f / 16.0f}}) {
        SCOPED_TRACE(c.op1_factor);
        CookRig plain, rig;
        for (CookRig* r : {&plain, &rig}) {
            r->params.mod_env_decay = 100.0f;
            r->params.ops[0].eg_rates = r->params.ops[1].eg_rates = {50, 50, 50, 50};
            r->wheel = 1.0f;
        }
        rig.route(0, kSrcModWheel, dest(MatrixDestRow::global_eg_rate), c.global);
        rig.route(1, kSrcModWheel, dest(MatrixDestRow::op_eg_rate(0)), c.op1);
        // The pitch EG rate adds 4 · 0.25 = 1 octave to the global 4 · global, and the mod
        // envelope rate subtracts 1; global 0.5 gives factors of 8 and 2.
        rig.route(2, kSrcModWheel, dest(MatrixDestRow::pitch_eg_rate), 0.25f);
        rig.route(3, kSrcModWheel, dest(MatrixDestRow::mod_env_rate), -0.25f);
        // The ratios must be the same on all three blocks, so the rows act only once, at note
        // start.
        for (int b = 0; b < 3; ++b) {  // later blocks must not scale again
            for (CookRig* r : {&plain, &rig}) {
                if (b == 0) r->start(60);
                r->block();
            }
            EXPECT_FLOAT_EQ(rig.voice().eg[0][0].lin_rate[1] / plain.voice().eg[0][0].lin_rate[1],
                            c.op1_factor);
            EXPECT_FLOAT_EQ(rig.voice().eg[0][0].log_rate[2] / plain.voice().eg[0][0].log_rate[2],
                            c.op1_factor);
            EXPECT_FLOAT_EQ(rig.voice().eg[1][0].lin_rate[3] / plain.voice().eg[1][0].lin_rate[3],
                            c.op2_factor);
            const float peg = std::exp2(std::clamp(4.0f * c.global + 1.0f, -4.0f, 4.0f));
            EXPECT_FLOAT_EQ(rig.voice().pitch_eg[0].rates[1] / plain.voice().pitch_eg[0].rates[1],
                            peg);
            const float menv = std::exp2(std::clamp(4.0f * c.global - 1.0f, -4.0f, 4.0f));
            EXPECT_FLOAT_EQ(rig.voice().mod_env.decay / plain.voice().mod_env.decay,
                            menv);  // "Lin": a rate
        }
    }
}

TEST(CookStacks, Lfo2RateAndPhaseRowsActOnTheVoiceLfo) {
    CookRig plain, rig;
    for (CookRig* r : {&plain, &rig}) {
        r->params.lfo2.rate = 2.0f;
        r->params.stack_density = 2;
        r->wheel = 1.0f;
    }
    rig.route(0, kSrcModWheel, dest(MatrixDestRow::lfo2_rate), 0.25f);   // +1 octave
    rig.route(1, kSrcModWheel, dest(MatrixDestRow::lfo2_phase), 0.25f);  // a quarter cycle
    for (CookRig* r : {&plain, &rig}) {
        r->start(60);
        r->block();
    }
    EXPECT_FLOAT_EQ(rig.voice().lfo2.rate_multiplier, 2.0f);
    EXPECT_FLOAT_EQ(plain.voice().lfo2.rate_multiplier, 1.0f);
    for (int j : {0, 1})
        EXPECT_EQ(rig.voice().lfo2.phase[j] - plain.voice().lfo2.phase[j], 0x40000000u);
    // Next block: the doubled rate advances twice as far; the unchanged row shifts nothing more.
    const std::uint32_t p0 = rig.voice().lfo2.phase[0], q0 = plain.voice().lfo2.phase[0];
    rig.block();
    plain.block();
    // A tolerance of 2 units allows for rounding in the doubled advance.
    EXPECT_NEAR(static_cast<double>(rig.voice().lfo2.phase[0] - p0),
                2.0 * (plain.voice().lfo2.phase[0] - q0), 2.0);
}

TEST(CookStacks, GlobalRowSumsCountOnlySoundingVoices) {
    CookRig rig;
    // The Mod Wheel drives Delay Mix and LFO 1 Rate, and Key drives Reverb Mix; CookSums adds each
    // voice's contribution.
    rig.route(0, kSrcModWheel, dest(MatrixDestRow::delay_mix), 0.5f);
    rig.route(1, kSrcKey, dest(MatrixDestRow::reverb_mix), 0.5f);
    rig.route(2, kSrcModWheel, dest(MatrixDestRow::lfo1_rate), 0.25f);
    rig.wheel = 1.0f;
    // Two notes at the key extremes; the Key contributions of notes 0 and 127 are expected to sum
    // to 0.5.
    rig.start(0);
    rig.start(127);
    rig.state(7).ramp.ramping = true;  // stale record of an idle voice
    const CookSums sums = rig.block();
    // Only the two sounding voices count: 0.5 + 0.5 = 1 for Delay Mix.
    EXPECT_EQ(sums.voices, 2);
    EXPECT_FLOAT_EQ(sums.delay_mix, 1.0f);
    EXPECT_FLOAT_EQ(sums.reverb_mix, 0.5f);
    EXPECT_FLOAT_EQ(sums.lfo1_rate, 2.0f);
    // Cooking clears the idle voice's stale ramping flag.
    EXPECT_FALSE(rig.state(7).ramp.ramping);
}

TEST(CookStacks, NanDepthRoutesLeaveEveryCookedValueFinite) {
    CookRig rig;
    rig.params.stack_density = 6;
    rig.params.stack_detune = 10.0f;
    const int rows[] = {MatrixDestRow::op_pitch(0),   MatrixDestRow::op_level(0),
                        MatrixDestRow::op_pan(0),     MatrixDestRow::global_pitch,
                        MatrixDestRow::lfo1_rate,     MatrixDestRow::lfo2_rate,
                        MatrixDestRow::lfo2_phase,    MatrixDestRow::stack_detune,
                        MatrixDestRow::stack_spread,  MatrixDestRow::delay_mix,
                        MatrixDestRow::feedback,      MatrixDestRow::op_stack_pitch(1),
                        MatrixDestRow::op_phase(0),   MatrixDestRow::global_eg_rate,
                        MatrixDestRow::pitch_eg_rate, MatrixDestRow::mod_env_rate};
    // Each of the 16 slots routes the wheel to one of the rows above with a NaN depth.
    for (int s = 0; s < 16; ++s) rig.route(s, kSrcModWheel, dest(rows[s]), std::nanf(""));
    rig.wheel = 1.0f;
    rig.start(60);
    for (int b = 0; b < 8; ++b) {
        const CookSums sums = rig.block(32, false);
        EXPECT_TRUE(std::isfinite(sums.lfo1_rate) && std::isfinite(sums.delay_mix) &&
                    std::isfinite(sums.reverb_mix));
        EXPECT_TRUE(std::isfinite(rig.voice().lfo2.rate_multiplier));
        // Per sample: pitch smoothing, then one stereo output, then the ramp step.
        for (int t = 0; t < 32; ++t) {
            update_pitch_smoothing(rig.voice(), rig.state());
            const StereoSample o = rig.voice().tick_stereo();
            advance_ramps(rig.voice(), rig.state().ramp);
            ASSERT_TRUE(std::isfinite(o.left) && std::isfinite(o.right))
                << "block " << b << " sample " << t;
        }
        // After each block, every cooked value per operator and per lane must be finite.
        for (int i = 0; i < kOperators; ++i)
            for (int j = 0; j < kLanes; ++j) {
                const Stack& v = rig.voice();
                ASSERT_TRUE(std::isfinite(v.level_ramp[i][j]) && std::isfinite(v.pan_left[i][j]) &&
                            std::isfinite(v.pan_right[i][j]) && std::isfinite(v.fb_gain[i][j]) &&
                            std::isfinite(v.nyquist_gain[i][j]) && std::isfinite(v.lane_detune[j]));
            }
    }
}

}  // namespace
}  // namespace ostrel::engine
