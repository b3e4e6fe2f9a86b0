#pragma once
// The editor's preset operations: loading, stepping, saving, Init and imports, and the
// commands the view carries out for the preset controls. They keep the preset state (name,
// place, comment, message, modified mark) and reach the engine through the editor state's
// edits, with a clean patch change. Main thread only.

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillet-model/preset.h"
#include "quillet/editor_commands.h"
#include "quillet/editor_state.h"

namespace quillet {

// A preset the editor can reach: factory presets in table order, then the user presets in the
// store's tree order.
struct PresetEntry {
    std::string name;
    Place place;
    bool operator==(const PresetEntry&) const = default;
};

std::vector<PresetEntry> preset_entries(PresetSession& session);
// The text of an entry; none when it has gone.
std::optional<std::string> entry_text(PresetSession& session, const PresetEntry& entry);

// Every parameter to its default; the name shows as "Init" and the place is dropped.
void init_preset(EditorState& state);
// Loads an entry (its text read, parsed and named after the entry) and sets its place.
std::expected<void, std::string> load_entry(EditorState& state, const PresetEntry& entry);
// The next or previous entry, wrapping; the first (or last) when the current one is unknown.
std::expected<void, std::string> step_preset(EditorState& state, bool forward);

// The current values as a preset with the program's identity and the current comment.
Preset capture_preset(const EditorState& state, std::string_view name);
std::string current_preset_text(const EditorState& state);
// Writes the current sound as a user preset; on success it becomes the current preset.
std::expected<void, std::string> write_user_preset(EditorState& state, std::string_view name,
                                                   const std::optional<std::string>& folder);

enum class SaveOutcome { Saved, NeedsSaveAs };
// Saves over the current user preset, or says Save As is needed (Init, factory, no place).
std::expected<SaveOutcome, std::string> save_preset_in_place(EditorState& state);

// Loads a preset text from outside the store (checked against the program's identity); the
// place stays absent. Returns the preset's name.
std::expected<std::string, std::string> import_preset_text(EditorState& state,
                                                           std::string_view text);
// A library goes into the store with its one-line summary as the message; a single preset is
// loaded ("Imported “name”"); a failure reads "Couldn't import: {}".
void import_and_flash(EditorState& state, std::string_view text);
// Dropped files whose names are preset or library files, each read and imported in turn.
// True when at least one such file was among them.
bool import_dropped_files(EditorState& state, std::span<const std::string> paths);

// The view's commands for the preset controls, drops and file dialog events.
class PresetCommands : public EditorCommands {
  public:
    // The preset browser, when the editor has a store.
    std::shared_ptr<Panel> open_browser(EditorState& state, ControlId control) override;
    std::shared_ptr<Panel> step_preset(EditorState& state, uint8_t direction) override;
    // Saves over the current user preset, or opens Save As when there is none.
    std::shared_ptr<Panel> save_preset(EditorState& state) override;
    std::shared_ptr<Panel> save_preset_as(EditorState& state) override;
    std::shared_ptr<Panel> init_patch(EditorState& state) override;
    std::shared_ptr<Panel> random_patch(EditorState& state) override;
    bool import_drop(EditorState& state, const RawInput& input) override;
    void poll(EditorState& state) override;
};

}  // namespace quillet
