// ostrel-factory-gen: writes the factory preset table as C++ source at build time.
// Usage: ostrel-factory-gen OUT.inc
// Each recipe becomes a complete preset text (header, format, name, category, author,
// comment, then p0..p333 with their comments) through the preset writer, stored as a raw
// string literal beside its category and name, in table order (category, then name).

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ostrel/src/factory/recipes.h"
#include "quillet-model/preset.h"

namespace {

constexpr char kDelimiter[] = "ostrel_preset";
constexpr std::size_t kLastListedId = 333;  // Delay Colour (334) keeps its default

std::string preset_text(const ostrel::factory::Recipe& r) {
    quillet::Preset p;
    p.name = std::string(r.name);
    p.category = std::string(r.category);
    p.author = "Tolvane Labs";
    p.comment = std::string(r.comment);
    for (std::size_t id = 0; id <= kLastListedId; ++id)
        p.values.push_back({static_cast<uint32_t>(id), r.patch.get(id)});
    return quillet::to_text(p, ostrel::PARAMS);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ostrel-factory-gen OUT.inc\n");
        return 2;
    }
    std::vector<ostrel::factory::Recipe> all = ostrel::factory::recipes();
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
        return a.category != b.category ? a.category < b.category : a.name < b.name;
    });
    std::ostringstream out;
    out << "// Generated at build time by ostrel-factory-gen from ostrel/src/factory: do not "
           "edit.\n"
        << "constexpr quillet::FactoryPreset kFactoryTable[] = {\n";
    for (const auto& r : all) {
        const std::string text = preset_text(r);
        if (text.find(std::string(")") + kDelimiter) != std::string::npos) {
            std::fprintf(stderr, "ostrel-factory-gen: \"%s\" holds the literal delimiter\n",
                         std::string(r.name).c_str());
            return 1;
        }
        out << "    {\"" << r.category << "\", \"" << r.name << "\",\n     R\"" << kDelimiter << "("
            << text << ")" << kDelimiter << "\"},\n";
    }
    out << "};\n";
    std::ofstream f(argv[1], std::ios::binary | std::ios::trunc);
    f << out.str();
    if (!f.flush()) {
        std::fprintf(stderr, "ostrel-factory-gen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
