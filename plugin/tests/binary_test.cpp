// What the built shared object exports, needs and runs when it is loaded.

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace ostrel::testing {
namespace {

// Runs a binutils command on the plug-in file and returns its standard output.
std::string run(const std::string& tool) {
    const std::string command = tool + " '" + OSTREL_CLAP_PATH + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {};
    std::string out;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    const int status = pclose(pipe);
    EXPECT_EQ(status, 0) << command;
    return out;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(line);
    return out;
}

std::string last_word(const std::string& line) {
    const auto at = line.find_last_of(' ');
    return at == std::string::npos ? line : line.substr(at + 1);
}

TEST(Binary, ExportsOnlyClapEntry) {
    std::vector<std::string> names;
    for (const auto& line : lines(run("nm -D --defined-only"))) names.push_back(last_word(line));
    EXPECT_EQ(names, std::vector<std::string>{"clap_entry"});
}

TEST(Binary, NeedsNoCxxRuntime) {
    const std::string dynamic = run("readelf -d");
    ASSERT_NE(dynamic.find("(NEEDED)"), std::string::npos) << "no dynamic section read";
    for (const char* lib : {"libstdc++", "libgcc_s"})
        EXPECT_EQ(dynamic.find(lib), std::string::npos) << lib << " is a DT_NEEDED dependency";
}

// Loading must run none of our code: our sources (*.cpp) may not contribute load-time
// initialisers (namespace-scope objects with constructors, or constructor functions). The
// statically linked C++ runtime (*.cc) brings its own, which are not ours to change.
TEST(Binary, OurSourcesAddNoLoadTimeInitialisers) {
    const auto symbols = lines(run("nm"));
    ASSERT_FALSE(symbols.empty()) << "the file has no symbol table to inspect";
    for (const auto& line : symbols) {
        const std::string name = last_word(line);
        if (name.rfind("_GLOBAL__sub_I_", 0) != 0) continue;
        EXPECT_FALSE(name.ends_with(".cpp")) << name;
    }
}

}  // namespace
}  // namespace ostrel::testing
