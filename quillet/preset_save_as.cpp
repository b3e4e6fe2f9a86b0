/*
 * Builds the Save As dialog. save_as_folders lists the user folders, adding a suggested one when
 * needed, and picks the row to start on. save_as_dialog hands the rows and the editor size to a
 * save callback. The callback checks the typed name, maps the chosen row to a folder, and then
 * either writes the preset or returns a confirmation that writes only once it is accepted.
 */
#include "quillet/preset_save_as.h"

#include <algorithm>

#include "quillet-model/preset_names.h"
#include "quillet-model/unicode_text.h"
#include "quillet/confirm.h"
#include "quillet/preset_commands.h"

namespace quillet {

namespace {

constexpr dialog::Size kReplaceSize{260.0f, 74.0f};

std::string quoted(std::string_view name) {
    return "\u201c" + std::string(name) + "\u201d";
}

// Only A to Z are folded, so non-ASCII bytes must match exactly.
bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto low = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
               return low(x) == low(y);
           });
}

Reply saved(EditorState& state, const std::string& name) {
    state.set_message("Saved " + quoted(name));
    return Reply::close();
}

}  // namespace

SaveAsFolders save_as_folders(PresetSession& session, const std::optional<Place>& browsed) {
    std::vector<std::string> named;
    if (session.store)
        for (const Folder& f : session.store->tree())
            if (f.name) named.push_back(*f.name);
    std::optional<std::string> choose;
    // A user place wins even at the top level: choose then stays empty, row 0 is selected and the
    // suggested folder is ignored.
    if (session.place && session.place->is_user()) {
        if (session.place->kind == Place::Kind::Folder) choose = session.place->name;
    } else if (session.suggested_folder && !trim(*session.suggested_folder).empty()) {
        const std::string wanted(trim(*session.suggested_folder));
        const auto it = std::find_if(named.begin(), named.end(), [&](const std::string& n) {
            return ascii_equal_ignoring_case(n, wanted);
        });
        if (it != named.end()) {
            choose = *it;
        } else {
            // A suggested folder that is not in the store is offered as a row, sorted among the
            // existing names.
            named.push_back(wanted);
            sort_names(named);
            choose = wanted;
        }
    } else if (browsed && browsed->kind == Place::Kind::Folder) {
        choose = browsed->name;
    }
    SaveAsFolders out;
    // Row 0 is the top level; selected stays 0 when nothing is chosen.
    out.rows.push_back(std::string(kRootName));
    for (std::string& n : named) {
        // Example: with the names Bass and Keys and Keys chosen, the rows are the top level, Bass
        // and Keys, and selected is 2.
        if (choose && n == *choose) out.selected = out.rows.size();
        out.rows.push_back(std::move(n));
    }
    return out;
}

dialog::Size editor_size(const EditorState& state) {
    const Layout& l = state.layout();
    // A layout with a zero or negative size falls back to 536 by 336.
    if (l.width > 0.0f && l.height > 0.0f) return {l.width, l.height};
    return {536.0f, 336.0f};
}

std::shared_ptr<SaveAs> save_as_dialog(EditorState& state, const std::optional<Place>& browsed) {
    PresetSession& session = state.presets();
    SaveAsFolders folders = save_as_folders(session, browsed);
    const dialog::Size editor = editor_size(state);
    // A copy is kept for the callback, because folders.rows is moved into the dialog.
    std::vector<std::string> rows = folders.rows;
    auto save = [rows, editor](const std::string& typed, std::optional<std::size_t> row,
                               EditorState& s) -> std::expected<Reply, std::string> {
        const auto name = valid_name(typed);
        if (!name) return std::unexpected(name.error());
        std::optional<std::string> folder;
        // Row 0, no row or a row out of range all save at the top level.
        if (row && *row > 0 && *row < rows.size()) folder = rows[*row];
        PresetSession& ps = s.presets();
        if (!ps.store) return std::unexpected("no presets");
        // An existing preset is never overwritten here; the name and folder are captured by value,
        // because the confirmation outlives this call.
        if (ps.store->exists(PresetPath{*name, folder})) {
            const Rect area =
                dialog::centred_over({0.0f, 0.0f, editor.w, editor.h}, kReplaceSize, editor);
            // Only the confirmation overwrites; Cancel leaves the stored preset as it was.
            return Reply::replace(
                std::make_shared<Confirm>(area, "Replace " + quoted(*name) + "?", "Replace",
                                          [n = *name, folder](EditorState& st) {
                                              // A failed write in the confirmation becomes the
                                              // editor message and closes it; on the direct path
                                              // the error goes back to the dialog instead.
                                              if (auto w = write_user_preset(st, n, folder); !w) {
                                                  st.set_message(w.error());
                                                  return Reply::close();
                                              }
                                              return saved(st, n);
                                          }));
        }
        if (auto w = write_user_preset(s, *name, folder); !w) return std::unexpected(w.error());
        return saved(s, *name);
    };
    // The dialog starts on the current preset's name, or "New Preset" when there is none.
    return std::make_shared<SaveAs>(editor, session.name.value_or("New Preset"),
                                    std::move(folders.rows), folders.selected, std::move(save));
}

}  // namespace quillet
