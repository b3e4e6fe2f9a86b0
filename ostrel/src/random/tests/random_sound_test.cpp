/*
 * Checks the randomiser at four levels: the seed's flavour and the patch's name and comment, the
 * safe() pass that makes a drawn patch audible and bounded, single Sound operations such as space,
 * route, vibrato and keep_carrier_in_band, and whole patches over the first 3,000 presses. Every
 * test starts from the parameter table's defaults, and every Rng comes from a Seed or a fixed
 * number, so each case is the same on every run. The press sequence starts from word 0, and each
 * draw hands on the word for the next draw.
 */
#include "ostrel/src/random/random_sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "ostrel/engine/matrix/coherence.h"
#include "ostrel/src/random/recipes.h"
#include "quillet-model/random_name.h"
#include "quillet/random_preset.h"

namespace ostrel::randomiser {
namespace {

namespace idx = engine::idx;
using engine::MatrixField;
using quillet::Rng;
using quillet::Seed;

// Each parameter's table default in table order; tests pass it to random_sound as both of its
// vectors.
std::vector<float> defaults() {
    std::vector<float> v(kParamCount);
    for (std::size_t i = 0; i < kParamCount; ++i) v[i] = PARAMS[i].default_value;
    return v;
}

// Values is a fixed array rather than a vector; std::copy fills it from index 0 in table order,
// and any entry past the vector's length keeps the zero of the value-initialisation.
Values to_values(const std::vector<float>& v) {
    Values out{};
    std::copy(v.begin(), v.end(), out.begin());
    return out;
}

// The seeds of the first presses of a new editor state.
std::vector<Seed> press_seeds(int n) {
    // Each draw returns a seed and the word for the next draw, so starting from 0 yields the same
    // presses, in the same order, every run.
    std::vector<Seed> seeds;
    uint64_t word = 0;
    for (int i = 0; i < n; ++i) {
        const quillet::SeedDraw d = quillet::draw_seed(word);
        word = d.next_word;
        seeds.push_back(d.seed);
    }
    return seeds;
}

TEST(RandomSound, FirstPressOfANewEditorIsAnOrgan) {
    EXPECT_EQ(flavour_of(Seed{0xCC9FD}), Flavour::Organ);
    Rng rng = Seed{0xCC9FD}.rng();
    const auto d = defaults();
    const quillet::RandomSound s = random_sound(rng, d, d);
    // The flavour name random_sound reports must match the enum that flavour_of gave for the same
    // seed.
    EXPECT_EQ(s.flavour, "Organ");
    EXPECT_TRUE(s.comment.starts_with("Random Organ")) << s.comment;
    EXPECT_EQ(s.values.size(), kParamCount);
    // The name is an adjective and a noun of the word lists.
    const std::size_t blank = s.name.find(' ');
    // ASSERT stops the test here, since without a blank the substr calls below would not split a
    // name.
    ASSERT_NE(blank, std::string::npos);
    const std::string adjective = s.name.substr(0, blank), noun = s.name.substr(blank + 1);
    EXPECT_NE(
        std::find(quillet::kNameAdjectives.begin(), quillet::kNameAdjectives.end(), adjective),
        quillet::kNameAdjectives.end());
    EXPECT_NE(std::find(quillet::kNameNouns.begin(), quillet::kNameNouns.end(), noun),
              quillet::kNameNouns.end());
}

TEST(RandomSound, FlavoursArePickedEvenlyAndAgreeWithTheRandomiser) {
    int counts[kFlavourCount] = {};
    const auto d = defaults();
    for (uint32_t v = 0; v < 24000; ++v) {
        // Multiplying by 1399 and masking with Seed::kMask spreads the 24,000 test seeds over the
        // seed space rather than taking 24,000 neighbours.
        const Seed seed{v * 1399u & Seed::kMask};
        ++counts[static_cast<int>(flavour_of(seed))];
        // Only every 200th seed, 120 in all, builds a whole patch, to keep the test short.
        if (v % 200 == 0) {
            Rng rng = seed.rng();
            EXPECT_EQ(random_sound(rng, d, d).flavour, flavour_name(flavour_of(seed)));
        }
    }
    // 2,000 ± 200 is the even share each flavour must get, a 10% tolerance.
    for (int c : counts) EXPECT_NEAR(c, 2000, 200);
}

TEST(RandomSound, CommentNamesTheFlavourAndItsExtras) {
    // The cases show the extra indices: 0 an enveloped filter, 1 a swept filter, 3 phase drift, 4
    // octave steps, 5 a gate; one extra follows "with", and a second is joined by "and".
    EXPECT_EQ(comment(Flavour::Keys, {}), "Random Keys");
    EXPECT_EQ(comment(Flavour::Pad, {1, 3}), "Random Pad with a swept filter and phase drift");
    EXPECT_EQ(comment(Flavour::FX, {5}), "Random FX with a gate");
    EXPECT_EQ(comment(Flavour::Bass, {0, 4}),
              "Random Bass with an enveloped filter and octave steps");
}

// ---- safe ----

class Safe : public ::testing::Test {
  protected:
    // Starts from the defaults with every operator level at 0, so each test sets only the levels
    // it needs to make one carrier the loudest.
    Safe() : v(to_values(defaults())) {
        v[idx::kAlgo] = 31;  // algorithm 32: all six carriers
        for (int op = 1; op <= 6; ++op) v[op_index(op, OpField::Level)] = 0;
    }
    Values v;
};

TEST_F(Safe, TheLoudestCarrierIsMadeAudible) {
    v[idx::kAlgo] = 15;  // algorithm 16: operator 1 is the only carrier
    for (int op = 1; op <= 6; ++op) v[op_index(op, OpField::Level)] = 90;
    v[op_index(1, OpField::Level)] = 60;
    v[op_index(1, OpField::EgL1)] = 40;
    v[op_index(1, OpField::EgL3)] = 20;
    // Operator 1 at level 60 is raised to 80, and because max(L1, L3) = 40 is below 60 its L1 is
    // raised to 99; the limiter is switched on as well.
    safe(v, false);
    EXPECT_EQ(v[op_index(1, OpField::Level)], 80);
    EXPECT_EQ(v[op_index(1, OpField::EgL1)], 99);
    EXPECT_EQ(v[op_index(2, OpField::Level)], 90);  // modulators are left alone
    EXPECT_EQ(v[idx::kLimiterOn], 1);
}

TEST_F(Safe, TiesGoToTheLaterCarrierAndLoudEnoughOnesStay) {
    v[op_index(2, OpField::Level)] = 50;
    v[op_index(5, OpField::Level)] = 50;
    v[op_index(5, OpField::EgL1)] = 70;
    v[op_index(5, OpField::EgL3)] = 10;
    // Operators 2 and 5 tie at 50 among algorithm 32's carriers; only operator 5, the later one,
    // is lifted to 80, and operator 2 keeps its 50.
    safe(v, false);
    EXPECT_EQ(v[op_index(2, OpField::Level)], 50);
    EXPECT_EQ(v[op_index(5, OpField::Level)], 80);
    EXPECT_EQ(v[op_index(5, OpField::EgL1)], 70);  // max(L1, L3) already reaches 60
}

TEST_F(Safe, FeedbackFilterAndHighPassAreKeptInBounds) {
    v[idx::kFeedback] = 7;
    v[idx::kFilterMode] = 0;
    v[idx::kFilterCutoff] = 100;
    v[idx::kHpCutoff] = 1000;
    v[idx::kFilterResonance] = 1;
    // Copied before safe runs, so the FX call starts from the same out-of-bounds values.
    Values fx = v;
    // Feedback 7 becomes 6, a low-pass (mode 0) cutoff of 100 rises to 150, a high-pass cutoff of
    // 1000 falls to 300 and resonance 1 is limited to 0.7.
    safe(v, false);
    EXPECT_EQ(v[idx::kFeedback], 6);
    EXPECT_EQ(v[idx::kFilterCutoff], 150);
    EXPECT_EQ(v[idx::kHpCutoff], 300);
    EXPECT_FLOAT_EQ(v[idx::kFilterResonance], 0.7f);
    safe(fx, true);
    EXPECT_EQ(fx[idx::kFeedback], 7);  // an FX patch keeps its feedback
    // A high-pass cutoff stays where it is.
    Values hp = v;
    // Mode 1 is a high-pass, so a cutoff of 40, below the low-pass's floor of 150, stays.
    hp[idx::kFilterMode] = 1;
    hp[idx::kFilterCutoff] = 40;
    safe(hp, false);
    EXPECT_EQ(hp[idx::kFilterCutoff], 40);
}

TEST_F(Safe, ResonanceIsCompensatedByTheDynamics) {
    v[idx::kFilterEnable] = 1;
    v[idx::kFilterResonance] = 0.7f;
    v[idx::kDynThreshold] = -30;
    v[idx::kDynDrive] = 12;
    // With the filter on and resonance 0.7, the dynamics are set to a neutral stage (threshold 0,
    // ratio 1, no drive, full mix), so only their makeup gain, which follows the resonance, has an
    // effect.
    safe(v, false);
    EXPECT_EQ(v[idx::kDynOn], 1);
    EXPECT_EQ(v[idx::kDynThreshold], 0);
    EXPECT_EQ(v[idx::kDynRatio], 1);
    EXPECT_EQ(v[idx::kDynDrive], 0);
    EXPECT_EQ(v[idx::kDynMix], 1);
    EXPECT_FLOAT_EQ(v[idx::kDynMakeup], 10.9f);  // 20·log10(1 + 3.6·0.7) = 10.93 dB
    // A little resonance (r below 0.5 dB) or a filter switched off: no dynamics.
    for (auto [enable, reso] : {std::pair{1.0f, 0.01f}, std::pair{0.0f, 0.7f}}) {
        // Each case starts from the compensated patch with the dynamics forced on, to see safe
        // switch them off again.
        Values w = v;
        w[idx::kDynOn] = 1;
        w[idx::kFilterEnable] = enable;
        w[idx::kFilterResonance] = reso;
        safe(w, false);
        EXPECT_EQ(w[idx::kDynOn], 0) << enable << " " << reso;
    }
}

TEST_F(Safe, IncoherentRoutesAreSwitchedOff) {
    // Fills one matrix slot as switched on with depth 0.5, so only its source, destination and
    // scale-by decide whether safe keeps it.
    auto put = [&](int slot, int source, int destination, int scale_by) {
        v[slot_field(slot, MatrixField::On)] = 1;
        v[slot_field(slot, MatrixField::Source)] = static_cast<float>(source);
        v[slot_field(slot, MatrixField::Dest)] = static_cast<float>(destination);
        v[slot_field(slot, MatrixField::ScaleBy)] = static_cast<float>(scale_by);
        v[slot_depth(slot)] = 0.5f;
    };
    put(0, kLfo2, 21, kNoSrc);                 // "LFO 2" → "LFO 2 Rate": its own rate
    put(1, kLfo1, dest::kCutoff, kNoSrc);      // fine
    put(2, kModWheel, 21, kLfo2);              // scaled by LFO 2 onto its own rate
    put(9, kVoiceIdx, dest::kCutoff, kNoSrc);  // "Voice Idx" on the shared filter
    safe(v, false);
    EXPECT_EQ(v[slot_field(0, MatrixField::On)], 0);
    EXPECT_EQ(v[slot_field(1, MatrixField::On)], 1);
    EXPECT_EQ(v[slot_field(2, MatrixField::On)], 0);
    // The test follows whatever engine::coherence answers for Voice Idx on the cutoff instead of
    // fixing the result.
    EXPECT_EQ(v[slot_field(9, MatrixField::On)],
              engine::coherence(kVoiceIdx, dest::kCutoff) ? 0 : 1);
}

// ---- Sound operations ----

int effects_on(const Values& v) {
    // Each comparison adds 0 or 1, so the result is the number of these three effects switched on,
    // 0 to 3.
    return (v[idx::kReverbOn] == 1) + (v[idx::kDelayOn] == 1) + (v[idx::kPhaserOn] == 1);
}

TEST(SoundOps, SpaceAddsNoneOneOrTwoEffects) {
    const Values start = to_values(defaults());
    for (uint64_t seed = 1; seed < 200; ++seed) {
        // For each of 199 seeds, space's first argument decides how many effects are added: 0.2
        // adds none, 0.5 one and 0.9 two; the other three arguments are weights.
        for (auto [a, want] : {std::pair{0.2, 0}, std::pair{0.5, 1}, std::pair{0.9, 2}}) {
            Rng rng(seed);
            Sound s(rng, start);
            s.set(idx::kReverbOn, 0);
            s.set(idx::kDelayOn, 0);
            s.set(idx::kPhaserOn, 0);
            s.space(a, 1, 1, 1);
            EXPECT_EQ(effects_on(s.values), want) << a;
        }
        // With one positive weight only one effect can be added.
        Rng rng(seed);
        Sound s(rng, start);
        s.set(idx::kReverbOn, 0);
        s.set(idx::kDelayOn, 0);
        // Only the second weight is positive, and it turns on the delay; the phaser is not reset
        // here, so only the delay and reverb are checked.
        s.space(0.9, 0, 1, 0);
        EXPECT_EQ(s.values[idx::kDelayOn], 1);
        EXPECT_EQ(s.values[idx::kReverbOn], 0);
    }
}

TEST(SoundOps, RoutesBeyondTheSixteenthSlotAreDropped) {
    Rng rng(5);
    Sound s(rng, to_values(defaults()));
    s.next_slot = 14;
    // route writes slot next_slot and advances it: from 14, two routes fill slots 14 and 15, the
    // second with its depth of 2.0 clamped, and the third finds no slot and is dropped.
    s.route(kLfo1, dest::kCutoff, 0.5);
    s.route(kLfo1, dest::kCutoff, 2.0);  // depth clamped to 1
    s.route(kLfo1, dest::kCutoff, 0.5);
    EXPECT_EQ(s.next_slot, 16);
    EXPECT_FLOAT_EQ(s.values[slot_depth(14)], 0.5f);
    EXPECT_FLOAT_EQ(s.values[slot_depth(15)], 1.0f);
}

TEST(SoundOps, VibratoDepthGivesTheSemitonesThroughTheCubeLaw) {
    Rng rng(5);
    Sound s(rng, to_values(defaults()));
    // A vibrato of 0.3 semitones goes to slot 0, scaled by the mod wheel, with the depth chosen so
    // that depth³ · 24 = 0.3, that is depth = cbrt(0.0125) ≈ 0.232, and LFO 2's rate set to 5.
    s.vibrato(true, 0.3, 5.0, 100, 200);
    const float depth = s.values[slot_depth(0)];
    EXPECT_NEAR(depth * depth * depth * 24, 0.3, 1e-5);
    EXPECT_EQ(s.values[slot_field(0, MatrixField::ScaleBy)], kModWheel);
    EXPECT_FLOAT_EQ(s.values[idx::kLfo2Rate], 5.0f);
}

// A filter drawn without regard to the carriers is moved so the loudest carrier (the later one
// on a tie, modulators aside) sounds through it at middle C, four octaves above the key
// tracking's reference note.
TEST(SoundOps, TheLoudestCarrierIsKeptInTheFilterBand) {
    // The wanted cutoff and keytrack are the results after keep_carrier_in_band; the effective
    // cutoff at middle C is the cutoff times 2^(4 · keytrack).
    struct Case {
        const char* what;
        int mode;
        bool enabled;
        float cutoff, keytrack;
        RatioCode ratio;  // of the loudest carrier (operator 5)
        float fixed_hz;   // > 0: that carrier is fixed
        float want_cutoff, want_keytrack;
    };
    // Worked numbers, carrier at ratio × 261.63 Hz: a low-pass under a 1/1 carrier goes to 1.5 ×
    // 261.63 = 392.445; a 2/1 carrier at 523.26 wants 784.89 effective, 196.22 at keytrack 0.5
    // (×4); a high-pass above a 4/1 carrier goes to 1046.5 / 1.5 = 697.68; band-passes land an
    // octave from the carrier (130.8 up to 261.63, 784.89 down to 392.445, fixed 2690 down to
    // 1345, that is 336.25 × 4) or stay within it (400), and all but the fixed case take keytrack
    // 1, dividing by 16.
    const Case cases[] = {
        {"low-pass below the carrier rises", kLP, true, 100, 0, {1, 1, 0}, 0, 392.445f, 0},
        {"low-pass above it stays", kLP, true, 1000, 0.5f, {1, 1, 0}, 0, 1000, 0.5f},
        {"tracked low-pass rises at middle C", kLP, true, 20, 0.5f, {2, 1, 0}, 0, 196.22f, 0.5f},
        {"high-pass above the carrier falls", kHP, true, 5000, 0, {4, 1, 0}, 0, 697.68f, 0},
        {"band-pass far above a sub-octave carrier comes down and tracks the keys",
         kBP,
         true,
         478.8f,
         0.267f,
         {1, 2, 0},
         0,
         261.63f / 16,
         1},
        {"band-pass below the carrier goes up", kBP, true, 40, 0, {3, 1, 0}, 0, 392.445f / 16, 1},
        {"band-pass within an octave is only made to track",
         kBP,
         true,
         400,
         0,
         {1, 1, 0},
         0,
         25,
         1},
        {"band-pass on a fixed carrier keeps its tracking",
         kBP,
         true,
         100,
         0.5f,
         {1, 1, 0},
         2690,
         336.25f,
         0.5f},
        {"notch is left alone", kNotch, true, 50, 0, {8, 1, 0}, 0, 50, 0},
        {"a disabled filter is left alone", kLP, false, 50, 0, {8, 1, 0}, 0, 50, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rng rng(9);
        Sound s(rng, to_values(defaults()));
        s.set_algorithm(5);  // carriers 1, 3 and 5
        for (int op = 1; op <= 6; ++op) s.set_op(op, OpField::Level, 70);
        s.set_op(2, OpField::Level, 99);  // a modulator: never the loudest carrier
        s.set_op(2, OpField::Num, 31);
        s.set_op(3, OpField::Level, 90);
        s.set_op(5, OpField::Level, 90);  // ties with operator 3 and wins as the later one
        // Sets operator 5's ratio from the case; for the fixed cases it is then switched to fixed
        // mode at fixed_hz.
        s.ratio(5, c.ratio);
        if (c.fixed_hz > 0) {
            s.set_op(5, OpField::RatioMode, 1);
            s.set_op(5, OpField::FixedHz, c.fixed_hz);
        }
        s.set(idx::kFilterEnable, c.enabled ? 1 : 0);
        s.set(idx::kFilterMode, c.mode);
        s.set(idx::kFilterCutoff, c.cutoff);
        s.set(idx::kFilterKeytrack, c.keytrack);
        s.keep_carrier_in_band();
        // The cutoff is checked to within 1% because the wanted values are rounded, while the
        // keytrack must match exactly.
        EXPECT_NEAR(s.get(idx::kFilterCutoff), c.want_cutoff, 0.01 * c.want_cutoff);
        EXPECT_FLOAT_EQ(s.get(idx::kFilterKeytrack), c.want_keytrack);
    }
}

// ---- whole patches over many seeds ----

TEST(RandomPatches, EveryPatchIsInRangeSafeAndTrueToItsFlavour) {
    // A current state with tuning, volume and quality away from their defaults, so the test can
    // see that building a patch keeps them.
    std::vector<float> current = defaults();
    current[idx::kMasterTune] = 12.5f;
    current[idx::kMasterVolume] = -7;
    current[idx::kQuality] = 1;
    const std::vector<float> d = defaults();
    int fx_max_feedback = 0;
    for (const Seed seed : press_seeds(3000)) {
        Rng rng = seed.rng();
        // The flavour is the Rng's first step modulo the flavour count, the same pick flavour_of
        // makes, and build continues from the Rng after that step.
        const Flavour f = static_cast<Flavour>(rng.step() % kFlavourCount);
        ASSERT_EQ(f, flavour_of(seed));
        const Built b = build(f, rng, current, d);
        const Values& v = b.values;
        SCOPED_TRACE(seed.text() + " " + std::string(flavour_name(f)));
        for (std::size_t i = 0; i < kParamCount; ++i) {
            ASSERT_TRUE(std::isfinite(v[i])) << PARAMS[i].name;
            // A value unchanged by clamp is already inside its table range.
            ASSERT_EQ(v[i], PARAMS[i].clamp(v[i])) << PARAMS[i].name;
        }
        // The user's tuning, volume and quality are kept.
        EXPECT_EQ(v[idx::kMasterTune], 12.5f);
        EXPECT_EQ(v[idx::kMasterVolume], -7);
        EXPECT_EQ(v[idx::kQuality], 1);
        EXPECT_EQ(v[idx::kLimiterOn], 1);
        // No route left on that the matrix would call incoherent.
        for (int s = 0; s < 16; ++s) {
            if (v[slot_field(s, MatrixField::On)] < 0.5f) continue;
            // Both the source and the scale-by of each slot that is switched on must be coherent
            // with its destination; slots below 0.5 are off and skipped.
            const int dst = static_cast<int>(v[slot_field(s, MatrixField::Dest)]);
            EXPECT_EQ(
                engine::coherence(static_cast<int>(v[slot_field(s, MatrixField::Source)]), dst), 0);
            EXPECT_EQ(
                engine::coherence(static_cast<int>(v[slot_field(s, MatrixField::ScaleBy)]), dst),
                0);
        }
        EXPECT_LE(b.extras.size(), 2u);
        // At most two extras, and none appears twice.
        EXPECT_EQ(std::set<uint8_t>(b.extras.begin(), b.extras.end()).size(), b.extras.size());

        // The stack density's table value is one below the density, so table 0 means a density of
        // 1.
        const int density = static_cast<int>(v[idx::kStackDensity]) + 1;
        // Only patches other than FX are held to feedback 6; for FX the highest feedback is
        // recorded, to check after the loop that 7 does occur.
        if (f == Flavour::FX) {
            fx_max_feedback = std::max(fx_max_feedback, static_cast<int>(v[idx::kFeedback]));
        } else {
            EXPECT_LE(v[idx::kFeedback], 6);
        }
        if (f == Flavour::Pad) EXPECT_GE(density, 2);
        if (f == Flavour::Ensemble) EXPECT_GE(density, 3);
        if (f == Flavour::Mallet || f == Flavour::Organ) EXPECT_EQ(density, 1);
        if (f == Flavour::Organ) {
            // Carriers after the first never repeat a ratio and never take 1/1.
            const OpList car =
                carriers_of(engine::algorithm_record(static_cast<int>(v[idx::kAlgo]) + 1));
            std::set<std::pair<int, int>> ratios;
            for (int i = 0; i < car.count; ++i) {
                const std::pair<int, int> r{static_cast<int>(v[op_index(car[i], OpField::Num)]),
                                            static_cast<int>(v[op_index(car[i], OpField::Denom)])};
                EXPECT_TRUE(ratios.insert(r).second);
                // The table pair {0, 0} is the one the check treats as a 1/1 ratio.
                if (i > 0) EXPECT_NE(r, (std::pair<int, int>{0, 0}));
            }
        }
    }
    EXPECT_EQ(fx_max_feedback, 7);  // FX patches may keep the full feedback
}

TEST(RandomPatches, ASeedAlwaysMakesTheSamePatch) {
    const std::vector<float> d = defaults();
    for (const Seed seed : press_seeds(20)) {
        Rng a = seed.rng(), b = seed.rng();
        // Two Rngs made from the same seed must give identical values, name and comment, so a seed
        // alone reproduces its patch.
        const quillet::RandomSound x = random_sound(a, d, d), y = random_sound(b, d, d);
        EXPECT_EQ(x.values, y.values);
        EXPECT_EQ(x.name, y.name);
        EXPECT_EQ(x.comment, y.comment);
    }
}

}  // namespace
}  // namespace ostrel::randomiser
