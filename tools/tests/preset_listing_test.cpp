// ostrel-render --list-presets on the built ostrel.clap, run as a separate process with its
// user preset folder under a temporary XDG_DATA_HOME: what a host's preset browser would list.

#include "tools/render/preset_listing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/probe.h"
#include "tools/tests/render_process.h"

namespace ostrel::render {
namespace {

namespace fs = std::filesystem;

// Holds the child process's result. status stays -1 unless the process exited normally, so a crash
// or signal can never satisfy an assertion that expects 0 or 1.
struct Outcome {
    int status = -1;
    std::string out, err;
};

// Runs ostrel-render with `args` in this process's environment.
Outcome run_render(const fs::path& dir, const std::vector<std::string>& args) {
    // The folder is passed with a trailing separator appended by `dir / ""`.
    const testing::Finished finished = testing::run_render(args, (dir / "").string());
    return {finished.exited ? finished.status : -1, finished.out, finished.err};
}

// std::getline drops the final '\n' without adding an empty element, so the size equals the number
// of printed lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class ListPresets : public ::testing::Test {
  protected:
    void SetUp() override {
        // An ASSERT in SetUp stops the test before any child process runs if the temporary folder
        // could not be made.
        ASSERT_FALSE(temp_.path().empty());
        dir = temp_.path();
        ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        // The user preset folder the tool is expected to report under the XDG_DATA_HOME set above.
        // The child inherits that variable because run_render uses this process's environment.
        root = dir / "data" / "Tolvane Labs" / "ostrel" / "presets";
    }
    void write(const fs::path& file, const std::string& text) {
        // Parent folders are created first so nested files such as Leads/Buzz.preset can be
        // written.
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    probe::TempDir temp_{"ostrel-list"};
    fs::path dir, root;
};

TEST_F(ListPresets, PrintsEveryFactoryPresetAndTheUserFiles) {
    write(root / "Leads" / "Buzz.preset", "name = Buzz\ncategory = Lead\np186 = 900\n");
    write(root / "Broken.preset", "name = Broken\nnonsense\n");
    const Outcome r = run_render(dir, {"--plugin", OSTREL_CLAP_PATH, "--list-presets"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = lines_of(r.out);
    // Two `# location` lines, one column header, 52 factory rows and one user row. Broken.preset
    // is not listed and is only reported on stderr.
    ASSERT_EQ(lines.size(), 2u + 1u + 52u + 1u) << r.out;
    EXPECT_EQ(lines[0], "# location Factory: inside the plug-in");
    EXPECT_EQ(lines[1], "# location User: " + root.string());
    EXPECT_EQ(lines[2], "location\tload key\tname\tcategory");
    EXPECT_EQ(lines[3], "Factory\tBass/Rubber Band\tRubber Band\tBass");
    EXPECT_EQ(lines[54], "Factory\tUtility/Chaos\tChaos\tUtility");
    // A user row's load key is the file's full path, so the row can be told apart from factory
    // rows.
    EXPECT_EQ(lines[55], "User\t" + (root / "Leads" / "Buzz.preset").string() + "\tBuzz\tLead");
    EXPECT_EQ(r.err, "skipped " + (root / "Broken.preset").string() +
                         ": line 2: expected `key = value`, found \"nonsense\"\n");
}

TEST_F(ListPresets, AUserFolderNotMadeYetIsShownAndLeftAlone) {
    const Outcome r = run_render(dir, {"--plugin", OSTREL_CLAP_PATH, "--list-presets"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 2u + 1u + 52u);
    EXPECT_EQ(lines[1], "# location User: " + root.string() + " (does not exist yet)");
    EXPECT_FALSE(fs::exists(dir / "data"));
}

TEST_F(ListPresets, ALibraryWithoutPresetDiscoveryIsOneLineOfError) {
    const Outcome r = run_render(dir, {"--plugin", OSTREL_RENDER_FIXTURE, "--list-presets"});
    // The fixture library has no preset-discovery factory, so the tool exits with status 1 and one
    // stderr line naming the library.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string("ostrel-render: \"") + OSTREL_RENDER_FIXTURE +
                         "\" offers no preset-discovery factory\n");
}

}  // namespace
}  // namespace ostrel::render
