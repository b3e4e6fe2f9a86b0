#pragma once
// The editor's state root. Created with the plug-in instance and kept for its whole life,
// window or no window; used only on the host's main thread. It owns the model (the
// authoritative copy of every parameter value, in table units), the editor side of the engine
// link, the page shown in each page group, and the preset session.
//
// Values leave the model only through the change log. `flush_engine` forwards the editor's own
// changes (not the host's) to the engine link after every edit and every host message; the
// audio side passes them on to the engine and, as parameter events, to the host.
//
// The state is shared between the shell's CLAP calls and the window callbacks through an
// EditorHandle: a single-threaded shared handle with an in-use flag. An entry point that finds
// the state held skips its work or fails; it never waits.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quillet-bridge/engine_link.h"
#include "quillet-bridge/fn_ref.h"
#include "quillet-bridge/param_spec.h"
#include "quillet-core/layout.h"
#include "quillet-model/binding.h"
#include "quillet-model/controller.h"
#include "quillet-model/model.h"
#include "quillet/editor_commands.h"
#include "quillet/live.h"
#include "quillet/preset_session.h"
#include "quillet/theme.h"

namespace quillet {

// An area of the editor whose contents switch between pages; tabs with the group's name
// select its page.
struct PageGroup {
    std::string name;
    uint16_t pages = 1;  // page count
};

// The editor's part of the plug-in state, apart from the parameter values.
struct UiState {
    std::vector<std::pair<std::string, uint16_t>> pages;  // (page group name, page shown)
    std::optional<std::string> preset_name;
    std::optional<std::string> preset_comment;
    std::optional<Place> preset_place;
    bool modified = false;
    bool operator==(const UiState&) const = default;
};

class EditorWidget;
class EditorState;
class Panel;

// Makes the panel a control opens (request "open panel"), or none.
using PanelMaker = std::function<std::shared_ptr<Panel>(ControlId, EditorState&)>;
// Makes the editor widget that draws a control itself.
using WidgetMaker = std::function<std::shared_ptr<EditorWidget>(EditorState&)>;

// Where the pointer was last seen, layout units.
struct Pointer {
    bool inside = false;
    float x = 0.0f;
    float y = 0.0f;
};

class EditorState {
  public:
    // Values start as the table's defaults; every page group shows page 0, and the engine is
    // told so. A table entry without a valid range, or more page groups than fit u16, is a
    // programming error and throws std::invalid_argument with the reason.
    EditorState(std::unique_ptr<bridge::EngineLink> link, std::span<const bridge::ParamSpec> table,
                std::string display_name, std::string version,
                std::vector<PageGroup> page_groups = {});
    // The editor of a layout: one binding per control, in control order. Each binding is
    // attached to its control; a binding that names a parameter the table lacks or refuses its
    // control, or a count that differs from the controls, is a programming error and throws
    // std::logic_error with the message. Page groups come from the layout.
    EditorState(std::unique_ptr<bridge::EngineLink> link, std::span<const bridge::ParamSpec> table,
                std::string display_name, std::string version, const Layout& layout,
                std::vector<std::unique_ptr<Binding>> bindings);
    virtual ~EditorState();

    EditorState(const EditorState&) = delete;
    EditorState& operator=(const EditorState&) = delete;

    bridge::EngineLink& engine_link() noexcept { return *link_; }
    std::string_view display_name() const noexcept { return display_name_; }
    std::string_view version() const noexcept { return version_; }

    Model& model() noexcept { return model_; }
    const Model& model() const noexcept { return model_; }
    std::span<const bridge::ParamSpec> table() const noexcept { return model_.specs(); }
    std::size_t param_count() const noexcept { return model_.size(); }
    // The model's current value of a parameter (table index below param_count()).
    float value(std::size_t index) const noexcept {
        return model_.get(static_cast<uint32_t>(index));
    }

    // ---- host and engine ----

    // Takes in the values the host changed since the last pump (each a single host change),
    // then flush_engine. Returns how many host values were drained.
    std::size_t pump();
    // Sends every editor change logged since the last flush through the engine link (value,
    // gesture begin, gesture end; host changes are not sent back) and compacts the log. Any
    // send sets the host-flush-needed flag; a sent value marks the preset modified unless a
    // preset is being loaded.
    void flush_engine();
    // One host change, not recorded for undo, then flush_engine.
    void handle_host_value(uint32_t index, float value);
    // A whole patch from the host (state restore): every parameter starts from its default, the
    // pairs overwrite it (out-of-range indices and non-finite values are skipped), undo and redo
    // are cleared; then flush_engine, every value goes to the engine link's `load`, and the
    // host-flush-needed flag is set.
    void handle_host(std::span<const std::pair<uint32_t, float>> whole_patch);

    // ---- edits of the editor (source editor), each followed by flush_engine ----

    void begin_gesture(uint32_t index);
    void end_gesture(uint32_t index);
    // begin, set, end.
    void set_param(uint32_t index, float value);
    void set_param_normalized(uint32_t index, float normalized);
    // begin, set the default, end.
    void reset_param(uint32_t index);
    // The edits `fn` makes become one undo entry.
    void edit_group(bridge::FnRef<void(Edit&)> fn);
    // Refused (false) during a gesture or with nothing to undo / redo.
    bool undo();
    bool redo();

    // Set whenever the editor sends the host something it has not collected yet (a value, a
    // gesture, a full load); taken by the shell when it decides whether to ask for a flush.
    bool host_flush_needed() const noexcept { return host_flush_needed_; }
    void mark_host_flush_needed() noexcept { host_flush_needed_ = true; }
    bool take_host_flush_needed() noexcept { return std::exchange(host_flush_needed_, false); }

    // ---- pages ----

    std::span<const PageGroup> page_groups() const noexcept { return page_groups_; }
    std::optional<uint16_t> page_group(std::string_view name) const;
    uint16_t shown_page(uint16_t group) const { return shown_pages_.at(group); }
    // Shows a page of a page group and sends the engine a page-shown event; nothing when it is
    // already shown. A page beyond the group is a programming error: throws std::out_of_range
    // "page group {group} has no page {page}".
    void show_page(uint16_t group, uint16_t page);
    // Set by show_page; cleared by the view once it has shown the pages.
    bool pages_changed() const noexcept { return pages_changed_; }
    void clear_pages_changed() noexcept { pages_changed_ = false; }

    // ---- the editor's part of the plug-in state ----

    // The shown page of every page group (layout order), then the preset name, comment, place
    // and modified mark.
    UiState ui_state() const;
    // Clears the preset name, comment, place and modified mark, then applies `ui`: a factory
    // place whose category no factory preset has is dropped; a page is shown only when its
    // group exists and has it (pages apply in order).
    void restore_ui_state(const UiState& ui);

    // ---- presets ----

    // Gives the editor its user preset store and the factory presets (static data).
    void set_presets(SharedStore store, std::span<const FactoryPreset> factory);
    PresetSession& presets() noexcept { return presets_; }
    // Loads a preset: its comment becomes the current one (absent if it has none), the
    // suggested folder is cleared, every parameter takes its value from the preset (its default
    // when the preset does not list it) as one undo entry without marking the sound modified,
    // the engine is told to change patch cleanly, the current name becomes the preset's and the
    // modified mark is cleared. The caller sets the place.
    void load_preset(const Preset& preset);
    // The plug-in's hooks for the Random command (see random_preset.h).
    void set_random_hooks(RandomHooks hooks) { random_hooks_ = std::move(hooks); }
    const RandomHooks& random_hooks() const noexcept { return random_hooks_; }
    const PresetSession& presets() const noexcept { return presets_; }
    // A preset the host chose (through its own preset browser): every parameter takes its
    // value from `values_for` as a whole patch from the host (handle_host: no parameter
    // events go back to the host, undo is cleared, the engine changes patch cleanly), and the
    // preset's name, comment and `place` become the current ones, unmodified.
    void load_preset_from_host(const Preset& preset, std::optional<Place> place);

    // ---- layout, controls and what the view builds from them ----

    const Layout& layout() const noexcept { return *layout_; }
    Controller& controller() noexcept { return controller_; }
    const Controller& controller() const noexcept { return controller_; }
    // The controls whose bindings name the parameter (empty for an index beyond the table).
    std::span<const ControlId> watchers(uint32_t index) const;

    // Registers the editor widget of a control, replacing an earlier one; used by the next view.
    void set_widget(ControlId control, WidgetMaker maker);
    const WidgetMaker* widget_maker(ControlId control) const;
    // Registers the panel a control opens, replacing an earlier one.
    void set_panel_maker(ControlId control, PanelMaker maker);
    const PanelMaker* panel_maker(ControlId control) const;

    // The tooltip text of a control: its binding's text; else, for a preset control, the
    // current preset's name; else the first parameter's name, two blanks and its value text.
    std::optional<std::string> describe(ControlId control) const;

    // Sets a linear gain parameter, as one editor gesture, so that engine meter pair `meter`
    // (as read at the last tick) meets `target_db`. Nothing for a pair beyond 3, a level that is
    // not a number or at most 0.001, or a parameter beyond the table.
    void match_level(uint8_t meter, uint32_t index, float target_db);

    Live& live() noexcept { return live_; }
    const Live& live() const noexcept { return live_; }
    // Gives a meter control another source and resets its ballistics and levels to silence. A
    // control without a meter record is a programming error.
    void set_meter_source(ControlId control, MeterSource source);

    const Theme& theme() const noexcept { return theme_; }
    void set_theme(const Theme& theme) { theme_ = theme; }

    Pointer& pointer() noexcept { return pointer_; }
    const Pointer& pointer() const noexcept { return pointer_; }
    double last_input_ms() const noexcept { return last_input_ms_; }
    void set_last_input_ms(double now) noexcept { last_input_ms_ = now; }

    // The random seed; the first tick mixes its time into it.
    uint64_t random_seed() const noexcept { return random_seed_; }
    void set_random_seed(uint64_t seed) noexcept { random_seed_ = seed; }
    // Mixes the bits of `now` into the seed on the first call only.
    void first_tick(double now);

    // The preset message shown in place of the preset name for a moment (1.5 s, by the view).
    const std::optional<std::string>& message() const noexcept { return presets_.message; }
    void set_message(std::optional<std::string> text) { presets_.message = std::move(text); }

    // The preset commands and importer the view calls (the preset commands unless replaced).
    EditorCommands& commands() noexcept { return *commands_; }
    void set_commands(std::unique_ptr<EditorCommands> commands);

    // Set when something the host keeps in its project changed outside a parameter edit (a
    // preset load): the shell tells the host its state is dirty, then clears it.
    void mark_state_changed() noexcept { state_changed_ = true; }
    bool take_state_changed() noexcept { return std::exchange(state_changed_, false); }

    // ---- the view's reader of the change log ----

    // While a view is open it reads the log from its own cursor, and the log keeps what it has
    // not read. With no view the log is kept only for the engine reader (a new view draws
    // everything anyway).
    void open_view_reader() { view_cursor_ = model_.log().end(); }
    void close_view_reader() noexcept { view_cursor_.reset(); }
    // The view's entries since its last read (empty with no view reader); call compact_log
    // once done with them.
    std::span<const LogEntry> read_view_log();
    // Drops the log entries every reader has read.
    void compact_log();

  private:
    void build_controls(std::vector<std::unique_ptr<Binding>> bindings);

    std::unique_ptr<bridge::EngineLink> link_;
    Model model_;
    const Layout* layout_;
    Controller controller_{{}};
    std::vector<std::vector<ControlId>> watchers_;  // per parameter
    std::vector<std::pair<ControlId, WidgetMaker>> widget_makers_;
    std::vector<std::pair<ControlId, PanelMaker>> panel_makers_;
    Live live_;
    Theme theme_;
    Pointer pointer_;
    double last_input_ms_ = 0.0;
    uint64_t random_seed_ = 0;
    bool ticked_ = false;
    bool state_changed_ = false;
    std::unique_ptr<EditorCommands> commands_ = std::make_unique<EditorCommands>();
    std::string display_name_;
    std::string version_;
    std::vector<PageGroup> page_groups_;
    std::vector<uint16_t> shown_pages_;  // one per page group
    PresetSession presets_;
    RandomHooks random_hooks_;
    LogCursor engine_cursor_;
    std::optional<LogCursor> view_cursor_;
    bool host_flush_needed_ = false;
    bool pages_changed_ = false;
};

// Main-thread shared handle with an in-use flag. Readers may overlap each other; a modifier
// excludes everyone. Borrowing never waits: it fails when the state is held incompatibly.
class EditorHandle {
    struct Cell {
        std::unique_ptr<EditorState> state;
        int32_t readers = 0;     // shared holds
        bool modifying = false;  // exclusive hold
    };

  public:
    class Borrow {
      public:
        Borrow(Borrow&& other) noexcept
            : cell_(std::exchange(other.cell_, nullptr)), mut_(other.mut_) {}
        Borrow& operator=(Borrow&&) = delete;
        ~Borrow() { release(); }
        EditorState& operator*() const noexcept { return *cell_->state; }
        EditorState* operator->() const noexcept { return cell_->state.get(); }

      private:
        friend class EditorHandle;
        Borrow(Cell* cell, bool mut) noexcept : cell_(cell), mut_(mut) {}
        void release() noexcept;
        Cell* cell_;
        bool mut_;
    };

    EditorHandle() = default;
    explicit EditorHandle(std::unique_ptr<EditorState> state);

    explicit operator bool() const noexcept { return cell_ && cell_->state; }
    bool in_use() const noexcept { return cell_ && (cell_->modifying || cell_->readers > 0); }
    bool held_for_modification() const noexcept { return cell_ && cell_->modifying; }

    // A shared hold; none while the state is held for modification.
    std::optional<Borrow> try_borrow() const noexcept;
    // An exclusive hold; none while the state is held at all.
    std::optional<Borrow> try_borrow_mut() const noexcept;

  private:
    std::shared_ptr<Cell> cell_;
};

}  // namespace quillet
