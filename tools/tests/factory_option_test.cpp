/*
 * Checks the factory preset table as the render tool exposes it: the listing text, lookup by key,
 * the parameter values a lookup returns, the lookup errors, and the --list-factory and --factory
 * options.
 */
#include "tools/render/factory_option.h"

#include <gtest/gtest.h>

#include <array>
#include <sstream>

#include "ostrel/src/factory_presets.h"
#include "ostrel/src/param_table.h"
#include "quillet-model/preset.h"
#include "tools/render/cli.h"

namespace ostrel::render {
namespace {

// The listing has one "Category/Name" line per table entry, in table order, with nothing before,
// between or after. i therefore ends at exactly the preset count.
TEST(FactoryOption, ListsEveryPresetAsCategorySlashNameInTableOrder) {
    std::istringstream in(factory_list_text());
    std::string line;
    std::size_t i = 0;
    const auto table = factory_presets();
    while (std::getline(in, line)) {
        ASSERT_LT(i, table.size());
        EXPECT_EQ(line, std::string(table[i].category) + "/" + std::string(table[i].name));
        ++i;
    }
    EXPECT_EQ(i, kFactoryPresetCount);
}

// A lookup matches either the whole key or a name alone, ignoring case. Every form listed here
// resolves to the same entry.
TEST(FactoryOption, FindsPresetsByFullKeyOrUniqueNameIgnoringCase) {
    for (std::string_view key : {"Utility/Chaos", "utility/chaos", "Chaos", "CHAOS"}) {
        auto v = factory_values(key);
        ASSERT_TRUE(v.has_value()) << key << ": " << v.error();
        EXPECT_EQ(v->category, "Utility");
        EXPECT_EQ(v->name, "Chaos");
    }
    auto v = factory_values("Pad/Tidal Lock");
    ASSERT_TRUE(v.has_value());
    // Every parameter, with the values the editor applies (p334 at its default).
    ASSERT_EQ(v->values.size(), kParamCount);
    // The expected values come from parsing that table entry's text directly and applying it to
    // PARAMS. The lookup must then pair each parameter's clap_id with the same value, in PARAMS
    // order.
    auto preset = quillet::parse(factory_presets()[40].text);
    ASSERT_TRUE(preset.has_value());
    ASSERT_EQ(preset->name, "Tidal Lock");
    const std::vector<float> want = quillet::values_for(*preset, PARAMS);
    for (std::size_t i = 0; i < kParamCount; ++i) {
        EXPECT_EQ(v->values[i].first, PARAMS[i].clap_id);
        EXPECT_EQ(v->values[i].second, want[i]) << i;
    }
}

TEST(FactoryOption, UnknownOrMisfiledNamesFail) {
    struct Case {
        std::string_view key, message;
    };
    // A real name under the wrong category, and a category with an empty name, both fail in the
    // same way as an unknown name.
    const std::array cases = {
        Case{"Nonesuch", "no factory preset \"Nonesuch\" (see --list-factory)"},
        Case{"Bass/Chaos", "no factory preset \"Bass/Chaos\" (see --list-factory)"},
        Case{"Utility/", "no factory preset \"Utility/\" (see --list-factory)"},
    };
    for (const Case& c : cases) {
        auto v = factory_values(c.key);
        ASSERT_FALSE(v.has_value()) << c.key;
        EXPECT_EQ(v.error(), c.message);
    }
}

// --list-factory is accepted on its own. Giving --factory twice is refused even when the two uses
// are written in different forms.
TEST(FactoryOption, CommandLineTakesListAndPreset) {
    const std::array<std::string_view, 1> list = {"--list-factory"};
    auto o = parse_command_line(list);
    ASSERT_TRUE(o.has_value()) << o.error();
    EXPECT_TRUE(o->list_factory);

    const std::array<std::string_view, 5> render = {"--factory", "Bell/Angelus", "--demo", "-o",
                                                    "x.wav"};
    o = parse_command_line(render);
    ASSERT_TRUE(o.has_value()) << o.error();
    EXPECT_EQ(o->factory, "Bell/Angelus");

    const std::array<std::string_view, 6> twice = {"--factory", "A",  "--factory=B",
                                                   "--demo",    "-o", "x.wav"};
    o = parse_command_line(twice);
    ASSERT_FALSE(o.has_value());
    EXPECT_EQ(o.error(), "--factory given twice");
}

}  // namespace
}  // namespace ostrel::render
