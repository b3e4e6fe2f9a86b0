#pragma once
// Where a host finds a plug-in's presets and how it names one: the factory presets inside the
// plug-in, each under the load key "Category/Name", and user preset files on disk. Shared by
// the preset-discovery provider (which reports them) and "clap.preset-load" (which loads
// them), so both agree on names and keys. Reads files; writes nothing. Any thread.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "quillet-model/preset.h"
#include "quillet/preset_session.h"

namespace quillet::clap {

// Preset files are small text files; anything larger is refused unread.
inline constexpr std::size_t kMaxPresetFileBytes = 1u << 20;

// The file extension of preset files, without the dot.
inline constexpr char kPresetFileExtension[] = "preset";

// A failed look-up: the reason, and the system's error number when one applies (else 0).
struct PresetError {
    std::string message;
    int32_t os_error = 0;
};

// A preset found at a location, ready to load: its record (named as the browser names it) and
// where it lives (absent for a file outside the user preset folder).
struct LocatedPreset {
    Preset preset;
    std::optional<Place> place;
};

// "Category/Name".
std::string factory_load_key(const FactoryPreset& preset);

// The factory preset with that load key; error "no factory preset "{key}"".
std::expected<LocatedPreset, PresetError> factory_preset_by_key(
    std::span<const FactoryPreset> factory, std::string_view key);

// Where a file lies in the user preset folder `root`: directly in it (the top level) or in one
// of its folders, as a ".preset" file the store lists. None for any other file, and when there
// is no root or it does not exist.
std::optional<Place> place_in_store(const std::optional<std::filesystem::path>& root,
                                    const std::filesystem::path& file);

// Reads and parses a preset file. A file in the user preset folder is named after the file, as
// the store names it; any other file by its name line (its file name when that is empty).
// Errors read "{path}: {reason}" (the system's text for an unreadable file, with its error
// number; the line and reason for one that does not parse).
std::expected<LocatedPreset, PresetError> read_preset_file(
    const std::optional<std::filesystem::path>& root, const std::filesystem::path& file);

}  // namespace quillet::clap
