// The first 1,000 presses of Random in a new editor, each patch played through the engine as
// its flavour is played: every one finite, audible, below full scale with its limiter, with a
// voice that ends after its release, and with its flavour's shape. The same checks over 10,000
// seeds, with a table per flavour, are `make random-survey`.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ostrel/src/param_table.h"
#include "ostrel/src/random/audition.h"
#include "ostrel/src/random/random_sound.h"
#include "quillet/random_preset.h"

namespace ostrel::randomiser {
namespace {

constexpr int kSeeds = 1000;
constexpr float kRate = 16000;  // a modest rate keeps 1,000 renders short

TEST(RandomRender, ThousandPressesAllPlayAsTheirFlavour) {
    std::vector<float> defaults(kParamCount);
    for (std::size_t i = 0; i < kParamCount; ++i) defaults[i] = PARAMS[i].default_value;
    uint64_t word = 0;
    int failed = 0;
    int per_flavour[kFlavourCount] = {};
    for (int i = 0; i < kSeeds; ++i) {
        const quillet::SeedDraw d = quillet::draw_seed(word);
        word = d.next_word;
        quillet::Rng rng = d.seed.rng();
        const quillet::RandomSound sound = random_sound(rng, defaults, defaults);
        const Flavour f = flavour_of(d.seed);
        ++per_flavour[static_cast<int>(f)];
        const Audition a = audition(sound.values, playing_for(f), kRate, kReleaseWindowS);
        const std::vector<Check> bad = failed_checks(f, a);
        if (bad.empty()) continue;
        ++failed;
        std::string what;
        for (Check c : bad) what += std::string(" ") + kCheckNames[static_cast<int>(c)];
        ADD_FAILURE() << d.seed.text() << " (" << sound.comment << ") failed:" << what << "; top "
                      << a.top_db << " dBFS, peak " << a.peak << ", attack " << a.attack_ms
                      << " ms, drop " << a.end_drop_db << " dB, low share " << a.low_share
                      << ", voice end " << a.voice_end_s << " s";
    }
    EXPECT_EQ(failed, 0);
    for (int n : per_flavour) EXPECT_GT(n, 40);  // every flavour was played
}

// Seeds from further along the sequence whose patches once failed, each for a different
// cause: band-pass filters far above the fundamental (Pad, Texture), a low-pass under a high
// fixed carrier (FX), a resonant low-pass closing onto a sideband (Bell), a band-pass sweep,
// beating unison voices and a slow sweep taken for the shape of the sound (Bell, Organ).
TEST(RandomRender, SeedsThatOnceFailedPlayAsTheirFlavour) {
    std::vector<float> defaults(kParamCount);
    for (std::size_t i = 0; i < kParamCount; ++i) defaults[i] = PARAMS[i].default_value;
    for (const char* text :
         {"H1SY4", "B4NFH", "G0CHX", "YTT5J", "NQW33", "2Z6XY", "WZW8Y", "6DXQS", "9P9QT"}) {
        const std::optional<quillet::Seed> seed = quillet::Seed::from_text(text);
        ASSERT_TRUE(seed.has_value()) << text;
        quillet::Rng rng = seed->rng();
        const quillet::RandomSound sound = random_sound(rng, defaults, defaults);
        const Flavour f = flavour_of(*seed);
        const Audition a = audition(sound.values, playing_for(f), kRate, kReleaseWindowS);
        std::string what;
        for (Check c : failed_checks(f, a))
            what += std::string(" ") + kCheckNames[static_cast<int>(c)];
        EXPECT_EQ(what, "") << text << " (" << sound.comment << "): top " << a.top_db
                            << " dBFS, dry decay " << a.dry_decay_db << " dB, dry sag "
                            << a.dry_sag_db << " dB";
    }
}

}  // namespace
}  // namespace ostrel::randomiser
