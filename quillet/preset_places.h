#pragma once
// What the preset browser lists: the places column (factory categories, the user folders, the
// new-folder row) and the presets of the selected place or of a search, with the scroll that
// brings a row to the middle. Pure functions over the preset session; main thread only.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillet/preset_commands.h"

namespace quillet {

struct PlaceRow {
    enum class Kind : uint8_t { Header, Place, NewFolder };
    Kind kind = Kind::Header;
    std::string label;           // as shown; place rows are indented by three blanks
    std::optional<Place> place;  // Place rows only
};

// "FACTORY" and its categories in order of first appearance (only with factory presets),
// "USER", "Uncategorised" and the store's folders, then "+ New Folder".
std::vector<PlaceRow> place_rows(PresetSession& session);

struct ListedPreset {
    PresetEntry entry;
    std::string label;
};

// With an empty search (after trimming): the entries of the selected place, by name. With a
// search: every entry whose lower-cased name contains the lower-cased search text, in entry
// order, labelled with its place ("Glass  ·  Factory · Keys").
std::vector<ListedPreset> listed_presets(const std::vector<PresetEntry>& entries,
                                         const Place& selected, std::string_view search);

// The place the browser opens on: the current place; else the place of the first entry named
// like the current preset; else the first factory category; else the top level.
Place initial_place(const PresetSession& session, const std::vector<PresetEntry>& entries);

// The scroll offset that shows row `index` in the middle of a list `visible` units high with
// `rows` rows, clamped to the list.
float centred_scroll(std::size_t index, std::size_t rows, float visible, float row_height = 18.0f);

}  // namespace quillet
