/*
 * Tests the preset-file helpers: read_preset_file turns a preset's text into a name plus parameter
 * values, or returns a one-line error that names the file. preset_name_for derives a name from a
 * path. assign_param keeps at most one value per parameter id in a list. Each test writes its own
 * files under the gtest temp folder and removes the ones it made.
 */
#include "tools/render/preset_option.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace ostrel::render {
namespace {

// The process id in the name keeps concurrent runs of this test binary from sharing files.
std::string temp(const std::string& name) {
    return testing::TempDir() + "preset_option_" + std::to_string(getpid()) + "_" + name;
}

void write_text(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST(PresetFile, ReadsAPresetAndNamesTheFileInEveryError) {
    const std::string good = temp("good.preset"), broken = temp("broken.preset"),
                      big = temp("big.preset"), nameless = temp("nameless.preset");
    // CRLF line endings and a whole-line `#` comment are accepted. The expected name keeps "Warm #
    // Pad", so a `#` after a value does not cut it short, and `format = 1` yields no parameter
    // value.
    write_text(good, "# quillet preset\r\nformat = 1\r\nname = Warm # Pad\r\np186 = 800\r\n");
    write_text(broken, "name = x\np186 = 800\nbogus = 1\n");
    write_text(nameless, "p0 = 1\n");
    // Valid text just over the limit: refused for its size, not for its content.
    std::string huge = "name = big\n";
    while (huge.size() <= max_preset_bytes) huge += "# padding padding padding padding\n";
    write_text(big, huge);

    auto read = read_preset_file(good);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->name, "Warm # Pad");
    ASSERT_EQ(read->values.size(), 1u);
    EXPECT_EQ(read->values[0], (quillet::PresetValue{186, 800.0f}));

    struct Case {
        std::string path;
        std::string message;
    };
    // Each message is checked as a substring with find, so the folder case only needs the common
    // prefix.
    const std::vector<Case> cases = {
        {temp("missing.preset"), "cannot open preset file \"" + temp("missing.preset") + "\""},
        {testing::TempDir(), "cannot open preset file"},  // a folder
        {broken, "preset file \"" + broken + "\": line 3: unknown key \"bogus\""},
        {nameless, "preset file \"" + nameless + "\": no `name = ...` line"},
        {big, "preset file \"" + big + "\" is larger than 1 MiB"},
    };
    for (const Case& c : cases) {
        auto r = read_preset_file(c.path);
        ASSERT_FALSE(r) << c.path;
        EXPECT_NE(r.error().find(c.message), std::string::npos) << r.error();
        // Errors must stay on one line so the tool can print each as a single line.
        EXPECT_EQ(r.error().find('\n'), std::string::npos) << r.error();
    }
    for (const std::string& p : {good, broken, big, nameless}) std::remove(p.c_str());
}

TEST(PresetFile, NameIsTheFileStem) {
    // The last extension is removed, giving "v1.2" for "v1.2.preset". A path with no extension
    // comes back unchanged.
    EXPECT_EQ(preset_name_for("/a/b/Warm Pad.preset"), "Warm Pad");
    EXPECT_EQ(preset_name_for("dir/v1.2.preset"), "v1.2");
    EXPECT_EQ(preset_name_for("bare"), "bare");
}

TEST(PresetFile, AssignReplacesTheValueOfTheSameId) {
    std::vector<ParamValue> values = {{7, 0.5}, {9, 0.0}};
    // Id 9 already exists, so its value is replaced in place at index 1. Id 3 is new and is
    // appended at the end, which gives the sizes and positions checked below.
    assign_param(values, {9, 1.0});
    assign_param(values, {3, 2.0});
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[1].id, 9u);
    EXPECT_EQ(values[1].value, 1.0);
    EXPECT_EQ(values[2].id, 3u);
    EXPECT_EQ(values[2].value, 2.0);
}

}  // namespace
}  // namespace ostrel::render
