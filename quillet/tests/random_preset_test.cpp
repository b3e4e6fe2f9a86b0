/*
 * Tests the random-preset press: draw_seed turns a stored 64-bit word into a seed and the next
 * word, and randomise_preset applies that seed to an EditorState through optional RandomHooks. The
 * fixture builds the state over a link that records every engine event. install supplies a
 * randomiser that records the current and default values it is handed and fills one value from the
 * seed's Rng; an optional flavour picker derives a flavour from the seed alone. The tests check
 * the stored word, the remembered flavour, the loaded values, name and comment, and the engine and
 * undo effects.
 */
#include "quillet/random_preset.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace quillet {
namespace {

using bridge::EngineEvent;
using bridge::EventKind;

// Builds a parameter spec from a default, an upper bound and whether it may be automated; its
// other fields keep their defaults.
bridge::ParamSpec param_spec(float def, float max, bool automatable = true) {
    bridge::ParamSpec s;
    s.default_value = def;
    s.max = max;
    s.automatable = automatable;
    return s;
}

// Three parameters with defaults 0, 1 and 2, each up to 10. Only the third is not automatable, so
// the fallback randomiser must leave it alone.
const bridge::ParamSpec kTable[3] = {param_spec(0.0f, 10.0f), param_spec(1.0f, 10.0f),
                                     param_spec(2.0f, 10.0f, false)};

class CountingLink final : public bridge::EngineLink {
  public:
    explicit CountingLink(std::vector<EngineEvent>& sent) : sent_(sent) {}
    void send(const EngineEvent& e) override { sent_.push_back(e); }
    void poll_host(bridge::FnRef<void(uint32_t, float)>) override {}
    void load(std::span<const float>) override {}
    // No test path reads telemetry, so reaching it aborts the run.
    bridge::TelemetryReader& telemetry() override { std::abort(); }

  private:
    std::vector<EngineEvent>& sent_;
};

class RandomPreset : public ::testing::Test {
  protected:
    RandomPreset() : state(std::make_unique<CountingLink>(sent), kTable, "ostrel", "0.1.7") {}
    // A randomiser that writes the seed's first draws and reports what it was given.
    void install(bool with_picker, int flavours = 12) {
        RandomHooks hooks;
        hooks.randomiser = [this](Rng& rng, std::span<const float> current,
                                  std::span<const float> defaults) {
            seen_current.assign(current.begin(), current.end());
            seen_defaults.assign(defaults.begin(), defaults.end());
            RandomSound s;
            s.values = {rng.unit() * 10.0f, 7.0f, 3.0f};
            s.name = "Ashen Bagel";
            s.flavour = "Organ";
            s.comment = comment;
            return s;
        };
        if (with_picker)
            hooks.flavour_picker = [flavours](Seed seed) {
                Rng rng = seed.rng();
                return static_cast<uint8_t>(rng.step() % static_cast<uint64_t>(flavours));
            };
        state.set_random_hooks(std::move(hooks));
    }

    std::vector<EngineEvent> sent;
    EditorState state;
    std::vector<float> seen_current, seen_defaults;
    std::string comment = "Random Organ";
};

// Pins the first draw from a zero word, the state of an editor that has never pressed, so any
// change to the generator shows up here.
TEST(SeedDraw, TheFirstPressOfANewEditorState) {
    const SeedDraw d = draw_seed(0);
    EXPECT_EQ(d.seed.value, 0xCC9FDu);
    EXPECT_EQ(d.seed.text(), "0SJFX");
    EXPECT_EQ(d.next_word, 0x7BBCB40D550682D0ull);
}

TEST_F(RandomPreset, FirstPressLoadsSeed0SJFXAsAnUnsavedPresetSuggestingItsFlavour) {
    install(true);
    state.set_param(0, 4.0f);
    // A place is set first to show that the press clears it, marking the result as unsaved.
    state.presets().place = Place::folder("Mine");
    sent.clear();
    const Seed seed = randomise_preset(state);
    EXPECT_EQ(seed.value, 0xCC9FDu);
    EXPECT_EQ(state.presets().random.word, 0x7BBCB40D550682D0ull);
    // With 12 flavours the first seed picks flavour 4, which the randomiser's Organ flavour is
    // expected to match.
    EXPECT_EQ(state.presets().random.previous_flavour, std::optional<uint8_t>(4));  // Organ

    // The randomiser saw the values before the press and the table's defaults.
    EXPECT_EQ(seen_current, (std::vector<float>{4.0f, 1.0f, 2.0f}));
    EXPECT_EQ(seen_defaults, (std::vector<float>{0.0f, 1.0f, 2.0f}));
    // It drew from the seed's own generator.
    Rng rng = seed.rng();
    EXPECT_FLOAT_EQ(state.value(0), rng.unit() * 10.0f);
    EXPECT_EQ(state.value(1), 7.0f);
    EXPECT_EQ(state.value(2), 3.0f);

    EXPECT_EQ(state.presets().name, std::optional<std::string>("Ashen Bagel"));
    // The seed text is appended to the randomiser's comment.
    EXPECT_EQ(state.presets().comment, std::optional<std::string>("Random Organ, seed 0SJFX"));
    EXPECT_FALSE(state.presets().place.has_value());
    EXPECT_EQ(state.presets().suggested_folder, std::optional<std::string>("Organ"));
    EXPECT_FALSE(state.presets().modified);
    // The engine starts a clean patch change, then hears the values; one undo entry takes it
    // back.
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front().kind, EventKind::PatchLoaded);
    EXPECT_TRUE(state.host_flush_needed());
    // The whole press, every value included, is a single undo entry.
    EXPECT_TRUE(state.undo());
    EXPECT_EQ(state.value(0), 4.0f);
}

TEST_F(RandomPreset, EachPressAdvancesTheStateOnceAndTheSequenceRepeats) {
    install(false);
    std::vector<uint32_t> seeds;
    uint64_t word = 0;
    // Replaying draw_seed from word 0 beside the presses shows that each press draws exactly once
    // and stores the next word.
    for (int i = 0; i < 20; ++i) {
        const SeedDraw d = draw_seed(word);
        word = d.next_word;
        seeds.push_back(randomise_preset(state).value);
        EXPECT_EQ(seeds.back(), d.seed.value);
        EXPECT_EQ(state.presets().random.word, word);
    }
    // Without a flavour picker no flavour is remembered.
    EXPECT_FALSE(state.presets().random.previous_flavour.has_value());
}

TEST_F(RandomPreset, ARepeatedFlavourIsRedrawnAboutHalfTheTime) {
    // Two flavours: every other press repeats, and half of those draw a second seed.
    install(true, 2);
    // Matches the picker installed with two flavours, so the test can tell which presses repeated
    // the previous flavour.
    auto flavour_of = [](Seed s) { return static_cast<uint8_t>(s.rng().step() % 2); };
    int repeats = 0, redrawn = 0;
    for (int i = 0; i < 4000; ++i) {
        const uint64_t word = state.presets().random.word;
        const auto previous = state.presets().random.previous_flavour;
        const SeedDraw d = draw_seed(word);
        const Seed seed = randomise_preset(state);
        // Even when a repeated flavour makes the press draw a second seed, the stored word moves
        // by the one draw only.
        EXPECT_EQ(state.presets().random.word, d.next_word);  // extra draws leave the state
        EXPECT_EQ(state.presets().random.previous_flavour, flavour_of(seed));
        if (previous == flavour_of(d.seed)) {
            ++repeats;
            if (seed != d.seed) ++redrawn;
        } else {
            EXPECT_EQ(seed, d.seed);
        }
    }
    // With two flavours about half of 4000 presses repeat, so more than 1500 are expected; about
    // half of those should be redrawn, within 0.05.
    EXPECT_GT(repeats, 1500);
    EXPECT_NEAR(static_cast<double>(redrawn) / repeats, 0.5, 0.05);
}

TEST_F(RandomPreset, CommentFallsBackToRandomWithTheSeed) {
    install(true);
    comment.clear();
    // The randomiser returns an empty comment, so the plain word Random comes before the seed
    // text.
    randomise_preset_seeded(state, Seed{Seed::kMask});
    EXPECT_EQ(state.presets().comment, std::optional<std::string>("Random, seed ZZZZZ"));
}

TEST_F(RandomPreset, WithoutARandomiserTheFrameworkDrawsAutomatableValues) {
    // The non-automatable parameter is moved away from its default to show that the fallback
    // randomiser keeps it.
    state.set_param(2, 9.0f);
    randomise_preset_seeded(state, Seed{0xCC9FD});
    EXPECT_EQ(state.presets().name, std::optional<std::string>("Random"));
    EXPECT_EQ(state.presets().comment, std::optional<std::string>("Random, seed 0SJFX"));
    EXPECT_FALSE(state.presets().suggested_folder.has_value());
    EXPECT_EQ(state.value(2), 9.0f);  // not automatable: kept
    for (int i = 0; i < 2; ++i) {
        EXPECT_GE(state.value(i), 0.0f);
        EXPECT_LE(state.value(i), 10.0f);
    }
}

TEST_F(RandomPreset, LoadingAnyPresetClearsTheSuggestedFolder) {
    install(true);
    randomise_preset(state);
    ASSERT_TRUE(state.presets().suggested_folder.has_value());
    Preset p;
    p.name = "Plain";
    state.load_preset(p);
    EXPECT_FALSE(state.presets().suggested_folder.has_value());
    EXPECT_FALSE(state.presets().comment.has_value());
    // Parameter 0 was randomised, so finding it at its default 0 shows that loading the preset
    // reset it.
    EXPECT_EQ(state.value(0), 0.0f);  // unlisted parameters take their defaults
}

}  // namespace
}  // namespace quillet
