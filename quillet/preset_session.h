#pragma once
// The editor's preset state: which preset is loaded, where it lives, whether the sound has been
// changed since, and the presets the editor can reach (the user store and the factory table).
// Part of the editor state; main thread only. It lives as long as the editor state.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "quillet-model/app_version.h"
#include "quillet-model/preset.h"
#include "quillet-model/preset_io.h"
#include "quillet-model/preset_store.h"
#include "quillet/random_hooks.h"

namespace quillet {

// Where a preset lives.
struct Place {
    enum class Kind : uint8_t {
        TopLevel,  // a user preset directly in the store root
        Factory,   // a factory preset; `name` is its category
        Folder,    // a user preset in the folder `name`
    };
    Kind kind = Kind::TopLevel;
    std::string name;  // empty for TopLevel

    static Place top_level() { return {Kind::TopLevel, {}}; }
    static Place factory(std::string category) { return {Kind::Factory, std::move(category)}; }
    static Place folder(std::string name) { return {Kind::Folder, std::move(name)}; }
    bool is_user() const { return kind != Kind::Factory; }
    bool operator==(const Place&) const = default;
};

struct PresetSession {
    // The user store (absent until the plug-in gives one) and the factory presets, in factory
    // table order. The factory table is static data of the plug-in.
    std::optional<SharedStore> store;
    std::span<const FactoryPreset> factory;

    // The current preset: its name (absent shows as "Init"), place (absent after Init, Random,
    // an import, or when its file or folder went away) and comment.
    std::optional<std::string> name;
    std::optional<Place> place;
    std::optional<std::string> comment;
    // The folder Save As suggests: set by Random (the sound's flavour), cleared by every load.
    std::optional<std::string> suggested_folder;
    // Set when the editor's changes reach the engine while no preset is being loaded; loading
    // or saving a preset clears it.
    bool modified = false;
    // A short message shown in place of the name (saved, imported, an error); the view clears
    // it 1500 ms after it changed.
    std::optional<std::string> message;
    // The program's identity, stamped into saved presets and checked on imports.
    std::optional<AppVersion> app;
    // The file dialogs of import and export; none where the platform has none.
    std::shared_ptr<PresetIo> io;
    // The place last selected in the preset browser; Save As offers its folder after Init.
    std::optional<Place> browsed_place;
    // True while a preset is being applied, so its values do not mark the sound modified.
    bool loading = false;
    // The Random command's state (see random_preset.h).
    RandomState random;

    // Whether some factory preset has exactly this category.
    bool has_factory_category(std::string_view category) const;
};

}  // namespace quillet
