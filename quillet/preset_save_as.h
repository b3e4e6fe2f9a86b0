#pragma once
// The Save As flow of the preset commands and the browser: the dialog with the current name
// (or "New Preset") and the user folders, the folder it starts on, and a save that asks before
// replacing an existing preset. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quillet/editor_state.h"
#include "quillet/save_as.h"

namespace quillet {

// "Uncategorised" first, then the store's folders.
struct SaveAsFolders {
    std::vector<std::string> rows;
    std::size_t selected = 0;
};

// The folders offered and the one chosen at first: the current place when it is a user place;
// else the suggested folder (an existing one matched ignoring ASCII case, or the new name added
// in sort order); else `browsed`, when it is a named user folder; else "Uncategorised".
SaveAsFolders save_as_folders(PresetSession& session, const std::optional<Place>& browsed);

// The editor's size for centring dialogs, layout units; a layout without a size counts as
// large enough for any panel.
dialog::Size editor_size(const EditorState& state);

// The Save As dialog. Saving checks the name, asks "Replace “name”?" (replacing the dialog)
// when the preset exists, writes it and closes with the message "Saved “name”".
std::shared_ptr<SaveAs> save_as_dialog(EditorState& state, const std::optional<Place>& browsed);

}  // namespace quillet
