/*
 * Tests the --random option. random_values turns a five-character seed text into a named patch
 * holding one value per parameter. parse_command_line accepts only well-formed seeds and rejects
 * --random given together with --factory. When the plug-in is built, a last test runs the render
 * tool to save the seed's patch and reads it back through the preset parser.
 */
#include "tools/render/random_option.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ostrel/src/param_table.h"
#include "ostrel/src/random/random_sound.h"
#include "quillet-model/preset.h"
#include "tests/support/probe.h"
#include "tools/render/cli.h"

namespace ostrel::render {
namespace {

TEST(RandomOption, ASeedGivesTheRandomCommandsPatch) {
    // A lower-case seed is accepted and reported in upper case, both in `seed` and in the comment.
    auto v = random_values("0sjfx");
    ASSERT_TRUE(v) << v.error();
    EXPECT_EQ(v->seed, "0SJFX");
    EXPECT_EQ(v->comment, "Random Organ, seed 0SJFX");
    std::vector<float> defaults(kParamCount);
    for (std::size_t i = 0; i < kParamCount; ++i) defaults[i] = PARAMS[i].default_value;
    quillet::Rng rng = quillet::Seed{0xCC9FD}.rng();
    // The expected patch comes from random_sound driven by Seed{0xCC9FD}, with the parameter
    // defaults passed as both default arguments. random_values must reproduce it value for value.
    const quillet::RandomSound sound = randomiser::random_sound(rng, defaults, defaults);
    EXPECT_EQ(v->name, sound.name);
    ASSERT_EQ(v->values.size(), kParamCount);
    for (std::size_t i = 0; i < kParamCount; ++i) {
        // Values come as (clap_id, value) pairs in PARAMS order.
        EXPECT_EQ(v->values[i].first, PARAMS[i].clap_id);
        EXPECT_EQ(v->values[i].second, sound.values[i]);
    }
}

TEST(RandomOption, TheCommandLineTakesOnlySeedTexts) {
    const std::array<std::string_view, 5> good = {"--random", "ZZZZZ", "--demo", "-o", "x.wav"};
    auto o = parse_command_line(good);
    ASSERT_TRUE(o) << o.error();
    EXPECT_EQ(o->random, "ZZZZZ");
    // The rejected seeds are too short, too long, use 'U' (not in the listed alphabet) and use
    // '-'. Each produces the same message quoting the bad text.
    for (std::string_view bad : {"0SJF", "0SJFXX", "0SJFU", "-----"}) {
        const std::array<std::string_view, 5> args = {"--random", bad, "--demo", "-o", "x.wav"};
        auto r = parse_command_line(args);
        ASSERT_FALSE(r) << bad;
        EXPECT_EQ(r.error(), "--random \"" + std::string(bad) +
                                 "\": expected a seed of five characters from "
                                 "0123456789ABCDEFGHJKMNPQRSTVWXYZ, such as 0SJFX");
    }
    const std::array<std::string_view, 7> both = {"--random", "0SJFX", "--factory", "Bell/Angelus",
                                                  "--demo",   "-o",    "x.wav"};
    auto r = parse_command_line(both);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "give only one of --factory and --random");
}

#if defined(OSTREL_CLAP_PATH)
TEST(RandomOption, SavePresetKeepsTheSeedsPatchThroughThePlugin) {
    const probe::TempDir dir("ostrel-random-option");
    ASSERT_FALSE(dir.path().empty());
    const auto saved = dir.path() / "kept.preset";
    // The command runs through the shell with stdout discarded, so only the exit status and the
    // saved file are checked.
    const std::string cmd = std::string(OSTREL_RENDER_EXE) + " --plugin " + OSTREL_CLAP_PATH +
                            " --random 0SJFX --save-preset " + saved.string() + " >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(saved);
    std::stringstream text;
    text << in.rdbuf();
    auto p = quillet::parse(text.str());
    ASSERT_TRUE(p) << p.error();
    EXPECT_EQ(p->comment, "Random Organ, seed 0SJFX");
    const auto v = random_values("0SJFX");
    ASSERT_TRUE(v);
    // values_for maps the parsed preset back onto PARAMS order. EXPECT_FLOAT_EQ allows for
    // rounding of the values written to text.
    const std::vector<float> applied = quillet::values_for(*p, PARAMS);
    for (std::size_t i = 0; i < kParamCount; ++i)
        EXPECT_FLOAT_EQ(applied[i], v->values[i].second) << PARAMS[i].name;
}
#endif

}  // namespace
}  // namespace ostrel::render
