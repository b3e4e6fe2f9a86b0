#pragma once
// The link between one control of the layout and the model. A binding turns the control's
// events into edits, produces the record the control's widget draws from, names the
// parameters it depends on (the view repaints the control when one of them changes), and may
// give a tooltip text and a mouse cursor. Main thread only; the controller owns one binding per
// control for the life of the plug-in instance.
//
// This header holds the interface, the two bindings that need no parameter (Unbound and
// FnBinding) and the small helpers the parameter bindings share.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillet-bridge/fn_ref.h"
#include "quillet-bridge/param_spec.h"
#include "quillet-model/control_event.h"
#include "quillet-model/control_info.h"
#include "quillet-model/control_state.h"
#include "quillet-model/cursor.h"
#include "quillet-model/model.h"

namespace quillet {

class Binding {
  public:
    virtual ~Binding() = default;

    // Reacts to an event addressed to the control; every change goes through `edit`, whose
    // source is the editor. Nothing by default.
    virtual void on_event(const ControlEvent& event, Edit& edit);
    // The ControlState fields the binding owns (value, origin, steps, dimmed); the view adds
    // the pointer and focus flags. All zero by default.
    virtual ControlState display(const Model& model) const;
    // The parameters the binding reads or writes, table indices. None by default.
    virtual std::vector<uint32_t> params() const;
    // A tooltip text; none by default.
    virtual std::optional<std::string> describe(const Model& model) const;
    // The mouse cursor over the control; by default the cursor of the control's kind.
    virtual Cursor cursor(const Model& model) const;
    // Called once when the editor state is built, after the controller has checked that every
    // parameter in params() exists: checks that the control and the parameters suit the
    // binding and keeps what it needs from the control. Returns the reason when they do not
    // (the controller puts the control's identifier in front). Accepts by default.
    virtual std::optional<std::string> attach(const ControlInfo& control,
                                              std::span<const bridge::ParamSpec> specs);
};

// For display-only controls (scope, meter, canvas) drawn by editor widgets: draws as all zero
// and ignores every event.
class Unbound final : public Binding {
  public:
    std::optional<std::string> attach(const ControlInfo& control,
                                      std::span<const bridge::ParamSpec> specs) override;
};

// A binding assembled from functions; a slot without a function keeps the default.
struct FnBinding final : Binding {
    std::function<void(const ControlEvent&, Edit&)> on_event_fn;
    std::function<ControlState(const Model&)> display_fn;
    std::vector<uint32_t> param_list;
    std::function<std::optional<std::string>(const Model&)> describe_fn;
    std::function<Cursor(const Model&)> cursor_fn;
    std::function<std::optional<std::string>(const ControlInfo&,
                                             std::span<const bridge::ParamSpec>)>
        attach_fn;

    void on_event(const ControlEvent& event, Edit& edit) override;
    ControlState display(const Model& model) const override;
    std::vector<uint32_t> params() const override { return param_list; }
    std::optional<std::string> describe(const Model& model) const override;
    Cursor cursor(const Model& model) const override;
    std::optional<std::string> attach(const ControlInfo& control,
                                      std::span<const bridge::ParamSpec> specs) override;
};

// ---- helpers shared by the bindings ----

// How a dragged value control responds. Layout units and normalised units.
struct DragFeel {
    float travel = 200.0f;     // vertical drag for the whole range (knobs)
    float fine = 0.1f;         // factor while shift is held
    float wheel_step = 0.01f;  // normalised change per wheel line (continuous parameters)
};

// The drag steps every dragged control shares (knobs, faders, selectors): start begins the
// gesture and remembers the normalised value; each move lowers that running value by
// dy / travel (times the fine factor with shift), clamps it to 0..1 and sets it; finish ends
// the gesture the drag began. Moves without a drag, or with a non-finite dy, are ignored.
class DragState {
  public:
    void start(Edit& edit, uint32_t index);
    void move(Edit& edit, uint32_t index, const ControlEvent::DragMove& move, float travel,
              float fine);
    void finish(Edit& edit, uint32_t index);
    bool dragging() const { return running_.has_value(); }

  private:
    // Kept in double so that a pointer that comes back to where it started lands exactly on
    // the starting value, and such a drag records nothing for undo.
    std::optional<double> running_;
    float start_normalized_ = 0.0f;
    float start_value_ = 0.0f;   // table value when the drag began
    bool owns_gesture_ = false;  // the parameter was idle when the drag began it
};

// Runs `fn` as one gesture of `edit` on the parameter: begin, fn, end. When the parameter is
// already in a gesture (a drag on it is in progress), `fn` runs inside that gesture and the
// gesture is left to its owner to end.
void one_gesture(Edit& edit, uint32_t index, bridge::FnRef<void()> fn);

// Discrete positions a widget shows for the parameter: the label count of a list (at most
// 65535), 2 for a toggle, 0 for a continuous parameter.
uint16_t steps_of(const bridge::ParamSpec& spec);

// One wheel turn on a value control: a continuous one (fewer than 2 steps) moves by dy times
// `step` in normalised units (times `fine` with shift held), a stepped one by one table unit in
// the direction of dy; one gesture. A wheel without a finite non-zero dy does nothing.
void wheel_turn(Edit& edit, uint32_t index, const ControlEvent::Wheel& wheel, float step,
                float fine);

// The parameter back to its default as one gesture.
void reset_to_default(Edit& edit, uint32_t index);

// Whether a click asks for the default: a double (or later) click, or command held.
inline bool is_reset_click(const ControlEvent::Click& click) {
    return click.count > 1 || click.modifiers.command;
}

// "is a {kind} but is bound with {binding}, which drives {drives}. Use the {kind}'s own
// binding" for the control's kind, or for `kind_word` when given.
std::string wrong_kind_message(const ControlInfo& control, std::string_view binding,
                               std::string_view drives, std::string_view kind_word = {});

// "is bound to param {i} but the param table has only {n} entries".
std::string missing_param_message(uint32_t index, std::size_t table_size);

// The message for a knob- or fader-like binding on a toggle parameter; none for other kinds.
std::optional<std::string> continuous_param_check(std::string_view binding,
                                                  const bridge::ParamSpec& spec);

}  // namespace quillet
