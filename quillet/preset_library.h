#pragma once
// Preset libraries: one text file ("# quillet preset library", extension "presetbank") that
// carries many presets and the folders they live in, so a whole user collection moves in one
// go. The reader, the writer, and the import into a user store with clash renaming and a
// one-line report. Main thread (the store belongs to the editor state's thread).

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quillet-model/app_version.h"
#include "quillet-model/preset_store.h"

namespace quillet {

inline constexpr std::string_view kLibraryHeader = "# quillet preset library";
inline constexpr unsigned kLibraryFormat = 1;

struct Library {
    std::vector<std::string> folders;                         // empty folder sections, file order
    std::vector<std::pair<PresetPath, std::string>> presets;  // section texts, not parsed yet
    std::optional<std::string> product;
    std::optional<std::string> version;
    bool operator==(const Library&) const = default;
};

struct LibraryImport {
    std::vector<std::string> errors;  // in the order they arose
    std::size_t imported = 0;         // presets written
    std::size_t renamed = 0;          // written under another name than their section gave
};

// A folder of the store as the import sees it: its name (absent: the top level) and the
// lower-cased names of the presets it holds, growing as the import writes.
struct ImportFolder {
    std::optional<std::string> name;
    std::vector<std::string> lower_names;
};

// True when the first non-blank line, trimmed, is the library header.
bool is_library(std::string_view text);

// Reads a library text. Fails as a whole only on the header, a bad header line or an
// unsupported version; sections are kept as written.
std::expected<Library, std::string> parse_library(std::string_view text);

// Every user preset of the store as a library, folders in tree order (an empty folder as a
// folder section), and the number of presets written. Presets that can't be read are left out.
std::pair<std::string, std::size_t> export_library(PresetStore& store,
                                                   const std::optional<AppVersion>& app);

// Writes the library's folders and presets into the store. Never replaces a preset: a name
// taken in the folder (ignoring case) becomes "Name 2", "Name 3"... Each bad entry is one
// error and is skipped; the rest go on.
LibraryImport import_library(PresetStore& store, const Library& library,
                             const std::optional<AppVersion>& app);

// The working folder for a section's folder (absent: the top level): an existing folder
// matched ignoring case keeps its spelling; a new one is added to the store and the list.
std::expected<std::size_t, std::string> folder_index(PresetStore& store,
                                                     std::vector<ImportFolder>& working,
                                                     const std::optional<std::string>& folder);

// "Imported 3 presets (1 renamed, 2 skipped: <first error>)".
std::string summary(const LibraryImport& import);

}  // namespace quillet
