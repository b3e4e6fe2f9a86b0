/*
 * Builds what the preset browser shows from the preset session. place_rows lays out the places
 * column from the factory table and the store tree. listed_presets filters the entries either by
 * the selected place or by a search over all places. initial_place picks the place the browser
 * opens on, and centred_scroll turns a row index into a clamped scroll offset.
 */
#include "quillet/preset_places.h"

#include <algorithm>

#include "quillet-model/preset_names.h"
#include "quillet-model/unicode_text.h"

namespace quillet {

std::vector<PlaceRow> place_rows(PresetSession& session) {
    std::vector<PlaceRow> rows;
    if (!session.factory.empty()) {
        rows.push_back({PlaceRow::Kind::Header, "FACTORY", std::nullopt});
        // Holds views into the factory table, so each category gets one row, in the order of its
        // first preset.
        std::vector<std::string_view> seen;
        for (const FactoryPreset& f : session.factory) {
            if (std::find(seen.begin(), seen.end(), f.category) != seen.end()) continue;
            seen.push_back(f.category);
            rows.push_back({PlaceRow::Kind::Place, "   " + std::string(f.category),
                            Place::factory(std::string(f.category))});
        }
    }
    rows.push_back({PlaceRow::Kind::Header, "USER", std::nullopt});
    bool top = false;
    std::vector<Folder> tree;
    // Without a store the user part holds only the top-level row and the new-folder row.
    if (session.store) tree = session.store->tree();
    for (const Folder& f : tree) {
        if (!f.name) top = true;
        rows.push_back({PlaceRow::Kind::Place, "   " + (f.name ? *f.name : std::string(kRootName)),
                        f.name ? Place::folder(*f.name) : Place::top_level()});
    }
    // When the tree has no unnamed folder, the top-level row is put in front of the folder rows,
    // right after "USER". Example: with two named folders it is inserted two rows before the end.
    if (!top)
        rows.insert(
            rows.end() - static_cast<std::ptrdiff_t>(tree.size()),
            PlaceRow{PlaceRow::Kind::Place, "   " + std::string(kRootName), Place::top_level()});
    rows.push_back({PlaceRow::Kind::NewFolder, "+ New Folder", std::nullopt});
    return rows;
}

std::vector<ListedPreset> listed_presets(const std::vector<PresetEntry>& entries,
                                         const Place& selected, std::string_view search) {
    std::vector<ListedPreset> out;
    const std::string needle = lower_case(trim(search));
    for (const PresetEntry& e : entries) {
        if (needle.empty()) {
            // Without a search only the exact place matches, and the entry order is kept.
            if (e.place == selected) out.push_back({e, e.name});
            continue;
        }
        // A search ignores the selected place and spans every entry.
        if (lower_case(e.name).find(needle) == std::string::npos) continue;
        std::string where;
        switch (e.place.kind) {
            case Place::Kind::Factory:
                where = "Factory \u00b7 " + e.place.name;
                break;
            case Place::Kind::Folder:
                where = "User \u00b7 " + e.place.name;
                break;
            case Place::Kind::TopLevel:
                where = "User \u00b7 " + std::string(kRootName);
                break;
        }
        out.push_back({e, e.name + "  \u00b7  " + where});
    }
    return out;
}

Place initial_place(const PresetSession& session, const std::vector<PresetEntry>& entries) {
    // The first of these that applies wins.
    if (session.place) return *session.place;
    if (session.name)
        for (const PresetEntry& e : entries)
            if (e.name == *session.name) return e.place;
    if (!session.factory.empty())
        return Place::factory(std::string(session.factory.front().category));
    return Place::top_level();
}

float centred_scroll(std::size_t index, std::size_t rows, float visible, float row_height) {
    // Example: index 10, rows 20, visible 90 and height 18 give want 180 - 36 = 144 and most 360 -
    // 90 = 270, so 144. When the list is shorter than the view, most is negative and the result is
    // 0.
    const float want = static_cast<float>(index) * row_height - (visible - row_height) / 2.0f;
    const float most = static_cast<float>(rows) * row_height - visible;
    return std::max(0.0f, std::min(want, most));
}

}  // namespace quillet
