/*
 * Implements "clap.preset-load" and the preset lookup behind it. from_location is the host's entry
 * point. It needs main-thread state, calls load_preset_at, and then tells the host's preset-load
 * extension of the result, falling back to the host log for failures. load_preset_at finds the
 * preset with find_preset, hands it to the editor under a mutable borrow, then asks the host to
 * rescan values and flush. find_preset picks a factory preset by key or reads a file, checking
 * product and version for files outside the user store.
 */
#include "quillet-clap/preset_load.h"

#include <cstring>
#include <exception>
#include <string>

#include "quillet-clap/clap.h"
#include "quillet-clap/host_log.h"
#include "quillet-clap/state_codec.h"
#include "quillet-model/app_version.h"

namespace quillet::clap {

namespace {

const clap_host_preset_load_t* host_preset_load(const clap_host_t* host) noexcept {
    if (host == nullptr || host->get_extension == nullptr) return nullptr;
    const void* ext = host->get_extension(host, CLAP_EXT_PRESET_LOAD);
    // The compat id is asked for only when the standard id returns nothing.
    if (ext == nullptr) ext = host->get_extension(host, CLAP_EXT_PRESET_LOAD_COMPAT);
    return static_cast<const clap_host_preset_load_t*>(ext);
}

const clap_host_params_t* host_params(const clap_host_t* host) noexcept {
    if (host == nullptr || host->get_extension == nullptr) return nullptr;
    return static_cast<const clap_host_params_t*>(host->get_extension(host, CLAP_EXT_PARAMS));
}

// The host hears of a failure through its preset-load extension, else through its log.
void report_failure(const clap_host_t* host, uint32_t kind, const char* location,
                    const char* load_key, const PresetError& error) noexcept {
    const auto* ext = host_preset_load(host);
    // Errors go to the host's extension only when both the extension and its on_error exist;
    // otherwise they go to the host log.
    if (ext != nullptr && ext->on_error != nullptr)
        ext->on_error(host, kind, location, load_key, error.os_error, error.message.c_str());
    else
        host_log(host, CLAP_LOG_ERROR, error.message.c_str());
}

bool from_location(const clap_plugin_t* p, uint32_t kind, const char* location,
                   const char* load_key) noexcept {
    Clap* self = Clap::from(p);
    if (self == nullptr) return false;
    MainThread* main = self->main_thread();
    // Without main-thread state there is no editor to load into, so the call fails before any
    // lookup.
    if (main == nullptr) {
        host_misuse(self->host(), "preset load before init");
        return false;
    }
    try {
        auto loaded = load_preset_at(*main, self->definition(), kind, location, load_key);
        if (loaded) {
            if (const auto* ext = host_preset_load(self->host());
                ext != nullptr && ext->loaded != nullptr) {
                // A key only for a preset inside a container (the plug-in itself).
                const bool in_container = kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN;
                ext->loaded(self->host(), kind, location, in_container ? load_key : nullptr);
            }
            return true;
        }
        // An error result and a standard exception are both reported. Other exceptions are
        // dropped. Every failure returns false.
        report_failure(self->host(), kind, location, load_key, loaded.error());
    } catch (const std::exception& e) {
        report_failure(self->host(), kind, location, load_key, PresetError{e.what()});
    } catch (...) {
    }
    return false;
}

}  // namespace

constinit const clap_plugin_preset_load_t kPresetLoad{&from_location};

bool is_preset_load_id(const char* id) noexcept {
    return id != nullptr && (std::strcmp(id, CLAP_EXT_PRESET_LOAD) == 0 ||
                             std::strcmp(id, CLAP_EXT_PRESET_LOAD_COMPAT) == 0);
}

std::expected<LocatedPreset, PresetError> find_preset(const QuilletPlugin& definition,
                                                      uint32_t location_kind, const char* location,
                                                      const char* load_key) {
    if (location_kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN) {
        if (load_key == nullptr || *load_key == '\0')
            return std::unexpected(PresetError{"a factory preset needs a load key"});
        // factory_preset_by_key's error, such as an unknown key, is returned unchanged.
        return factory_preset_by_key(definition.factory_presets(), load_key);
    }
    if (location_kind != CLAP_PRESET_DISCOVERY_LOCATION_FILE)
        return std::unexpected(
            PresetError{"unknown preset location kind " + std::to_string(location_kind)});
    if (location == nullptr || *location == '\0')
        return std::unexpected(PresetError{"no preset file given"});

    auto found = read_preset_file(definition.user_preset_root(), location);
    // Read and parse errors are passed on as they are.
    if (!found) return found;
    // A file from outside the user preset folder is checked as an import is: it must be made
    // for this product and a version this build reads.
    if (!found->place) {
        const PluginInfo info = definition.info();
        const AppVersion app{std::string(info.name), std::string(info.version)};
        // The check's error text becomes the reason, prefixed with the file path.
        if (auto ok = app.accepts(found->preset.product, found->preset.version); !ok)
            return std::unexpected(PresetError{std::string(location) + ": " + ok.error()});
    }
    return found;
}

std::expected<void, PresetError> load_preset_at(MainThread& main, const QuilletPlugin& definition,
                                                uint32_t location_kind, const char* location,
                                                const char* load_key) {
    auto found = find_preset(definition, location_kind, location, load_key);
    if (!found) return std::unexpected(found.error());
    {
        auto editor = main.editor.try_borrow_mut();
        // find_preset only reads, so a busy editor means nothing has changed yet.
        if (!editor) return std::unexpected(PresetError{std::string(kEditorBusyText)});
        // Take in what the host changed first, so nothing of it arrives after the preset.
        main.pumped += (*editor)->pump();
        (*editor)->load_preset_from_host(found->preset, std::move(found->place));
    }
    if (const auto* params = host_params(main.host); params != nullptr && params->rescan != nullptr)
        params->rescan(main.host, CLAP_PARAM_RESCAN_VALUES);
    request_host_flush(main);
    return {};
}

}  // namespace quillet::clap
