#pragma once
// The editor's copy of every parameter value, in table units (a list's label index, 0/1 for a
// toggle, plain units otherwise), with the gestures in progress, the change log, the undo
// history and the requests bindings leave for the view. Main thread only; the editor state owns
// one for the life of the plug-in instance.
//
// Every change goes through an Edit, which carries the source of the change. Changes leave the
// model only by being read from the log: the view repaints from it, and the editor state
// forwards the editor's own changes (not the host's) to the engine link.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "quillet-bridge/engine_event.h"
#include "quillet-bridge/fn_ref.h"
#include "quillet-bridge/param_spec.h"
#include "quillet-model/control_id.h"
#include "quillet-model/undo.h"

namespace quillet {

// Who made a change.
enum class Source : uint8_t {
    Editor = 0,  // a user gesture in the editor
    Host = 1,    // host automation or a whole patch from the host
    Replay = 2,  // undo and redo
};

// The gesture in progress on one parameter; no owner means idle.
struct Gesture {
    float start = 0.0f;  // table value when the gesture began
    std::optional<Source> owner;
    bool active() const { return owner.has_value(); }
};

enum class LogKind : uint8_t { Value = 0, Begin = 1, End = 2 };

struct LogEntry {
    LogKind kind = LogKind::Value;
    Source source = Source::Editor;
    uint32_t index = 0;  // table index
    float value = 0.0f;  // new table value; Value entries only
    bool operator==(const LogEntry&) const = default;
};

// A reader's position in the log: the absolute number of the next entry it will read.
struct LogCursor {
    uint64_t position = 0;
    bool operator==(const LogCursor&) const = default;
};

// Queue of changes not yet read by every reader. Entries are numbered from the start of the
// model's life, so cursors stay valid across compaction.
class EventLog {
  public:
    void push(const LogEntry& entry) { entries_.push_back(entry); }

    // The position after the newest entry: a new reader starts here.
    LogCursor end() const { return {first_ + entries_.size()}; }
    // The entries after the cursor, oldest first; moves the cursor to the end. The span stays
    // valid until the log next changes.
    std::span<const LogEntry> read(LogCursor& cursor) const;
    // Drops the entries every given reader has read (all of them when there is no reader).
    void compact(std::span<const LogCursor> cursors);

    // Entries held, and the number of the oldest held one.
    std::size_t size() const { return entries_.size(); }
    uint64_t first() const { return first_; }

  private:
    std::vector<LogEntry> entries_;
    uint64_t first_ = 0;  // absolute number of entries_[0]
};

// Something a binding asks the view to do; the view carries requests out in order.
enum class ViewRequestKind : uint8_t {
    OpenDropdown = 0,  // control, param
    OpenBrowser = 1,   // control
    OpenPanel = 2,     // control
    ShowPage = 3,      // control (a tab)
    StepPreset = 4,    // direction: 0 previous, 1 next
    SavePreset = 5,
    SavePresetAs = 6,
    InitPatch = 7,
    RandomPatch = 8,
    MatchLevel = 9,  // meter, param, level_db
};

struct ViewRequest {
    ViewRequestKind kind = ViewRequestKind::SavePreset;
    uint8_t direction = 0;
    ControlId control = 0;
    uint32_t param = 0;
    float level_db = 0.0f;
    uint8_t meter = 0;

    static ViewRequest open_dropdown(ControlId c, uint32_t p) {
        return {ViewRequestKind::OpenDropdown, 0, c, p};
    }
    static ViewRequest open_browser(ControlId c) { return {ViewRequestKind::OpenBrowser, 0, c}; }
    static ViewRequest open_panel(ControlId c) { return {ViewRequestKind::OpenPanel, 0, c}; }
    static ViewRequest show_page(ControlId c) { return {ViewRequestKind::ShowPage, 0, c}; }
    static ViewRequest step_preset(uint8_t direction) {
        return {ViewRequestKind::StepPreset, direction};
    }
    static ViewRequest command(ViewRequestKind k) { return {k}; }
    static ViewRequest match_level(uint8_t meter, uint32_t p, float db) {
        return {ViewRequestKind::MatchLevel, 0, 0, p, db, meter};
    }
    bool operator==(const ViewRequest&) const = default;
};

class Model;

// A model and a source tag: the one way values change.
class Edit {
  public:
    Edit(Model& model, Source source) : model_(model), source_(source) {}

    Source source() const { return source_; }
    const Model& model() const { return model_; }

    // Takes an idle parameter: records its current value as the start, makes the source its
    // owner and logs a begin. A parameter already owned is left as it is.
    void begin(uint32_t index);
    // Clamps (and, unless Continuous, rounds) the value; stores and logs it if it differs.
    void set(uint32_t index, float value);
    // set(index, denormalize(n)).
    void set_normalized(uint32_t index, float n);
    // Frees the parameter and logs an end. An editor-owned gesture that changed the value
    // records (index, start, current) for undo: into the open group, else as its own entry.
    void end(uint32_t index);
    // begin, set the default, end.
    void reset(uint32_t index);
    // Leaves a request for the view.
    void request(const ViewRequest& r);
    // Collects the undo records of the edits between these into one undo entry.
    void begin_group();
    void end_group();

  private:
    Model& model_;
    Source source_;
};

class Model {
  public:
    // Values start at the (clamped) defaults. Fails with
    // "min > max, or either was NaN. min = {min}, max = {max}" for a parameter without a range.
    static std::expected<Model, std::string> create(std::span<const bridge::ParamSpec> specs);

    std::size_t size() const { return values_.size(); }
    bool contains(uint32_t index) const { return index < values_.size(); }
    std::span<const bridge::ParamSpec> specs() const { return specs_; }
    const bridge::ParamSpec& param_spec(uint32_t index) const { return specs_[index]; }

    // Current table values, in table order.
    std::span<const float> values() const { return values_; }
    float get(uint32_t index) const { return values_[index]; }
    float get_normalized(uint32_t index) const { return specs_[index].normalize(values_[index]); }
    // Where a knob's value arc starts, normalised: 0.5 for a Bipolar parameter, else 0.
    float origin(uint32_t index) const;

    const Gesture& gesture(uint32_t index) const { return gestures_[index]; }
    bool any_gesture() const { return active_gestures_ > 0; }

    Edit edit(Source source) { return Edit(*this, source); }

    // Refused (false) during any gesture or with nothing to undo; otherwise replays the newest
    // entry's changes, last to first, with their old values.
    bool undo();
    // Refused during any gesture or with nothing to redo; otherwise replays the top redo
    // entry's changes, first to last, with their new values.
    bool redo();
    // begin, store the clamped value, end, all with source Replay; records no undo.
    void replay(uint32_t index, float value);

    // One host change: set with source Host; no gesture, no undo. An index outside the table or
    // a non-finite value is skipped.
    void handle_host_value(uint32_t index, float value);
    // A whole patch from the host (state restore, preset load through the host path): every
    // parameter starts from its default, the listed pairs overwrite it (pairs with an index
    // outside the table or a non-finite value are skipped), every parameter is set with source
    // Host, and the undo history is cleared. A gesture still in progress takes the new value as
    // its start, so ending it records nothing.
    void handle_host_patch(std::span<const std::pair<uint32_t, float>> pairs);

    EventLog& log() { return log_; }
    const EventLog& log() const { return log_; }
    UndoStack& undo_stack() { return undo_; }
    const UndoStack& undo_stack() const { return undo_; }

    std::span<const ViewRequest> requests() const { return requests_; }
    // Hands the pending requests to the view and empties the list.
    std::vector<ViewRequest> take_requests() { return std::exchange(requests_, {}); }

  private:
    friend class Edit;
    explicit Model(std::span<const bridge::ParamSpec> specs);

    std::span<const bridge::ParamSpec> specs_;
    std::vector<float> values_;
    std::vector<Gesture> gestures_;
    std::size_t active_gestures_ = 0;
    EventLog log_;
    UndoStack undo_;
    std::vector<ViewRequest> requests_;
};

// What forward_edits passed on.
struct Forwarded {
    uint32_t events = 0;  // value, begin and end events sent
    uint32_t values = 0;  // of which value events
};

// The engine reader's half of flushing: every entry after `cursor` whose source is not the host
// becomes an engine event (value, gesture begin or gesture end) handed to `send`, in log order;
// the cursor moves to the end. Host changes are not sent back: the engine already has them.
// The caller then compacts the log to the older of its readers' cursors.
Forwarded forward_edits(const EventLog& log, LogCursor& cursor,
                        bridge::FnRef<void(const bridge::EngineEvent&)> send);

}  // namespace quillet
