// The AVX2 objects (*_wide.cpp) and the AVX-512 objects (*_avx512.cpp) may export only tables of
// function pointers: an exported or weak function compiled for a wider target (an inline helper
// the linker could pick for baseline code, say) would run its instructions on a CPU without
// them.

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace ostrel::engine {
namespace {

std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, sep);)
        if (!part.empty()) parts.push_back(part);
    return parts;
}

std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        pclose(p);
    }
    return out;
}

TEST(WideObjects, ExportOnlyTables) {
    const std::vector<std::string> wide = split(OSTREL_WIDE_OBJECTS, '|');
    const std::vector<std::string> avx512 = split(OSTREL_AVX512_OBJECTS, '|');
    ASSERT_GE(wide.size(), 3u) << "the *_wide.cpp objects were not found";
    ASSERT_GE(avx512.size(), 2u) << "the *_avx512.cpp objects were not found";
    std::vector<std::string> objects = wide;
    objects.insert(objects.end(), avx512.begin(), avx512.end());
    for (const std::string& obj : objects) {
        const std::string listing = run("nm --defined-only --extern-only '" + obj + "'");
        ASSERT_FALSE(listing.empty()) << obj << ": nm printed nothing";
        int tables = 0;
        for (const std::string& line : split(listing, '\n')) {
            // "<address> <type> <name>"
            const std::vector<std::string> f = split(line, ' ');
            ASSERT_EQ(f.size(), 3u) << line;
            const std::string& type = f[1];
            const std::string& name = f[2];
            if (name == "DW.ref.__gxx_personality_v0") continue;  // unwinding data, no code
            EXPECT_TRUE(type == "D" || type == "R")
                << obj << " exports " << name << " (" << type << ")";
            tables += name.find('k') != std::string::npos ? 1 : 0;
        }
        EXPECT_GT(tables, 0) << obj << " exports no table";
    }
}

}  // namespace
}  // namespace ostrel::engine
