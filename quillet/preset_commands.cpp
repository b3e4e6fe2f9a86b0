/*
 * Implements the editor's preset operations over the session held by the editor state.
 * preset_entries lists factory presets, then store presets, and entry_text fetches an entry's
 * text; load_entry, step_preset and the import paths parse that text and pass it to load_preset
 * before setting the session's place. Saving captures the current values, writes them through the
 * store and makes the written preset current. The PresetCommands methods wrap these for the view,
 * turning errors into the editor's message and returning a panel only when a dialog or the browser
 * opens; poll takes one file dialog event per call.
 */
#include "quillet/preset_commands.h"

#include <algorithm>
#include <filesystem>

#include "quillet-host-native/file_io.h"
#include "quillet-model/preset_names.h"
#include "quillet/preset_browser.h"
#include "quillet/preset_library.h"
#include "quillet/preset_save_as.h"
#include "quillet/random_preset.h"

namespace quillet {

namespace {

// The fallback name that init_preset loads and that current_preset_text uses when the session has
// no name.
constexpr std::string_view kInitName = "Init";

// Wraps a name in curly quotes for messages, so Pad shows as “Pad”.
std::string typographic(std::string_view name) {
    return "\u201c" + std::string(name) + "\u201d";
}

// False when a is empty, so an absent current place never matches any entry.
bool same_place(const std::optional<Place>& a, const Place& b) {
    return a && *a == b;
}

// Only folder places give a folder for a PresetPath; top-level user presets and factory places
// give none.
std::optional<std::string> folder_of(const Place& p) {
    if (p.kind == Place::Kind::Folder) return p.name;
    return std::nullopt;
}

}  // namespace

// Factory entries take their category as the place; in the store tree, a folder without a name
// stands for the top level.
std::vector<PresetEntry> preset_entries(PresetSession& session) {
    std::vector<PresetEntry> entries;
    for (const FactoryPreset& f : session.factory)
        entries.push_back({std::string(f.name), Place::factory(std::string(f.category))});
    if (session.store) {
        for (const Folder& folder : session.store->tree()) {
            const Place place = folder.name ? Place::folder(*folder.name) : Place::top_level();
            for (const std::string& name : folder.presets) entries.push_back({name, place});
        }
    }
    return entries;
}

std::optional<std::string> entry_text(PresetSession& session, const PresetEntry& entry) {
    // Factory text is matched on both name and category, so equal names in different categories
    // stay distinct.
    if (entry.place.kind == Place::Kind::Factory) {
        for (const FactoryPreset& f : session.factory)
            if (f.name == entry.name && f.category == entry.place.name) return std::string(f.text);
        return std::nullopt;
    }
    // With no store, user entries cannot be read and count as gone.
    if (!session.store) return std::nullopt;
    return session.store->read(PresetPath{entry.name, folder_of(entry.place)});
}

void init_preset(EditorState& state) {
    Preset init;
    init.name = std::string(kInitName);
    state.load_preset(init);
    // Name and place are cleared after loading, so the session holds neither, and displays such as
    // PresetField fall back to showing Init.
    state.presets().name.reset();
    state.presets().place.reset();
}

std::expected<void, std::string> load_entry(EditorState& state, const PresetEntry& entry) {
    const std::optional<std::string> text = entry_text(state.presets(), entry);
    // A missing text becomes a message such as “Pad” has gone.
    if (!text) return std::unexpected(typographic(entry.name) + " has gone");
    auto preset = parse(*text);
    if (!preset) return std::unexpected(typographic(entry.name) + ": " + preset.error());
    // The entry's name replaces whatever name the parsed text carried, so the session shows the
    // name the entry was listed under.
    preset->name = entry.name;
    state.load_preset(*preset);
    state.presets().place = entry.place;
    return {};
}

std::expected<void, std::string> step_preset(EditorState& state, bool forward) {
    PresetSession& session = state.presets();
    // Stepping needs a store even when factory presets exist; the list can only be empty with
    // neither factory nor user presets.
    if (!session.store) return std::unexpected("no presets");
    const std::vector<PresetEntry> entries = preset_entries(session);
    if (entries.empty()) return std::unexpected("no presets");
    // The default target when the current preset is unknown or no longer listed: the first entry
    // forward, the last backward.
    std::size_t target = forward ? 0 : entries.size() - 1;
    if (session.place && session.name) {
        const auto it = std::find_if(entries.begin(), entries.end(), [&](const PresetEntry& e) {
            return e.name == *session.name && same_place(session.place, e.place);
        });
        if (it != entries.end()) {
            // With 5 entries, forward from index 4 gives (4+1)%5 = 0, and backward from 0 gives
            // (0+5-1)%5 = 4; adding the size before subtracting keeps the unsigned index from
            // going below zero.
            const std::size_t at = static_cast<std::size_t>(it - entries.begin());
            target =
                forward ? (at + 1) % entries.size() : (at + entries.size() - 1) % entries.size();
        }
    }
    return load_entry(state, entries[target]);
}

Preset capture_preset(const EditorState& state, std::string_view name) {
    // Product and version are set only when the session has an app; the session's comment is
    // always copied.
    Preset p = capture(name, state.table(), state.model().values());
    const PresetSession& session = state.presets();
    if (session.app) {
        p.product = session.app->product;
        p.version = session.app->version;
    }
    p.comment = session.comment;
    return p;
}

std::string current_preset_text(const EditorState& state) {
    const auto& name = state.presets().name;
    return to_text(capture_preset(state, name ? *name : std::string(kInitName)), state.table());
}

std::expected<void, std::string> write_user_preset(EditorState& state, std::string_view name,
                                                   const std::optional<std::string>& folder) {
    PresetSession& session = state.presets();
    if (!session.store) return std::unexpected("no presets");
    // The checked name, not the raw input, is the one written and then recorded as current.
    const auto checked = valid_name(name);
    if (!checked) return std::unexpected(checked.error());
    const std::string text = to_text(capture_preset(state, *checked), state.table());
    // On a failed write the function returns before touching the session, so the name, place and
    // modified mark stay as they were.
    if (const StoreResult written = session.store->write(PresetPath{*checked, folder}, text);
        !written)
        return std::unexpected(written.error());
    // No folder means the top-level user place.
    std::optional<Place> place = folder ? Place::folder(*folder) : Place::top_level();
    // The plug-in state keeps the preset's name, place and modified mark: the host's project
    // needs saving when they change.
    if (session.name != *checked || session.place != place || session.modified)
        state.mark_state_changed();
    session.name = *checked;
    session.place = std::move(place);
    // Clearing the mark removes the star that PresetField draws.
    session.modified = false;
    return {};
}

std::expected<SaveOutcome, std::string> save_preset_in_place(EditorState& state) {
    PresetSession& session = state.presets();
    // In-place saving needs a user place and a name; Init, factory presets and imported presets
    // (their place reset) all lead to NeedsSaveAs.
    if (!session.place || !session.place->is_user() || !session.name)
        return SaveOutcome::NeedsSaveAs;
    const std::string name = *session.name;
    if (auto written = write_user_preset(state, name, folder_of(*session.place)); !written)
        return std::unexpected(written.error());
    return SaveOutcome::Saved;
}

std::expected<std::string, std::string> import_preset_text(EditorState& state,
                                                           std::string_view text) {
    // The text is parsed and checked against the app's identity before load_preset, so a rejected
    // text leaves the current sound as it was; with no app, any product is accepted.
    auto preset = parse(text);
    if (!preset) return std::unexpected(preset.error());
    if (const auto& app = state.presets().app) {
        if (auto ok = app->accepts(preset->product, preset->version); !ok)
            return std::unexpected(ok.error());
    }
    state.load_preset(*preset);
    // With the place reset, Save asks for Save As instead of overwriting a stored preset.
    state.presets().place.reset();
    return preset->name;
}

void import_and_flash(EditorState& state, std::string_view text) {
    PresetSession& session = state.presets();
    const auto fail = [&](const std::string& error) {
        state.set_message("Couldn't import: " + error);
    };
    // A library goes into the store without changing the current sound; parse, identity and store
    // presence are checked in order, and the first failure becomes the message.
    if (is_library(text)) {
        const auto lib = parse_library(text);
        if (!lib) return fail(lib.error());
        if (session.app) {
            if (auto ok = session.app->accepts(lib->product, lib->version); !ok)
                return fail(ok.error());
        }
        if (!session.store) return fail("this editor keeps no user presets");
        state.set_message(summary(import_library(*session.store, *lib, session.app)));
        return;
    }
    const auto name = import_preset_text(state, text);
    if (!name) return fail(name.error());
    state.set_message("Imported " + typographic(*name));
}

bool import_dropped_files(EditorState& state, std::span<const std::string> paths) {
    bool any = false;
    for (const std::string& path : paths) {
        // Files are picked by name alone; others are skipped silently and do not count toward the
        // result.
        if (!is_import_file(std::filesystem::path(path).filename().string())) continue;
        any = true;
        const auto text = native::read_text_file(path);
        // A file that cannot be read is reported, and the loop goes on to the next file.
        if (!text) {
            state.set_message("Couldn't import: " + text.error());
            continue;
        }
        import_and_flash(state, *text);
    }
    // True even when every matching file failed to read or import, so the drop still counts as
    // handled.
    return any;
}

std::shared_ptr<Panel> PresetCommands::step_preset(EditorState& state, uint8_t direction) {
    // Any non-zero direction steps forward; zero steps back.
    if (auto stepped = quillet::step_preset(state, direction != 0); !stepped)
        state.set_message(stepped.error());
    return nullptr;
}

std::shared_ptr<Panel> PresetCommands::save_preset(EditorState& state) {
    // An error becomes the message, Saved reports the name, and NeedsSaveAs falls through to the
    // Save As dialog, whose panel is returned.
    const auto saved = save_preset_in_place(state);
    if (!saved)
        state.set_message(saved.error());
    else if (*saved == SaveOutcome::Saved)
        state.set_message("Saved " + typographic(*state.presets().name));
    else
        return save_preset_as(state);
    return nullptr;
}

std::shared_ptr<Panel> PresetCommands::save_preset_as(EditorState& state) {
    // The dialog starts in the place the browser last showed.
    return save_as_dialog(state, state.presets().browsed_place);
}

std::shared_ptr<Panel> PresetCommands::open_browser(EditorState& state, ControlId) {
    return PresetBrowser::open(state);
}

std::shared_ptr<Panel> PresetCommands::init_patch(EditorState& state) {
    init_preset(state);
    return nullptr;
}

std::shared_ptr<Panel> PresetCommands::random_patch(EditorState& state) {
    randomise_preset(state);
    return nullptr;
}

bool PresetCommands::import_drop(EditorState& state, const RawInput& input) {
    if (input.kind == RawKind::DropPaths) {
        // The session's I/O handler gets the dropped paths first; only when there is none, or it
        // declines them, are the files read here.
        if (auto& io = state.presets().io; io && io->import_dropped(input.drop.paths)) return true;
        return import_dropped_files(state, input.drop.paths);
    }
    if (input.kind == RawKind::DropText) {
        // Dropped text is always claimed, even when the import fails, since the failure shows as a
        // message.
        import_and_flash(state, input.drop.text);
        return true;
    }
    return false;
}

void PresetCommands::poll(EditorState& state) {
    auto& io = state.presets().io;
    if (!io) return;
    // Only one event is handled per call; any others wait for later polls.
    const std::optional<IoEvent> event = io->take_event();
    if (!event) return;
    switch (event->kind) {
        case IoEvent::Kind::Imported:
            import_and_flash(state, event->text);
            break;
        case IoEvent::Kind::Exported:
            state.set_message("Exported " + typographic(event->text));
            break;
        case IoEvent::Kind::Failed:
            state.set_message(event->text);
            break;
    }
}

}  // namespace quillet
