/*
 * Checks how a preset session's factory table and user store become the browser's place rows. It
 * also checks how presets are listed for a place or found by a search across every place, which
 * place opens first, and how a row list scrolls to centre a row. Each test builds its session
 * through session_with_store, which gives the session a MemoryStore and points it at the static
 * factory table.
 */
#include "quillet/preset_places.h"

#include <gtest/gtest.h>

#include "quillet-model/memory_store.h"

namespace quillet {
namespace {

// Bell appears twice, so the FACTORY section must list it only once. Ice Field sits in Bell
// without Bell in its name, which shows that search matches preset names and not category names.
const FactoryPreset kFactory[] = {
    {"Bell", "Bell Jar", "name = Bell Jar\n"},
    {"Keys", "Glass", "name = Glass\n"},
    {"Bell", "Ice Field", "name = Ice Field\n"},
};

// Organs holds one preset, Loose has no folder and so goes under Uncategorised, and Empty is a
// folder with no presets.
PresetSession session_with_store() {
    PresetSession s;
    auto store = std::make_unique<MemoryStore>();
    (void)store->write({"Bellows", "Organs"}, "name = Bellows\n");
    (void)store->write({"Loose", std::nullopt}, "name = Loose\n");
    (void)store->add_folder("Empty");
    s.store.emplace(std::move(store));
    s.factory = kFactory;
    return s;
}

std::vector<std::string> labels(const auto& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.label);
    return out;
}

TEST(PresetPlaces, RowsListCategoriesThenUserFolders) {
    PresetSession s = session_with_store();
    // Empty comes before Organs although Organs was written first, so user folders are not listed
    // in creation order.
    EXPECT_EQ(labels(place_rows(s)),
              (std::vector<std::string>{"FACTORY", "   Bell", "   Keys", "USER", "   Uncategorised",
                                        "   Empty", "   Organs", "+ New Folder"}));
    PresetSession bare;
    EXPECT_EQ(labels(place_rows(bare)),
              (std::vector<std::string>{"USER", "   Uncategorised", "+ New Folder"}));
}

TEST(PresetPlaces, SearchMatchesNamesInAnyCaseWithTheirPlaces) {
    PresetSession s = session_with_store();
    const auto entries = preset_entries(s);
    EXPECT_EQ(labels(listed_presets(entries, Place::factory("Bell"), "")),
              (std::vector<std::string>{"Bell Jar", "Ice Field"}));
    // A non-empty query is trimmed and ignores case, and it searches every place, so the Bell
    // place no longer limits it. Each hit carries its place after its name.
    EXPECT_EQ(labels(listed_presets(entries, Place::factory("Bell"), "  BELL ")),
              (std::vector<std::string>{"Bell Jar  \u00b7  Factory \u00b7 Bell",
                                        "Bellows  \u00b7  User \u00b7 Organs"}));
    EXPECT_EQ(labels(listed_presets(entries, Place::factory("Keys"), "loo")),
              (std::vector<std::string>{"Loose  \u00b7  User \u00b7 Uncategorised"}));
}

TEST(PresetPlaces, InitialPlaceAndCentredScroll) {
    PresetSession s = session_with_store();
    const auto entries = preset_entries(s);
    EXPECT_EQ(initial_place(s, entries), Place::factory("Bell"));
    s.name = "Bellows";
    EXPECT_EQ(initial_place(s, entries), Place::folder("Organs"));
    // An explicit place wins over the place found from the preset name.
    s.place = Place::top_level();
    EXPECT_EQ(initial_place(s, entries), Place::top_level());

    EXPECT_EQ(centred_scroll(0, 100, 180), 0.0f);
    // Rows are 18 high here. Row 50 starts at 900, and centring it in 180 pixels subtracts (180 -
    // 18) / 2 = 81. Row 99 clamps to the last full page, 1800 - 180.
    EXPECT_EQ(centred_scroll(50, 100, 180), 50 * 18 - 81.0f);
    EXPECT_EQ(centred_scroll(99, 100, 180), 100 * 18 - 180.0f);
    EXPECT_EQ(centred_scroll(2, 3, 180), 0.0f);  // everything fits
}

}  // namespace
}  // namespace quillet
