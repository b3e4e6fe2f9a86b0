/*
 * Finds presets. It builds and matches "Category/Name" keys for factory presets, reads and parses
 * preset files, and decides whether and where a file sits in the user preset store.
 * read_preset_file calls place_in_store after parsing, and the place it gets decides which name
 * the preset keeps.
 */
#include "quillet-clap/preset_locations.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "quillet-host-native/file_io.h"
#include "quillet-model/preset_names.h"

namespace quillet::clap {

namespace fs = std::filesystem;

std::string factory_load_key(const FactoryPreset& preset) {
    std::string key(preset.category);
    key += '/';
    key += preset.name;
    return key;
}

std::expected<LocatedPreset, PresetError> factory_preset_by_key(
    std::span<const FactoryPreset> factory, std::string_view key) {
    for (const FactoryPreset& f : factory) {
        // Compared as "Category/Name" in one piece, so a name with a slash in it still works.
        if (key.size() != f.category.size() + 1 + f.name.size() || !key.starts_with(f.category) ||
            key[f.category.size()] != '/' || !key.ends_with(f.name))
            continue;
        // Only the matching entry is parsed. If it fails to parse, the search stops there instead
        // of trying later entries.
        auto parsed = parse(f.text);
        if (!parsed)
            return std::unexpected(
                PresetError{"factory preset \"" + std::string(key) + "\": " + parsed.error()});
        parsed->name = std::string(f.name);
        return LocatedPreset{std::move(*parsed), Place::factory(std::string(f.category))};
    }
    return std::unexpected(PresetError{"no factory preset \"" + std::string(key) + "\""});
}

std::optional<Place> place_in_store(const std::optional<fs::path>& root, const fs::path& file) {
    // Only files with the preset extension are placed, and only when a root exists. A stem that is
    // empty or starts with a dot is refused.
    if (!root || file.extension() != std::string(".") + kPresetFileExtension) return std::nullopt;
    const std::string stem = file.stem().string();
    if (stem.empty() || stem.starts_with('.')) return std::nullopt;
    std::error_code ec;
    // The root and the file's folder are both canonicalised, so links and relative paths compare
    // by real location. Any failure means the file is not in the store.
    const fs::path canonical_root = fs::canonical(*root, ec);
    if (ec) return std::nullopt;
    const fs::path dir =
        fs::canonical(file.parent_path().empty() ? fs::path(".") : file.parent_path(), ec);
    if (ec) return std::nullopt;
    if (dir == canonical_root) return Place::top_level();
    // Only the root itself or a folder directly below it counts. For example, root/Pads/a.preset
    // is in folder "Pads", while root/Pads/Soft/a.preset is not in the store.
    if (dir.parent_path() != canonical_root) return std::nullopt;
    // A folder the store lists: a real directory (not a link) with a folder name it accepts.
    const fs::path folder = *root / dir.filename();
    // The symlink check uses the root joined with the folder name, not the canonical path, so a
    // linked folder is refused even though its target matched.
    if (fs::is_symlink(folder, ec) || !fs::is_directory(folder, ec)) return std::nullopt;
    auto name = valid_folder_name(dir.filename().string());
    // valid_folder_name must return the name unchanged; a name it would alter is refused.
    if (!name || *name != dir.filename().string()) return std::nullopt;
    return Place::folder(std::move(*name));
}

std::expected<LocatedPreset, PresetError> read_preset_file(const std::optional<fs::path>& root,
                                                           const fs::path& file) {
    const std::string shown = file.string();
    // The system's error number for a file that is missing or out of reach.
    struct stat st {};
    // stat runs first so errno can be kept for a missing or unreachable file. Read and parse
    // failures carry no error number.
    if (::stat(file.c_str(), &st) != 0) {
        const int error = errno;
        return std::unexpected(PresetError{shown + ": " + native::system_error_text(error), error});
    }
    auto text = native::read_text_file(file, kMaxPresetFileBytes);
    if (!text) return std::unexpected(PresetError{shown + ": " + text.error()});
    auto parsed = parse(*text);
    if (!parsed) return std::unexpected(PresetError{shown + ": " + parsed.error()});
    LocatedPreset found{std::move(*parsed), place_in_store(root, file)};
    // A file in the store, or one whose text gives no name, takes its stem as its name. For
    // example, root/Pads/Warm.preset is named "Warm".
    if (found.place || found.preset.name.empty()) found.preset.name = file.stem().string();
    return found;
}

}  // namespace quillet::clap
