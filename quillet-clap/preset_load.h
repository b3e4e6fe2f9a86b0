#pragma once
// "clap.preset-load": the host loads a preset its browser found through preset discovery,
// from the location and load key the provider reported: a factory preset inside the plug-in
// by its "Category/Name" key, or a preset file by its path. Main thread only, with or without
// an open editor and whether the instance is active or not.
//
// The preset reaches the editor's model as a whole patch from the host (the engine changes
// patch cleanly at its next block), its name, comment and place become the editor's current
// ones, and the host is told to rescan the values. The host's own "clap.preset-load" hears
// `loaded`, or `on_error` with the reason when nothing was loaded; a failure changes nothing.

#include <cstdint>
#include <expected>

#include "quillet-clap/clap_abi.h"
#include "quillet-clap/main_thread.h"
#include "quillet-clap/preset_locations.h"
#include "quillet-clap/quillet_plugin.h"

namespace quillet::clap {

extern const clap_plugin_preset_load_t kPresetLoad;

// Whether `id` names "clap.preset-load" (the standard id or its older form).
bool is_preset_load_id(const char* id) noexcept;

// The preset at a discovery location. Errors: "a factory preset needs a load key", "no
// factory preset "{key}"", "no preset file given", the file's read or parse error, the
// compatibility check's reason for a file from outside the user preset folder, and
// "unknown preset location kind {kind}".
std::expected<LocatedPreset, PresetError> find_preset(const QuilletPlugin& definition,
                                                      uint32_t location_kind, const char* location,
                                                      const char* load_key);

// Finds the preset and loads it into the instance; fails with "editor state is busy" while the
// editor state is held, changing nothing.
std::expected<void, PresetError> load_preset_at(MainThread& main, const QuilletPlugin& definition,
                                                uint32_t location_kind, const char* location,
                                                const char* load_key);

}  // namespace quillet::clap
