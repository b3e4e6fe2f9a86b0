/*
 * Implements the CLAP "clap.state" extension. The C entry points `save` and `load` are bound into
 * `kState`. Each one checks the plugin pointer, the main-thread state and the stream, then hands
 * off to `save_state` or `load_state` and turns any failure text into a host log line.
 * `save_state` first pumps pending host changes into the editor, then encodes the table, the model
 * values, the UI text pairs and the zoom. `load_state` decodes the whole blob before it borrows
 * the editor. It applies values and UI together, then asks the host to rescan values and to flush.
 * `ui_to_pairs` and `ui_from_pairs` map between `UiState` and the codec's snapshot types.
 */
#include "quillet-clap/state_ext.h"

#include <exception>

#include "quillet-clap/clap.h"
#include "quillet-clap/gui_ext.h"
#include "quillet-clap/host_log.h"

namespace quillet::clap {

namespace {

// Yields null when the host or its get_extension is missing, so every caller must test the result
// before calling through it.
const clap_host_params_t* host_params(const clap_host_t* host) noexcept {
    if (host == nullptr || host->get_extension == nullptr) return nullptr;
    return static_cast<const clap_host_params_t*>(host->get_extension(host, CLAP_EXT_PARAMS));
}

bool save(const clap_plugin_t* p, const clap_ostream_t* stream) noexcept {
    // An unknown plugin pointer returns false without a log line, because there is then no host to
    // log to.
    Clap* self = Clap::from(p);
    if (self == nullptr) return false;
    MainThread* main = self->main_thread();
    if (main == nullptr || stream == nullptr || stream->write == nullptr) {
        host_misuse(self->host(), "state save before init or without a stream");
        return false;
    }
    // The function is noexcept, so an exception escaping here would call std::terminate inside the
    // host; catching keeps every failure a plain false.
    try {
        auto bytes = save_state(*main);
        if (bytes) {
            // The callback only forwards each chunk to the host stream and returns its raw int64
            // result; deciding what counts as progress or failure is left to write_all.
            auto written = write_all(*bytes, [&](const uint8_t* data, uint64_t size) {
                return stream->write(stream, data, size);
            });
            if (written) return true;
            host_log(self->host(), CLAP_LOG_ERROR, written.error().c_str());
            return false;
        }
        host_log(self->host(), CLAP_LOG_ERROR, bytes.error().c_str());
    } catch (const std::exception& e) {
        host_log(self->host(), CLAP_LOG_ERROR, e.what());
    } catch (...) {
    }
    return false;
}

bool load(const clap_plugin_t* p, const clap_istream_t* stream) noexcept {
    Clap* self = Clap::from(p);
    if (self == nullptr) return false;
    MainThread* main = self->main_thread();
    if (main == nullptr || stream == nullptr || stream->read == nullptr) {
        host_misuse(self->host(), "state load before init or without a stream");
        return false;
    }
    try {
        auto bytes = read_all(
            [&](uint8_t* data, uint64_t size) { return stream->read(stream, data, size); });
        if (!bytes) {
            // Ordinary read failures log only the generic read text; a TooLarge stream is reported
            // like a blob that fails to decode, with one line on stderr and the invalid-state text
            // in the host log.
            std::string why(kReadFailedText);
            if (bytes.error() == ReadError::TooLarge) {
                const DecodeError too_large{DecodeError::Kind::TooLarge};
                report_to_stderr(self->definition().info().id, too_large.text());
                why = invalid_state_text(too_large);
            }
            host_log(self->host(), CLAP_LOG_ERROR, why.c_str());
            return false;
        }
        auto loaded = load_state(*main, *bytes, self->definition().info().id);
        if (loaded) return true;
        host_log(self->host(), CLAP_LOG_ERROR, loaded.error().c_str());
    } catch (const std::exception& e) {
        host_log(self->host(), CLAP_LOG_ERROR, e.what());
    } catch (...) {
    }
    return false;
}

}  // namespace

// Fields are in clap_plugin_state_t order (save, then load); constinit makes the table
// constant-initialized, so it is ready before any dynamic initializer could ask for the extension.
constinit const clap_plugin_state_t kState{&save, &load};

std::vector<TextPair> ui_to_pairs(const UiState& ui) {
    UiSnapshot snap;
    snap.pages = ui.pages;
    snap.preset_name = ui.preset_name;
    snap.preset_comment = ui.preset_comment;
    // Only Factory keeps its kind; every other place is written as User with its name.
    // ui_from_pairs then reads a User entry with an empty name back as top_level and any other
    // name as a folder.
    if (ui.preset_place) {
        const bool factory = ui.preset_place->kind == Place::Kind::Factory;
        snap.preset_place = ParsedPlace{
            factory ? ParsedPlace::Kind::Factory : ParsedPlace::Kind::User, ui.preset_place->name};
    }
    snap.modified = ui.modified;
    return ui_pairs(snap);
}

UiState ui_from_pairs(std::span<const TextPair> pairs) {
    UiRestore read = read_ui_pairs(pairs);
    UiState ui;
    ui.pages = std::move(read.pages);
    ui.preset_name = std::move(read.preset_name);
    ui.preset_comment = std::move(read.preset_comment);
    if (read.preset_place) {
        // The bindings refer into `read`, so `name` is moved out of the restore result rather than
        // copied.
        auto& [kind, name] = *read.preset_place;
        if (kind == ParsedPlace::Kind::Factory)
            ui.preset_place = Place::factory(std::move(name));
        else if (name.empty())
            ui.preset_place = Place::top_level();
        else
            ui.preset_place = Place::folder(std::move(name));
    }
    ui.modified = read.modified;
    return ui;
}

std::expected<std::vector<uint8_t>, std::string> save_state(MainThread& main) {
    // Take in what the host changed first, so the blob holds the values the host last saw.
    if (auto editor = main.editor.try_borrow_mut()) main.pumped += (*editor)->pump();
    auto editor = main.editor.try_borrow();
    if (!editor) return std::unexpected(std::string(kEditorBusyText));
    const EditorState& state = **editor;
    return encode(state.table(), state.model().values(), ui_to_pairs(state.ui_state()), main.zoom);
}

std::expected<void, std::string> load_state(MainThread& main, std::span<const uint8_t> bytes,
                                            std::string_view plugin_id) {
    const ParamIds& ids = main.shared->param_ids;
    // Each stored id is turned into a table index through ParamIds, so a blob written with ids
    // still loads by position.
    auto decoded = decode(bytes, [&](uint32_t id) { return ids.index(id); });
    if (!decoded) {
        report_to_stderr(plugin_id, decoded.error().text());
        return std::unexpected(invalid_state_text(decoded.error()));
    }
    // The patch and the UI state are built before the editor is borrowed, so a decode failure
    // leaves the instance untouched.
    std::vector<std::pair<uint32_t, float>> patch;
    patch.reserve(decoded->values.size());
    for (const IndexedValue& v : decoded->values) patch.emplace_back(v.index, v.value);
    const UiState ui = ui_from_pairs(decoded->ui);
    {
        auto editor = main.editor.try_borrow_mut();
        if (!editor) return std::unexpected(std::string(kEditorBusyText));
        // Pending host values are taken in first, so the loaded patch applied next overrides them
        // rather than being overwritten by them.
        main.pumped += (*editor)->pump();
        (*editor)->handle_host(patch);
        (*editor)->restore_ui_state(ui);
    }
    // Hosts without "clap.params" or without rescan are skipped silently; the load still succeeds.
    if (const auto* params = host_params(main.host); params != nullptr && params->rescan != nullptr)
        params->rescan(main.host, CLAP_PARAM_RESCAN_VALUES);
    // With no editor window open the zoom is only stored; with one open the host resizes first.
    if (decoded->zoom) restore_zoom(main, *decoded->zoom);
    request_host_flush(main);
    return {};
}

}  // namespace quillet::clap
