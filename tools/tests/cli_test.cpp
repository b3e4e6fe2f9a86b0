/*
 * Tests parse_command_line, help_text and default_plugin_paths against argument lists built in
 * memory, with no process or file involved. Each test hands a list of words to the parser and
 * checks either the filled Options or the single error string. The options fall into three shapes:
 * a render (exactly one source and -o), a preset written without a render, and a listing that
 * takes almost nothing else. The error cases only look for a distinguishing piece of each message,
 * so wording around that piece can change freely.
 */
#include "tools/render/cli.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ostrel::render {
namespace {

// Copies the words into a vector so each test can write its arguments as a braced list; the parser
// only sees the words and never sees a program name.
std::expected<Options, std::string> parse(std::vector<std::string_view> args) {
    return parse_command_line(args);
}

// With only a source and -o, the defaults show up: 48000 Hz, blocks of 256, f32 samples, no fixed
// length and no plug-in path.
TEST(Cli, DefaultsAndEveryOption) {
    auto d = parse({"--demo", "-o", "out.wav"});
    ASSERT_TRUE(d) << d.error();
    EXPECT_EQ(d->source, Source::demo);
    EXPECT_EQ(d->rate, 48000);
    EXPECT_EQ(d->block, 256);
    EXPECT_EQ(d->format, SampleFormat::f32);
    EXPECT_FALSE(d->seconds);
    EXPECT_TRUE(d->plugin.empty());
    EXPECT_EQ(d->output, "out.wav");

    // Each option appears once, in both the separate-word and the "=" form. This shows that a
    // "--set" value is split only at its first '=', so names and values may hold spaces and
    // further '=' signs.
    auto o = parse({"--plugin",
                    "/p/ostrel.clap",
                    "--midi",
                    "song.mid",
                    "--set",
                    "Filter Cutoff=800 Hz",
                    "--set=Limiter=On",
                    "--set",
                    "Name With = Sign=x=y",
                    "--state-in",
                    "a.state",
                    "--state-out=b.state",
                    "--rate",
                    "96000",
                    "--block=64",
                    "--seconds",
                    "2.5",
                    "--format",
                    "s24",
                    "--output=o.wav"});
    ASSERT_TRUE(o) << o.error();
    EXPECT_EQ(o->plugin, "/p/ostrel.clap");
    EXPECT_EQ(o->source, Source::midi);
    EXPECT_EQ(o->midi_path, "song.mid");
    ASSERT_EQ(o->settings.size(), 3u);
    EXPECT_EQ(o->settings[0].name, "Filter Cutoff");
    EXPECT_EQ(o->settings[0].value, "800 Hz");
    EXPECT_EQ(o->settings[1].name, "Limiter");
    EXPECT_EQ(o->settings[1].value, "On");
    EXPECT_EQ(o->settings[2].name, "Name With ");  // split at the first '='
    EXPECT_EQ(o->settings[2].value, " Sign=x=y");
    EXPECT_EQ(o->state_in, "a.state");
    EXPECT_EQ(o->state_out, "b.state");
    EXPECT_EQ(o->rate, 96000);
    EXPECT_EQ(o->block, 64);
    EXPECT_DOUBLE_EQ(*o->seconds, 2.5);
    EXPECT_EQ(o->format, SampleFormat::s24);
    EXPECT_EQ(o->output, "o.wav");

    // A --notes spec is kept as its raw text here; it is not parsed at this stage.
    auto n = parse({"--notes", "60:100:0:1", "-o", "x.wav"});
    ASSERT_TRUE(n);
    EXPECT_EQ(n->source, Source::notes);
    EXPECT_EQ(n->notes, "60:100:0:1");

    // Presets: with a render, or alone when only a preset is written.
    auto p = parse({"--demo", "--preset", "in.preset", "--save-preset=out.preset", "-o", "x.wav"});
    ASSERT_TRUE(p) << p.error();
    EXPECT_EQ(p->preset, "in.preset");
    EXPECT_EQ(p->save_preset, "out.preset");
    // Without a source or -o, a --save-preset still makes the line valid and the source is
    // Source::none.
    auto only = parse({"--state-in", "a.state", "--preset", "in.preset", "--set", "Level=1",
                       "--save-preset", "out.preset"});
    ASSERT_TRUE(only) << only.error();
    EXPECT_EQ(only->source, Source::none);
    EXPECT_TRUE(only->output.empty());
    EXPECT_EQ(only->save_preset, "out.preset");

    auto h = parse({"--rate", "5", "--help"});
    EXPECT_FALSE(h);  // an error before --help is still an error
    auto h2 = parse({"--help", "--rate", "5"});
    ASSERT_TRUE(h2);
    EXPECT_TRUE(h2->help);
}

// Each case must fail with a message containing the given piece, and that message must not contain
// a newline, so it prints as one line after the tool's prefix. Repeating an option is an error
// even when both values are the same (two --demo) or both are in range (two --rate).
TEST(Cli, ErrorsAreOneLineNamingTheFault) {
    struct Case {
        std::vector<std::string_view> args;
        const char* message;
    };
    const std::vector<Case> cases = {
        {{}, "give one of --midi"},
        {{"-o", "x.wav"}, "give one of --midi"},
        {{"--demo"}, "-o OUT.wav"},
        {{"--demo", "--midi", "a.mid", "-o", "x.wav"}, "only one of"},
        {{"--demo", "--demo", "-o", "x.wav"}, "only one of"},
        {{"--midi"}, "--midi needs a value"},
        {{"--demo", "-o"}, "-o needs a value"},
        {{"--demo", "-o", ""}, "non-empty"},
        {{"--demo", "-o", "a", "-o", "b"}, "-o given twice"},
        {{"--demo", "-o", "x", "--set", "NoEquals"}, "expected NAME=VALUE"},
        {{"--demo", "-o", "x", "--set", "=5"}, "expected NAME=VALUE"},
        {{"--demo", "-o", "x", "--rate", "44.1k"}, "--rate \"44.1k\""},
        {{"--demo", "-o", "x", "--rate", "1000"}, "8000..384000"},
        {{"--demo", "-o", "x", "--rate", "48000", "--rate", "44100"}, "--rate given twice"},
        {{"--demo", "-o", "x", "--block", "0"}, "1..8192"},
        {{"--demo", "-o", "x", "--block", "10000"}, "1..8192"},
        {{"--demo", "-o", "x", "--seconds", "0"}, "--seconds \"0\""},
        {{"--demo", "-o", "x", "--seconds", "-3"}, "--seconds"},
        {{"--demo", "-o", "x", "--seconds", "4000"}, "at most 3600"},
        {{"--demo", "-o", "x", "--seconds", "abc"}, "--seconds \"abc\""},
        {{"--demo", "-o", "x", "--format", "wav"}, "expected f32 or s24"},
        {{"--demo", "-o", "x", "--state-in", "a", "--state-in", "b"}, "--state-in given twice"},
        {{"--demo", "-o", "x", "--frobnicate"}, "unknown option --frobnicate"},
        {{"--demo", "-o", "x", "stray"}, "unexpected argument \"stray\""},
        {{"--demo=yes", "-o", "x"}, "--demo takes no value"},
        {{"--preset", "a.preset"}, "give one of --midi"},
        {{"--preset", "a.preset", "-o", "x.wav"}, "give one of --midi"},
        {{"--save-preset", "a.preset", "-o", "x.wav"}, "give one of --midi"},
        {{"--save-preset", "a.preset", "--state-out", "s"}, "--state-out needs a render"},
        {{"--demo", "--save-preset", "a.preset"}, "-o OUT.wav"},
        {{"--demo", "-o", "x", "--preset", "a", "--preset", "b"}, "--preset given twice"},
        {{"--save-preset", ""}, "non-empty"},
    };
    // The joined arguments are printed with any failure, so a failing case can be identified among
    // the many in the table.
    for (const Case& c : cases) {
        auto r = parse(c.args);
        std::string joined;
        for (auto a : c.args) joined += std::string(a) + " ";
        ASSERT_FALSE(r) << joined;
        EXPECT_NE(r.error().find(c.message), std::string::npos) << joined << "-> " << r.error();
        EXPECT_EQ(r.error().find('\n'), std::string::npos) << joined;
    }
}

// Every option and every value word a user must type (the two formats and the --notes field order)
// has to appear somewhere in the help text.
TEST(Cli, HelpDocumentsEveryOption) {
    const std::string help = help_text();
    for (const char* opt :
         {"--plugin", "--midi", "--notes", "--demo", "--set", "--state-in", "--state-out",
          "--preset", "--save-preset", "--rate", "--block", "--seconds", "--format", "-o", "--help",
          "f32", "s24", "key:velocity:start:duration"})
        EXPECT_NE(help.find(opt), std::string::npos) << opt;
}

// --list-presets may appear only with --plugin. Any other option, whether it is a source, a
// setting or --factory, gets the same fixed message.
TEST(Cli, ListPresetsTakesOnlyThePlugin) {
    auto o = parse({"--plugin", "/p/ostrel.clap", "--list-presets"});
    ASSERT_TRUE(o) << o.error();
    EXPECT_TRUE(o->list_presets);
    EXPECT_EQ(o->plugin, "/p/ostrel.clap");
    for (const std::vector<std::string_view>& args :
         {std::vector<std::string_view>{"--list-presets", "--demo", "-o", "x.wav"},
          {"--list-presets", "--rate", "44100"},
          {"--factory", "Bass/Tar Pit", "--list-presets"}}) {
        auto r = parse(args);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), "--list-presets takes no option but --plugin");
    }
    auto v = parse({"--list-presets=yes"});
    ASSERT_FALSE(v);
    EXPECT_EQ(v.error(), "--list-presets takes no value");
    EXPECT_NE(help_text().find("--list-presets"), std::string::npos);
}

// The build's own plug-in path comes first, then ".clap/ostrel.clap" under the home folder. An
// empty build path is dropped, and a null home adds nothing, so with neither the list is empty.
TEST(Cli, DefaultPluginSearchOrder) {
    EXPECT_EQ(default_plugin_paths("/build/plugin/ostrel.clap", "/home/u"),
              (std::vector<std::string>{"/build/plugin/ostrel.clap", "/home/u/.clap/ostrel.clap"}));
    EXPECT_EQ(default_plugin_paths("", "/home/u"),
              (std::vector<std::string>{"/home/u/.clap/ostrel.clap"}));
    EXPECT_EQ(default_plugin_paths("", nullptr), (std::vector<std::string>{}));
}

}  // namespace
}  // namespace ostrel::render
