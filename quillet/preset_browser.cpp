/*
 * Implements the preset browser panel: a search field on top, a column of places at the left, the
 * presets of the selected place at the right, and a footer with a status line and buttons. The
 * constructor and update read the preset session into places_ and entries_; rebuild checks the
 * selected place and then relist filters entries by place and search text and centres the current
 * preset. Menus, rename fields and confirmations open as separate panels. Their callbacks reach
 * the browser through a weak pointer, set status_ and call request_rebuild, and the next update
 * rereads the store and redraws.
 */
#include "quillet/preset_browser.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "quillet-core/shapes.h"
#include "quillet-model/preset_names.h"
#include "quillet-model/unicode_text.h"
#include "quillet-text/lettering.h"
#include "quillet/confirm.h"
#include "quillet/dialog.h"
#include "quillet/list.h"
#include "quillet/preset_library.h"
#include "quillet/preset_save_as.h"

namespace quillet {

namespace {

// The gap on each side between the one-unit border and the search field.
constexpr float kSearchInset = 4.0f;
constexpr float kSearchHeight = 18.0f;
constexpr float kButtonH = 20.0f;
constexpr float kButtonGap = 4.0f;
constexpr float kButtonPad = 16.0f;  // label width plus this
constexpr float kMenuW = 150.0f;
constexpr float kDragStart = 4.0f;  // pointer travel before a press becomes a drag
// The size of the delete confirmation, which is centred over the browser.
constexpr dialog::Size kConfirmSize{260.0f, 74.0f};

// Wraps a name in curly double quotes for status and question text.
std::string quoted(std::string_view name) {
    return "\u201c" + std::string(name) + "\u201d";
}

// Store paths name a folder only for folder places; every other kind of place gives no folder.
std::optional<std::string> folder_of(const Place& p) {
    if (p.kind == Place::Kind::Folder) return p.name;
    return std::nullopt;
}

// The top level shows as kRootName; every other place shows its own name.
std::string place_label(const Place& p) {
    return p.kind == Place::Kind::TopLevel ? std::string(kRootName) : p.name;
}

// Measures a string at the dialog text size with scale 1, in layout units, using the shared
// lettering face.
float text_width(std::string_view s) {
    text::Lettering& l = text::Lettering::shared();
    return l.text.width(*l.face, s, dialog::kTextSize, 1.0f);
}

// The part of `row` inside `area` (rows cut by the edges draw only where they show).
Rect shown_part(const Rect& row, const Rect& area) {
    // Example: a row at y 90 with height 18 in an area starting at y 100 gives top 100 and bottom
    // 108, so height 8; a row wholly outside gets height 0.
    const float top = std::max(row.y, area.y), bottom = std::min(row.bottom(), area.bottom());
    return {row.x, top, row.w, std::max(bottom - top, 0.0f)};
}

void row_text(Canvas& target, std::string_view s, const Rect& row, const Rect& clip, float x,
              const Color& colour, const Transform& t) {
    // Rows with nothing showing are skipped; the negated test also skips a NaN height.
    if (!(clip.h > 0.0f)) return;
    text::Lettering& l = text::Lettering::shared();
    // The baseline is centred on the full row, so the text of a cut row keeps its place and is
    // only clipped.
    l.text.draw_clipped(target, s, l.style(colour, dialog::kTextSize), t, x,
                        dialog::centred_baseline(row), clip);
}

// Maps a point to a row index in a scrolled column of count rows; points outside the area or below
// the last row give none.
std::optional<std::size_t> row_in(const Rect& area, float scroll, std::size_t count, Point p) {
    if (!area.contains(p)) return std::nullopt;
    // Example: area.y 100, scroll 30 and p.y 120 give floor(50 / 18) = 2, the third row.
    const float r = std::floor((p.y - area.y + scroll) / PresetBrowser::kRowHeight);
    // The negated comparison also rejects NaN.
    if (!(r >= 0.0f) || r >= static_cast<float>(count)) return std::nullopt;
    return static_cast<std::size_t>(r);
}

// Limits a scroll offset to the range from 0 to the row height total less the visible height, or
// to 0 when the rows fit; a non-finite offset becomes 0.
float clamp_scroll(float s, std::size_t rows, float visible) {
    // Example: 10 rows (180 units) in a visible height of 100 allow at most 80.
    const float most =
        std::max(static_cast<float>(rows) * PresetBrowser::kRowHeight - visible, 0.0f);
    return std::isfinite(s) ? std::clamp(s, 0.0f, most) : 0.0f;
}

// A preset is current only when the session has both a place and a name and both match the entry.
bool is_current(const PresetSession& s, const PresetEntry& e) {
    return s.place && s.name && *s.place == e.place && *s.name == e.name;
}

// A thin scrollbar thumb at the right edge of a scrolled area.
void scroll_thumb(Canvas& target, const Rect& area, float scroll, std::size_t rows,
                  const Transform& t) {
    // The thumb is drawn only when the rows overflow an area of positive height, which also keeps
    // the division below from using zero.
    const float content = static_cast<float>(rows) * PresetBrowser::kRowHeight;
    if (!(content > area.h) || area.h <= 0.0f) return;
    // The thumb's length is the visible share of the area, at least 16 and at most the area
    // height; area 100 with content 400 gives 25.
    const float len = std::min(std::max(area.h * area.h / content, 16.0f), area.h);
    // Maps scroll 0..(content - area.h) onto 0..(area.h - len); in the example above, scroll 150
    // puts the thumb at 150 / 300 * 75 = 37.5.
    const float pos = scroll / (content - area.h) * (area.h - len);
    dialog::fill_rounded(target, {area.right() - 5.0f, area.y + pos, 3.0f, len}, 1.5f,
                         theme::current()[Slot::FillStrong], t);
}

}  // namespace

// Returns null when the session has no store, so callers must check the result.
std::shared_ptr<PresetBrowser> PresetBrowser::open(EditorState& state) {
    if (!state.presets().store) return nullptr;
    const dialog::Size editor = editor_size(state);
    // The panel is at most 520 by 320 and keeps 8 units clear of each editor edge; its position
    // and size are rounded to whole units.
    const dialog::Size size{std::min(editor.w - 16.0f, 520.0f), std::min(editor.h - 16.0f, 320.0f)};
    const Rect r{std::round((editor.w - size.w) / 2.0f), std::round((editor.h - size.h) / 2.0f),
                 std::round(size.w), std::round(size.h)};
    return std::make_shared<PresetBrowser>(state, r);
}

// The search field sits inside the one-unit border, inset by kSearchInset, and spans the full
// width of the header.
PresetBrowser::PresetBrowser(EditorState& state, const Rect& rect)
    : rect_(rect),
      search_({rect.x + 1.0f + kSearchInset, rect.y + 1.0f + kSearchInset,
               rect.w - 2.0f - 2.0f * kSearchInset, kSearchHeight},
              "") {
    search_.with_label("Search");
    PresetSession& s = state.presets();
    entries_ = preset_entries(s);
    places_ = place_rows(s);
    selected_ = initial_place(s, entries_);
    // The snapshot of name, place and message lets update tell later session changes apart from
    // the ones already shown.
    seen_ = {s.name, s.place, s.message};
    layout_buttons(state);
    // No reread is needed here, since places_ and entries_ were just read.
    rebuild(state, false);
}

// The places column takes 36% of the width, held to 100..170 units and rounded, and runs between
// header and footer; a 520-wide panel gives 170, a 300-wide one 108.
Rect PresetBrowser::places_rect() const {
    const float w = std::round(std::clamp(0.36f * rect_.w, 100.0f, 170.0f));
    return {rect_.x + 1.0f, rect_.y + 1.0f + kHeaderHeight, w,
            std::max(rect_.h - 2.0f - kHeaderHeight - kFooterHeight, 0.0f)};
}

// The preset list fills the rest of the width up to the right border and has the same vertical
// span as the places column.
Rect PresetBrowser::list_rect() const {
    const Rect p = places_rect();
    return {p.right(), p.y, std::max(rect_.right() - 1.0f - p.right(), 0.0f), p.h};
}

// Rows move up by the scroll offset, so a row rectangle may lie partly or wholly outside its
// column.
Rect PresetBrowser::place_row(std::size_t row) const {
    const Rect a = places_rect();
    return {a.x, a.y + static_cast<float>(row) * kRowHeight - places_scroll_, a.w, kRowHeight};
}

Rect PresetBrowser::preset_row(std::size_t row) const {
    const Rect a = list_rect();
    return {a.x, a.y + static_cast<float>(row) * kRowHeight - list_scroll_, a.w, kRowHeight};
}

// The row's menu button is kRowButtonW wide, 8 units in from the row's right end, and one unit
// shorter at top and bottom.
Rect PresetBrowser::row_button(const Rect& row) {
    return {row.right() - 8.0f - kRowButtonW, row.y + 1.0f, kRowButtonW, row.h - 2.0f};
}

// Lays out the footer buttons only when there are none yet or the availability of io or sharing
// has changed, so update can call it every time.
void PresetBrowser::layout_buttons(const EditorState& state) {
    const PresetSession& s = state.presets();
    const std::pair<bool, bool> wanted{s.io != nullptr, s.io && s.io->can_share()};
    if (!buttons_.empty() && wanted == buttons_for_) return;
    buttons_for_ = wanted;
    std::vector<std::string> labels;
    // Export and Import need io, and Share needs io that can share; Random, Init, Save and Save
    // As… are always present.
    if (s.io) {
        labels.push_back("Export");
        labels.push_back("Import");
        if (s.io->can_share()) labels.push_back("Share");
    }
    for (const char* l : {"Random", "Init", "Save", "Save As\u2026"}) labels.push_back(l);
    std::vector<float> widths;
    // labels always holds at least four entries, so size() - 1 cannot wrap.
    float total = kButtonGap * static_cast<float>(labels.size() - 1);
    for (const std::string& l : labels) {
        // Each button is as wide as its label, rounded up, plus kButtonPad.
        widths.push_back(std::ceil(text_width(l)) + kButtonPad);
        total += widths.back();
    }
    // Too wide for the panel: everything shrinks by one factor, never grows.
    const float room = rect_.w - 6.0f;
    // Example: a total of 500 against a room of 400 gives k = 0.8, which scales widths and gaps
    // alike; a negative room gives zero-width buttons.
    const float k = total > room && total > 0.0f ? std::max(room, 0.0f) / total : 1.0f;
    std::vector<Button> out(labels.size());
    float right = rect_.right() - 3.0f;
    // Buttons are placed from right to left, starting 3 units inside the right edge, each sitting
    // 4 units above the bottom.
    for (std::size_t i = labels.size(); i-- > 0;) {
        const float w = widths[i] * k;
        out[i] = {labels[i], {right - w, rect_.bottom() - 4.0f - kButtonH, w, kButtonH}};
        right -= w + kButtonGap * k;
    }
    buttons_ = std::move(out);
}

// Optionally rereads places and entries, checks that selected_ is still listed, publishes it as
// the session's browsed place, scrolls the places column to it and then relists.
void PresetBrowser::rebuild(EditorState& state, bool reread) {
    PresetSession& s = state.presets();
    if (reread) {
        places_ = place_rows(s);
        entries_ = preset_entries(s);
    }
    // A selected place that went away gives way to the top level.
    const bool exists = std::any_of(places_.begin(), places_.end(), [&](const PlaceRow& r) {
        return r.place && *r.place == selected_;
    });
    if (!exists) selected_ = Place::top_level();
    s.browsed_place = selected_;
    // The offset comes from centred_scroll for the selected row and is then clamped, so a
    // selection near either end still gets a valid offset.
    for (std::size_t i = 0; i < places_.size(); ++i)
        if (places_[i].place && *places_[i].place == selected_)
            places_scroll_ = centred_scroll(i, places_.size(), places_rect().h);
    places_scroll_ = clamp_scroll(places_scroll_, places_.size(), places_rect().h);
    relist(state);
}

// Fills listed_ from entries_ for the selected place and search text, finds the current preset's
// row, and centres it, or scrolls to the top when it is not listed.
void PresetBrowser::relist(EditorState& state) {
    const PresetSession& s = state.presets();
    listed_ = listed_presets(entries_, selected_, search_.text());
    current_row_.reset();
    for (std::size_t i = 0; i < listed_.size(); ++i)
        if (is_current(s, listed_[i].entry)) {
            current_row_ = i;
            break;
        }
    const float visible = list_rect().h;
    list_scroll_ = current_row_ ? centred_scroll(*current_row_, listed_.size(), visible) : 0.0f;
    list_scroll_ = clamp_scroll(list_scroll_, listed_.size(), visible);
    // The preset hover index refers to the old list, so it is dropped.
    hover_preset_.reset();
}

// Choosing a place clears the search before rereading, so the new place's list starts unfiltered.
void PresetBrowser::select_place(EditorState& state, const Place& place) {
    selected_ = place;
    search_.set_text("");
    rebuild(state, true);
}

// Refreshes the buttons, follows a new session place, shows a new message, and rebuilds with a
// reread on any such change or on a pending request from a child panel.
Reply PresetBrowser::update(EditorState& state, float scale) {
    (void)scale;
    layout_buttons(state);
    const PresetSession& s = state.presets();
    const Seen now{s.name, s.place, s.message};
    bool changed = false;
    if (now != seen_) {
        // A session place overrides the browsed selection; a session without a place leaves the
        // selection as it is.
        if (now.place) selected_ = *now.place;
        // Only a message that differs from the last one seen replaces status_, so a status set
        // locally is not overwritten by an unchanged message.
        if (now.message && now.message != seen_.message) status_ = *now.message;
        seen_ = now;
        changed = true;
    }
    // exchange clears the request as it reads it, so each request causes one rebuild.
    if (std::exchange(rebuild_requested_, false)) changed = true;
    if (!changed) return Reply::nothing();
    rebuild(state, true);
    return Reply::redraw();
}

std::optional<std::size_t> PresetBrowser::place_at(Point p) const {
    return row_in(places_rect(), places_scroll_, places_.size(), p);
}

std::optional<std::size_t> PresetBrowser::preset_at(Point p) const {
    return row_in(list_rect(), list_scroll_, listed_.size(), p);
}

std::optional<std::size_t> PresetBrowser::button_at(Point p) const {
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i].rect.contains(p)) return i;
    return std::nullopt;
}

// Only user presets have a row menu.
bool PresetBrowser::preset_has_menu(std::size_t row) const {
    return row < listed_.size() && listed_[row].entry.place.is_user();
}

// Only folder rows have a menu.
bool PresetBrowser::place_has_menu(std::size_t row) const {
    return row < places_.size() && places_[row].place &&
           places_[row].place->kind == Place::Kind::Folder;
}

// A drop needs a drag in progress and a user place row under the pointer that differs from the
// dragged preset's own place.
std::optional<std::size_t> PresetBrowser::drop_target(Point p) const {
    if (!drag_) return std::nullopt;
    const auto row = place_at(p);
    if (!row || !places_[*row].place || !places_[*row].place->is_user()) return std::nullopt;
    if (*places_[*row].place == drag_->entry.place) return std::nullopt;
    return row;
}

// The search field shows a text cursor; any row or button shows the clickable cursor.
Cursor PresetBrowser::cursor(float x, float y) const {
    const Point p{x, y};
    if (search_.rect().contains(p)) return Cursor::Text;
    if (place_at(p) || preset_at(p)) return Cursor::Clickable;
    for (const Button& b : buttons_)
        if (b.rect.contains(p)) return Cursor::Clickable;
    return Cursor::Default;
}

// Aligns the menu's right edge with the right edge of near, and places it above or below near.
Rect PresetBrowser::menu_rect(const Rect& near, float w, float h, bool above) const {
    float x = near.right() - w;
    float y = above ? near.y - h : near.bottom();
    // Kept inside the panel; a menu that would run off the bottom opens upwards.
    if (!above && y + h > rect_.bottom() - 1.0f) y = near.y - h;
    // Clamps to one unit inside the border; when the menu is wider than the panel the max keeps
    // its left edge, so a panel at x 0 with width 100 and a menu 150 wide gives x 1.
    x = std::clamp(x, rect_.x + 1.0f, std::max(rect_.right() - 1.0f - w, rect_.x + 1.0f));
    y = std::clamp(y, rect_.y + 1.0f, std::max(rect_.bottom() - 1.0f - h, rect_.y + 1.0f));
    return {std::round(x), std::round(y), w, h};
}

Reply PresetBrowser::input(const RawInput& in, EditorState& state) {
    const Point p{in.x, in.y};
    switch (in.kind) {
        // Keys go to the search field. A change of text relists and redraws at once; any other
        // non-empty reply from the field only redraws, and structural replies are dropped.
        case RawKind::Key: {
            const std::string before = search_.text();
            Reply r = search_.input(in, state);
            if (search_.text() != before) {
                relist(state);
                return Reply::redraw();
            }
            return r.is<Reply::Nothing>() || r.structural() ? Reply::nothing() : Reply::redraw();
        }
        case RawKind::Wheel: {
            // Wheel steps count rows: dy of 1 is 18 units, and a positive dy scrolls back towards
            // the first row.
            const float dy = in.wheel_dy * kRowHeight;
            if (places_rect().contains(p)) {
                places_scroll_ = clamp_scroll(places_scroll_ - dy, places_.size(), places_rect().h);
                return Reply::redraw();
            }
            if (list_rect().contains(p)) {
                list_scroll_ = clamp_scroll(list_scroll_ - dy, listed_.size(), list_rect().h);
                return Reply::redraw();
            }
            return Reply::nothing();
        }
        case RawKind::Down: {
            if (in.button != MouseButton::Left) return Reply::nothing();
            // A press in the search field starts a text drag, so later moves and the release go to
            // the field even outside it.
            if (search_.rect().contains(p)) {
                search_drag_ = true;
                search_.input(in, state);
                return Reply::redraw();
            }
            // A button acts only when the release lands on the same button; the press only marks
            // it.
            if (const auto b = button_at(p)) {
                pressed_button_ = b;
                return Reply::redraw();
            }
            if (const auto row = place_at(p)) {
                // The menu button is live only on rows that have a menu; a press anywhere else on
                // the row clicks the place.
                if (place_has_menu(*row) && row_button(place_row(*row)).contains(p))
                    return folder_menu(state, *row);
                return click_place(state, *row);
            }
            if (const auto row = preset_at(p)) {
                if (preset_has_menu(*row) && row_button(preset_row(*row)).contains(p))
                    return preset_menu(state, *row);
                // A preset press only records the row and point; a release on the same row loads
                // it, and enough travel turns the press into a drag.
                press_ = Press{*row, p};
            }
            return Reply::nothing();
        }
        case RawKind::Move: {
            if (search_drag_) {
                search_.input(in, state);
                return Reply::redraw();
            }
            // A drag starts once the pointer is kDragStart units from the press, for example 3
            // right and 3 down (about 4.24), and only for a user preset.
            if (press_ && !drag_ &&
                std::hypot(p.x - press_->at.x, p.y - press_->at.y) >= kDragStart &&
                press_->row < listed_.size() && listed_[press_->row].entry.place.is_user())
                drag_ = Drag{listed_[press_->row].entry, p, std::nullopt};
            if (drag_) {
                drag_->at = p;
                drag_->target = drop_target(p);
                return Reply::redraw();
            }
            // Hover redraws only when one of the three hovered indexes changes.
            const auto hp = place_at(p), hr = preset_at(p), hb = button_at(p);
            if (hp == hover_place_ && hr == hover_preset_ && hb == hover_button_)
                return Reply::nothing();
            hover_place_ = hp;
            hover_preset_ = hr;
            hover_button_ = hb;
            return Reply::redraw();
        }
        case RawKind::Up: {
            // The release that ends a search drag is passed to the field.
            if (std::exchange(search_drag_, false)) {
                search_.input(in, state);
                return Reply::redraw();
            }
            // The press is taken and cleared on every release, whichever branch follows.
            const auto press = std::exchange(press_, std::nullopt);
            // A release during a drag moves the preset when it lands on a valid place row;
            // otherwise it just ends the drag.
            if (drag_) {
                const auto target = drop_target(p);
                const PresetEntry entry = drag_->entry;
                drag_.reset();
                if (target) return move(state, entry, *places_[*target].place);
                return Reply::redraw();
            }
            if (const auto b = std::exchange(pressed_button_, std::nullopt)) {
                // Releasing away from the pressed button cancels it.
                if (button_at(p) != b) return Reply::redraw();
                // The redraw clears the pressed look; and_ lets a panel opened by the button's
                // action take precedence over it.
                return Reply::and_(Reply::redraw(), click_button(state, buttons_[*b].label));
            }
            // A preset loads only when released over the row it was pressed on; a failure shows
            // the error and a success clears the status.
            if (press && preset_at(p) == press->row && press->row < listed_.size()) {
                const PresetEntry entry = listed_[press->row].entry;
                if (auto loaded = load_entry(state, entry); !loaded)
                    status_ = loaded.error();
                else
                    status_.clear();
                return Reply::redraw();
            }
            return Reply::nothing();
        }
        case RawKind::Leave:
            hover_place_.reset();
            hover_preset_.reset();
            hover_button_.reset();
            return Reply::redraw();
        default:
            return Reply::nothing();
    }
}

// Header rows do nothing and place rows are selected; any other row kind creates a new folder,
// selects it and opens a rename field over its row.
Reply PresetBrowser::click_place(EditorState& state, std::size_t row) {
    const PlaceRow& pr = places_[row];
    if (pr.kind == PlaceRow::Kind::Header) return Reply::nothing();
    if (pr.kind == PlaceRow::Kind::Place) {
        select_place(state, *pr.place);
        return Reply::redraw();
    }
    auto made = state.presets().store->create_folder();
    if (!made) {
        status_ = made.error();
        return Reply::redraw();
    }
    select_place(state, Place::folder(*made));
    // After the reread, the new folder's row is found by matching selected_; if no row matches,
    // only a redraw is returned.
    for (std::size_t i = 0; i < places_.size(); ++i)
        if (places_[i].place && *places_[i].place == selected_)
            return Reply::and_(Reply::redraw(),
                               Reply::open(rename_field(state, place_row(i), std::nullopt, *made)));
    return Reply::redraw();
}

Reply PresetBrowser::click_button(EditorState& state, const std::string& label) {
    PresetSession& s = state.presets();
    if (label == "Export") {
        // Export opens its menu above its own button.
        for (const Button& b : buttons_)
            if (b.label == label) return export_menu(state, b.rect);
    }
    if (label == "Import") {
        // Import only asks io to start an import, so the browser has nothing to redraw.
        if (s.io) s.io->import_file();
        return Reply::nothing();
    }
    if (label == "Share") {
        if (!s.io) return Reply::nothing();
        // Share hands the current preset text to io and reports either the copied link or the
        // error.
        auto shared = s.io->share(current_preset_text(state));
        status_ = shared ? "Link copied" : shared.error();
        return Reply::redraw();
    }
    if (label == "Random") {
        status_.clear();
        // Random opens the panel that random_patch returns, if any.
        if (auto panel = state.commands().random_patch(state)) return Reply::open(panel);
        return Reply::redraw();
    }
    if (label == "Init") {
        status_.clear();
        init_preset(state);
        return Reply::redraw();
    }
    if (label == "Save") {
        // Saving in place shows any error in the status; an outcome other than Saved falls through
        // to the Save As dialog.
        const auto saved = save_preset_in_place(state);
        if (!saved) {
            status_ = saved.error();
            return Reply::redraw();
        }
        if (*saved == SaveOutcome::Saved) {
            state.set_message("Saved " + quoted(*s.name));
            return Reply::redraw();
        }
    }
    // Save As…, or Save needing it.
    return Reply::open(save_as_dialog(state, selected_));
}

Reply PresetBrowser::export_menu(EditorState& state, const Rect& button) {
    (void)state;
    // The menu keeps only a weak pointer, so it does not keep a closed browser alive; in that case
    // the status update is skipped.
    std::weak_ptr<PresetBrowser> self = weak_from_this();
    auto menu = std::make_shared<List>(
        menu_rect(button, kMenuW, 2 * kRowHeight + 2 * List::kInset, true),
        std::vector<std::string>{"This preset\u2026", "All user presets\u2026"},
        [self](std::size_t row, EditorState& st) {
            PresetSession& s = st.presets();
            // Without io, every choice just closes the menu.
            if (!s.io) return Reply::close();
            if (row == 0) {
                // The first row exports the current preset as its name plus .preset, or
                // Init.preset when it has no name.
                s.io->export_file(s.name.value_or("Init") + ".preset", current_preset_text(st));
                return Reply::close();
            }
            std::pair<std::string, std::size_t> lib{{}, 0};
            // Without a store the bank stays empty and counts zero presets.
            if (s.store) lib = export_library(*s.store, s.app);
            // When no user presets were exported, the status says so, and request_rebuild makes
            // the next update redraw the browser.
            if (lib.second == 0) {
                if (auto b = self.lock()) {
                    b->status_ = "No user presets to export";
                    b->request_rebuild();
                }
                return Reply::close();
            }
            s.io->export_file("User presets.presetbank", lib.first);
            return Reply::close();
        });
    return Reply::open(menu);
}

Reply PresetBrowser::preset_menu(EditorState& state, std::size_t row) {
    (void)state;
    // The entry and row rectangle are copied now, since listed_ may be rebuilt before a choice is
    // made.
    const PresetEntry entry = listed_[row].entry;
    const Rect r = preset_row(row);
    std::weak_ptr<PresetBrowser> self = weak_from_this();
    auto menu = std::make_shared<List>(
        menu_rect(row_button(r), kMenuW, 3 * kRowHeight + 2 * List::kInset, false),
        std::vector<std::string>{"Rename", "Move to\u2026", "Delete"},
        [self, entry, r](std::size_t choice, EditorState& st) {
            auto b = self.lock();
            if (!b) return Reply::close();
            // Each choice replaces the menu with its follow-up panel; any row other than the first
            // two opens the delete confirmation.
            if (choice == 0) return Reply::replace(b->rename_field(st, r, entry, std::nullopt));
            if (choice == 1) return Reply::replace(b->move_menu(st, row_button(r), entry));
            return Reply::replace(b->delete_confirm(st, entry, std::nullopt));
        });
    return Reply::open(menu);
}

Reply PresetBrowser::folder_menu(EditorState& state, std::size_t row) {
    (void)state;
    // Folder rows follow the same pattern with only Rename and Delete, and the folder name is
    // copied for the callback.
    const std::string folder = places_[row].place->name;
    const Rect r = place_row(row);
    std::weak_ptr<PresetBrowser> self = weak_from_this();
    auto menu = std::make_shared<List>(
        menu_rect(row_button(r), kMenuW, 2 * kRowHeight + 2 * List::kInset, false),
        std::vector<std::string>{"Rename", "Delete"},
        [self, folder, r](std::size_t choice, EditorState& st) {
            auto b = self.lock();
            if (!b) return Reply::close();
            if (choice == 0) return Reply::replace(b->rename_field(st, r, std::nullopt, folder));
            return Reply::replace(b->delete_confirm(st, std::nullopt, folder));
        });
    return Reply::open(menu);
}

std::shared_ptr<Panel> PresetBrowser::rename_field(EditorState& state, const Rect& row,
                                                   std::optional<PresetEntry> preset,
                                                   std::optional<std::string> folder) {
    (void)state;
    // When preset is empty, folder must hold a name, since it is dereferenced.
    const Rect area = preset ? list_rect() : places_rect();
    // The 22-unit field starts 2 units above the row and is kept inside its column, so a row at
    // the top of the column keeps the field at the column's top.
    const Rect r{row.x + 2.0f, std::clamp(row.y - 2.0f, area.y, area.bottom() - 22.0f),
                 row.w - 4.0f, 22.0f};
    auto field = std::make_shared<TextField>(r, preset ? preset->name : *folder);
    field->with_label(preset ? "Preset Name" : "Folder Name");
    std::weak_ptr<PresetBrowser> self = weak_from_this();
    field->on_submit([self, preset, folder](const std::string& text, EditorState& st) {
        auto b = self.lock();
        if (!b) return Reply::close();
        PresetSession& s = st.presets();
        // Surrounding whitespace is trimmed before the store renames.
        const std::string name(trim(text));
        StoreResult done =
            preset ? s.store->rename(PresetPath{preset->name, folder_of(preset->place)}, name)
                   : s.store->rename_folder(*folder, name);
        // The damage covers the browser's rectangle, where the status line is drawn.
        if (!done) {
            // The field stays open for another try; the status line behind it changes.
            b->status_ = done.error();
            return Reply::damage({b->rect_});
        }
        // Renaming the current preset renames the session's preset too and marks the state
        // changed.
        if (preset) {
            if (is_current(s, *preset)) {
                s.name = name;
                st.mark_state_changed();
            }
        } else {
            // Renaming a folder updates the session's place and the browsed selection when either
            // of them pointed at that folder.
            if (s.place && *s.place == Place::folder(*folder)) {
                s.place = Place::folder(name);
                st.mark_state_changed();
            }
            if (b->selected_ == Place::folder(*folder)) b->selected_ = Place::folder(name);
        }
        // The browser rebuilds on its next update and the field closes.
        b->request_rebuild();
        return Reply::close();
    });
    return field;
}

std::shared_ptr<Panel> PresetBrowser::delete_confirm(EditorState& state,
                                                     std::optional<PresetEntry> preset,
                                                     std::optional<std::string> folder) {
    PresetSession& s = state.presets();
    std::string question;
    if (preset) {
        question = "Delete " + quoted(preset->name) + "?";
    } else {
        std::size_t count = 0;
        // The question counts the folder's presets from the store tree; a folder not found there
        // counts as 0.
        for (const Folder& f : s.store->tree())
            if (f.name == folder) count = f.presets.size();
        // Example: a folder with 3 presets asks whether to delete it and its 3 presets.
        if (count == 0)
            question = "Delete " + quoted(*folder) + "?";
        else if (count == 1)
            question = "Delete " + quoted(*folder) + " and its preset?";
        else
            question =
                "Delete " + quoted(*folder) + " and its " + std::to_string(count) + " presets?";
    }
    std::weak_ptr<PresetBrowser> self = weak_from_this();
    const Rect area = dialog::centred_over(rect_, kConfirmSize, editor_size(state));
    return std::make_shared<Confirm>(
        area, std::move(question), "Delete", [self, preset, folder](EditorState& st) {
            // The store removal runs even when the browser has closed; only the status update
            // needs the browser.
            auto b = self.lock();
            PresetSession& s = st.presets();
            const StoreResult done =
                preset ? s.store->remove(PresetPath{preset->name, folder_of(preset->place)})
                       : s.store->remove_folder(*folder);
            std::string status;
            if (!done) {
                status = done.error();
            } else {
                status = "Deleted " + quoted(preset ? preset->name : *folder);
                // The sound stays loaded; with its file gone it has no place.
                const bool current =
                    preset ? is_current(s, *preset) : s.place && *s.place == Place::folder(*folder);
                // For a folder, current means the session's place is that folder.
                if (current) {
                    s.place.reset();
                    st.mark_state_changed();
                }
            }
            if (b) {
                b->status_ = std::move(status);
                b->request_rebuild();
            }
            return Reply::close();
        });
}

std::shared_ptr<Panel> PresetBrowser::move_menu(EditorState& state, const Rect& near,
                                                PresetEntry preset) {
    // Lists every user place except the preset's own, reread from the session in place-row order.
    std::vector<Place> targets;
    std::vector<std::string> labels;
    for (const PlaceRow& r : place_rows(state.presets()))
        if (r.place && r.place->is_user() && *r.place != preset.place) {
            targets.push_back(*r.place);
            labels.push_back(place_label(*r.place));
        }
    // The height fits every target plus the insets but is capped at the panel height less its
    // border; a longer list scrolls inside the List.
    const float h = static_cast<float>(labels.size()) * kRowHeight + 2 * List::kInset;
    std::weak_ptr<PresetBrowser> self = weak_from_this();
    return std::make_shared<List>(menu_rect(near, kMenuW, std::min(h, rect_.h - 2.0f), false),
                                  std::move(labels),
                                  [self, targets, preset](std::size_t row, EditorState& st) {
                                      // The reply from move is dropped, since its status and
                                      // rebuild request reach the browser through its own fields.
                                      if (auto b = self.lock(); b && row < targets.size()) {
                                          Reply r = b->move(st, preset, targets[row]);
                                          (void)r;
                                      }
                                      return Reply::close();
                                  });
}

// Moves a preset in the store to the top level or a folder; on success the browser shows the
// destination, and the session's place follows when the preset is current.
Reply PresetBrowser::move(EditorState& state, const PresetEntry& preset, const Place& to) {
    PresetSession& s = state.presets();
    const std::optional<std::string> folder = folder_of(to);
    const StoreResult done =
        s.store->move_to(PresetPath{preset.name, folder_of(preset.place)},
                         folder ? std::optional<std::string_view>(*folder) : std::nullopt);
    if (!done) {
        status_ = done.error();
        return Reply::redraw();
    }
    status_.clear();
    selected_ = to;
    if (is_current(s, preset)) {
        s.place = to;
        state.mark_state_changed();
    }
    request_rebuild();
    return Reply::redraw();
}

void PresetBrowser::draw(Canvas& target, const Transform& t) {
    const Theme& th = theme::current();
    const float px = dialog::pixel(t);
    dialog::fill_rounded(target, rect_.inset(px / 2.0f), 4.0f, th[Slot::Panel], t);

    // Header: the search field with its hint.
    search_.draw(target, t);
    // The hint shows only while the search text is empty.
    if (search_.text().empty()) {
        const Rect f = search_.rect();
        dialog::label(target, "Search", f, f.x + 6.0f, th[Slot::TextDim], t);
    }

    const Rect pa = places_rect(), la = list_rect();
    // Band and column separators.
    dialog::fill_rounded(target, {rect_.x + 1.0f, pa.y - px, rect_.w - 2.0f, px}, 0.0f,
                         th[Slot::Border], t);
    dialog::fill_rounded(target, {rect_.x + 1.0f, pa.bottom(), rect_.w - 2.0f, px}, 0.0f,
                         th[Slot::Border], t);
    dialog::fill_rounded(target, {la.x - px, la.y, px, la.h}, 0.0f, th[Slot::Border], t);
    // The whole places column gets a faint background.
    dialog::fill_rounded(target, pa, 0.0f, th[Slot::FillFaint], t);

    // Places column.
    for (std::size_t i = static_cast<std::size_t>(places_scroll_ / kRowHeight); i < places_.size();
         ++i) {
        // Drawing starts at the first row the scroll reaches and stops at the first row starting
        // below the column.
        const Rect row = place_row(i);
        if (row.y >= pa.bottom()) break;
        const Rect shown = shown_part(row, pa);
        const PlaceRow& pr = places_[i];
        const bool selected = pr.place && *pr.place == selected_;
        // Header rows never show a hover look.
        const bool hovered = hover_place_ == i && pr.kind != PlaceRow::Kind::Header;
        const Rect fill_r{shown.x + 2.0f, shown.y, shown.w - 4.0f, shown.h};
        if (selected)
            dialog::fill_rounded(target, fill_r, 2.0f, th[Slot::Pressed], t);
        else if (hovered)
            dialog::fill_rounded(target, fill_r, 2.0f, th[Slot::Hover], t);
        // The drop target gets a 2-unit outline, drawn only when part of its row shows.
        if (drag_ && drag_->target == i && shown.h > 0.0f) {
            SavedContext saved(target, t);
            cairo_rectangle(target.cr(), row.x + 3.0f, row.y + 1.0f, row.w - 6.0f, row.h - 2.0f);
            stroke_path(target.cr(), th[Slot::Text], 2.0f, CAIRO_LINE_CAP_BUTT);
        }
        // The menu button shows on a hovered folder row when no drag is running, and is drawn only
        // when the whole row is visible; the text clip stops at the button.
        const bool menu = place_has_menu(i) && hovered && !drag_;
        const Rect clip{shown.x, shown.y,
                        (menu ? row_button(row).x : shown.right() - 4.0f) - shown.x, shown.h};
        // Only place rows use the full text colour; header and other rows are dim.
        const Color colour = pr.kind == PlaceRow::Kind::Place ? th[Slot::Text] : th[Slot::TextDim];
        row_text(target, pr.label, row, clip, row.x + 6.0f, colour, t);
        if (menu && shown.h >= row.h) {
            const Rect b = row_button(row);
            dialog::fill_rounded(target, b, 3.0f, th[Slot::Hover], t);
            dialog::dots(target, {b.x + b.w / 2.0f, b.y + b.h / 2.0f}, 3, th[Slot::Text], t);
        }
    }
    scroll_thumb(target, pa, places_scroll_, places_.size(), t);

    // Preset list.
    for (std::size_t i = static_cast<std::size_t>(list_scroll_ / kRowHeight); i < listed_.size();
         ++i) {
        const Rect row = preset_row(i);
        if (row.y >= la.bottom()) break;
        const Rect shown = shown_part(row, la);
        const bool hovered = hover_preset_ == i;
        const Rect fill_r{shown.x + 2.0f, shown.y, shown.w - 4.0f, shown.h};
        // The current preset row uses the pressed look, which wins over hover.
        if (current_row_ == i)
            dialog::fill_rounded(target, fill_r, 2.0f, th[Slot::Pressed], t);
        else if (hovered)
            dialog::fill_rounded(target, fill_r, 2.0f, th[Slot::Hover], t);
        // Preset rows follow the same menu-button and clip rules as place rows.
        const bool menu = preset_has_menu(i) && hovered && !drag_;
        const Rect clip{shown.x, shown.y,
                        (menu ? row_button(row).x : shown.right() - 8.0f) - shown.x, shown.h};
        row_text(target, listed_[i].label, row, clip, row.x + 8.0f, th[Slot::Text], t);
        if (menu && shown.h >= row.h) {
            const Rect b = row_button(row);
            dialog::fill_rounded(target, b, 3.0f, th[Slot::Hover], t);
            dialog::dots(target, {b.x + b.w / 2.0f, b.y + b.h / 2.0f}, 3, th[Slot::Text], t);
        }
    }
    // An empty list says whether the place holds no presets or the search matched none.
    if (listed_.empty()) {
        const Rect line{la.x, la.y + 4.0f, la.w, kRowHeight};
        row_text(target, search_.text().empty() ? "No presets here" : "No presets found", line,
                 line, la.x + 8.0f, th[Slot::TextDim], t);
    }
    scroll_thumb(target, la, list_scroll_, listed_.size(), t);

    // Footer: the status on the left, the buttons on the right.
    const float first = buttons_.empty() ? rect_.right() : buttons_.front().rect.x;
    // The status fills the footer from the left and ends 6 units before the first button, or near
    // the right edge when there are no buttons.
    const Rect status{rect_.x + 8.0f, pa.bottom() + 1.0f, std::max(first - rect_.x - 14.0f, 0.0f),
                      rect_.bottom() - 1.0f - pa.bottom() - 1.0f};
    dialog::label(target, status_, status, status.x, th[Slot::TextDim], t);
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        dialog::button(target, buttons_[i].label, buttons_[i].rect, hover_button_ == i,
                       pressed_button_ == i, t);

    // The dragged preset follows the pointer.
    if (drag_) {
        const float w = std::ceil(text_width(drag_->entry.name)) + 12.0f;
        // The ghost follows the pointer but is pushed left to stay inside the right border and
        // kept above the bottom border.
        const Rect ghost{
            std::max(std::min(drag_->at.x + 6.0f, rect_.right() - 1.0f - w), rect_.x + 1.0f),
            std::min(drag_->at.y - kRowHeight / 2.0f, rect_.bottom() - 1.0f - kRowHeight), w,
            kRowHeight};
        dialog::fill_rounded(target, ghost, 3.0f, th[Slot::Pressed], t);
        dialog::outline_in(target, ghost, 3.0f, th[Slot::Border], t);
        row_text(target, drag_->entry.name, ghost, ghost, ghost.x + 6.0f, th[Slot::Text], t);
    }
    // The border is drawn last, over everything else.
    dialog::outline_in(target, rect_, 4.0f, th[Slot::Border], t);
}

}  // namespace quillet
