#pragma once
// The preset browser: a panel over the editor with a search field, the places column (factory
// categories, user folders, "+ New Folder"), the presets of the selected place or of the search,
// a status line and the footer buttons. A click loads a preset; user presets and folders have a
// "…" menu (rename, move, delete) and user presets can be dragged onto a user place. Store
// operations done from here, or from its menus and dialogs, rebuild the lists at the next
// update; the browser also follows the editor's current preset and message. Main thread only.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quillet/preset_places.h"
#include "quillet/text_field.h"

namespace quillet {

class PresetBrowser : public Panel, public std::enable_shared_from_this<PresetBrowser> {
  public:
    static constexpr float kRowHeight = 18.0f;
    static constexpr float kHeaderHeight = 26.0f;
    static constexpr float kFooterHeight = 28.0f;
    static constexpr float kRowButtonW = 22.0f;

    // The browser over the editor, or none when the editor has no store.
    static std::shared_ptr<PresetBrowser> open(EditorState& state);

    // Use open(); public for make_shared.
    PresetBrowser(EditorState& state, const Rect& rect);

    const std::vector<PlaceRow>& places() const { return places_; }
    const std::vector<ListedPreset>& listed() const { return listed_; }
    const Place& selected_place() const { return selected_; }
    const std::string& status() const { return status_; }
    const std::string& search() const { return search_.text(); }
    // The listed row of the current preset, if it is listed.
    std::optional<std::size_t> current_row() const { return current_row_; }

    // Areas, layout units.
    Rect search_rect() const { return search_.rect(); }
    Rect places_rect() const;
    Rect list_rect() const;
    // A row's rectangle as it shows now (scrolled).
    Rect place_row(std::size_t row) const;
    Rect preset_row(std::size_t row) const;
    // The "…" button of a row.
    static Rect row_button(const Rect& row);
    float places_scroll() const { return places_scroll_; }
    float list_scroll() const { return list_scroll_; }
    // The footer buttons in order, with their rectangles.
    struct Button {
        std::string label;
        Rect rect;
    };
    const std::vector<Button>& buttons() const { return buttons_; }

    Rect rect() const override { return rect_; }
    void draw(Canvas& target, const Transform& t) override;
    Cursor cursor(float x, float y) const override;
    Reply input(const RawInput& input, EditorState& state) override;
    bool takes_text(const RawInput& input) const override { return input.kind == RawKind::Key; }
    Reply update(EditorState& state, float scale) override;

  private:
    struct Seen {
        std::optional<std::string> name;
        std::optional<Place> place;
        std::optional<std::string> message;
        bool operator==(const Seen&) const = default;
    };
    struct Press {
        std::size_t row;
        Point at;
    };
    struct Drag {
        PresetEntry entry;
        Point at;
        std::optional<std::size_t> target;  // a place row that takes it
    };

    // Re-reads the store (when asked) and rebuilds both lists, selecting the current preset.
    void rebuild(EditorState& state, bool reread);
    void relist(EditorState& state);
    void select_place(EditorState& state, const Place& place);
    std::optional<std::size_t> place_at(Point p) const;
    std::optional<std::size_t> preset_at(Point p) const;
    std::optional<std::size_t> button_at(Point p) const;
    // Lays out the footer buttons for the editor's file dialogs.
    void layout_buttons(const EditorState& state);
    // Whether a row has a "…" menu.
    bool preset_has_menu(std::size_t row) const;
    bool place_has_menu(std::size_t row) const;
    std::optional<std::size_t> drop_target(Point p) const;

    Reply click_place(EditorState& state, std::size_t row);
    Reply click_button(EditorState& state, const std::string& label);
    Reply preset_menu(EditorState& state, std::size_t row);
    Reply folder_menu(EditorState& state, std::size_t row);
    Reply export_menu(EditorState& state, const Rect& button);
    std::shared_ptr<Panel> rename_field(EditorState& state, const Rect& row,
                                        std::optional<PresetEntry> preset,
                                        std::optional<std::string> folder);
    std::shared_ptr<Panel> delete_confirm(EditorState& state, std::optional<PresetEntry> preset,
                                          std::optional<std::string> folder);
    std::shared_ptr<Panel> move_menu(EditorState& state, const Rect& near, PresetEntry preset);
    Reply move(EditorState& state, const PresetEntry& preset, const Place& to);
    Rect menu_rect(const Rect& near, float w, float h, bool above) const;
    // Marks the lists for a rebuild at the next update.
    void request_rebuild() { rebuild_requested_ = true; }

    Rect rect_;
    TextField search_;
    std::vector<Button> buttons_;
    std::pair<bool, bool> buttons_for_{false, false};  // (file dialogs, sharing) laid out for
    std::vector<PlaceRow> places_;
    std::vector<PresetEntry> entries_;
    std::vector<ListedPreset> listed_;
    Place selected_;
    std::optional<std::size_t> current_row_;
    std::string status_;
    Seen seen_;
    bool rebuild_requested_ = false;
    float places_scroll_ = 0.0f;
    float list_scroll_ = 0.0f;
    std::optional<std::size_t> hover_place_, hover_preset_, hover_button_;
    std::optional<std::size_t> pressed_button_;
    std::optional<Press> press_;
    std::optional<Drag> drag_;
    bool search_drag_ = false;
};

}  // namespace quillet
