/*
 * Turns presses and clicks on tabs, panel buttons, the preset box and preset action buttons into
 * view requests left in the edit, rather than into value changes. Each binding's attach checks the
 * control's kind and keeps its id (the preset box also keeps its x and width), or returns a
 * message when the kind does not fit. on_event then uses that id in its requests, so attach must
 * run first. TabButton lights itself from its parameter and PanelButton from its callback.
 * PresetButton keeps the zone of a press until the following click carries it out.
 */
#include "quillet-model/button_bindings.h"

#include <algorithm>

namespace quillet {

// ---- TabButton ----

void TabButton::on_event(const ControlEvent& event, Edit& edit) {
    // A tab acts on Press rather than Click, so the show request is made as soon as the button
    // goes down.
    if (event.get<ControlEvent::Press>()) edit.request(ViewRequest::show_page(control_));
}

ControlState TabButton::display(const Model& model) const {
    ControlState s;
    // Lit only when a parameter was given, the model holds it and its value is at least 0.5: 0.5
    // gives value 1, 0.49 leaves 0. Every other field keeps its default.
    if (param_ && model.contains(*param_) && model.get(*param_) >= 0.5f) s.value = 1.0f;
    return s;
}

// Listing the parameter lets Controller::attach range-check it against the table before this
// binding's attach runs.
std::vector<uint32_t> TabButton::params() const {
    if (param_) return {*param_};
    return {};
}

std::optional<std::string> TabButton::attach(const ControlInfo& control,
                                             std::span<const bridge::ParamSpec> specs) {
    if (!control.is(ControlKind::Tab)) return wrong_kind_message(control, "TabButton", "tabs");
    // A tab made for a place must sit at exactly that group and item; a tab made for item 2 of a
    // group but attached to item 3 gets the tab-specific message.
    if (made_for_ && (made_for_->group != control.group || made_for_->item != control.item))
        return wrong_kind_message(control, "TabButton", "tabs", "tab");
    // Repeats the range check from params(), so a direct attach also refuses a parameter the table
    // lacks.
    if (param_ && *param_ >= specs.size()) return missing_param_message(*param_, specs.size());
    // The id is stored only after every check passes, so a failed attach leaves the previous id.
    control_ = control.id;
    return std::nullopt;
}

// ---- PanelButton ----

void PanelButton::on_event(const ControlEvent& event, Edit& edit) {
    // Click comes only after a left press and release without a drag.
    if (event.get<ControlEvent::Click>()) edit.request(ViewRequest::open_panel(control_));
}

ControlState PanelButton::display(const Model& model) const {
    ControlState s;
    // An empty callback leaves the button unlit; otherwise the callback's answer for the current
    // model gives 1 or 0.
    if (is_open_ && is_open_(model)) s.value = 1.0f;
    return s;
}

std::optional<std::string> PanelButton::attach(const ControlInfo& control,
                                               std::span<const bridge::ParamSpec>) {
    // Buttons and actions are both accepted; any other kind gets a message naming its kind and the
    // two accepted forms.
    if (!control.is(ControlKind::Button) && !control.is(ControlKind::Action)) {
        return "is a " + kind_name(control.kind) +
               " but is bound with PanelButton, which opens a panel from a button or action. "
               "Make it button.<name> or action.<name>";
    }
    control_ = control.id;
    return std::nullopt;
}

// ---- PresetButton ----

PresetButton::Zone PresetButton::zone_at(float x) const {
    // Arrow zone width is a quarter of the box, capped at 16. With x_ 100 and width 40 the zone is
    // 10, so a press at 105 is Previous, 135 is Next (at least 130) and 120 is Browse. A width of
    // 200 gives 16.
    const float zone = std::min(0.25f * width_, 16.0f);
    // The left test runs first. With width 0 both zones are empty, so a press left of x_ is
    // Previous and any other press is Next.
    if (x < x_ + zone) return Zone::Previous;
    if (x >= x_ + width_ - zone) return Zone::Next;
    return Zone::Browse;
}

void PresetButton::on_event(const ControlEvent& event, Edit& edit) {
    if (const auto* p = event.get<ControlEvent::Press>()) {
        // The zone is taken from the press position, not the release; nothing is requested yet.
        pressed_ = zone_at(p->x);
    } else if (event.get<ControlEvent::Click>()) {
        // Takes and clears the pending zone, so one press is carried out by at most one click. A
        // click with no recorded press requests nothing.
        const std::optional<Zone> zone = std::exchange(pressed_, std::nullopt);
        if (!zone) return;
        switch (*zone) {
            case Zone::Previous:
                // Previous steps with 0 and Next with 1, the same arguments PresetCommand sends.
                edit.request(ViewRequest::step_preset(0));
                break;
            case Zone::Next:
                edit.request(ViewRequest::step_preset(1));
                break;
            case Zone::Browse:
                edit.request(ViewRequest::open_browser(control_));
                break;
        }
    }
}

std::optional<std::string> PresetButton::attach(const ControlInfo& control,
                                                std::span<const bridge::ParamSpec>) {
    if (!control.is(ControlKind::Preset))
        return wrong_kind_message(control, "PresetButton", "presets");
    control_ = control.id;
    // The rectangle is kept for zone_at, so press positions must be in the same layout units.
    x_ = control.x;
    width_ = control.width;
    return std::nullopt;
}

// ---- PresetCommand ----

std::string_view PresetCommand::name(PresetCommandKind command) {
    // These strings are also the tooltip text returned by describe.
    switch (command) {
        case PresetCommandKind::Save:
            return "Save preset";
        case PresetCommandKind::SaveAs:
            return "Save preset as…";
        case PresetCommandKind::Init:
            return "Init: every control to its default";
        case PresetCommandKind::Random:
            return "Random: a new sound from scratch";
        case PresetCommandKind::Previous:
            return "Previous preset";
        case PresetCommandKind::Next:
            return "Next preset";
        case PresetCommandKind::Browse:
            return "Browse presets";
    }
    // Reached only for a value outside the enumeration; it yields an empty view.
    return {};
}

void PresetCommand::on_event(const ControlEvent& event, Edit& edit) {
    // Every command runs on a click; all other events are ignored.
    if (!event.get<ControlEvent::Click>()) return;
    switch (command_) {
        case PresetCommandKind::Save:
            edit.request(ViewRequest::command(ViewRequestKind::SavePreset));
            break;
        case PresetCommandKind::SaveAs:
            edit.request(ViewRequest::command(ViewRequestKind::SavePresetAs));
            break;
        case PresetCommandKind::Init:
            edit.request(ViewRequest::command(ViewRequestKind::InitPatch));
            break;
        case PresetCommandKind::Random:
            edit.request(ViewRequest::command(ViewRequestKind::RandomPatch));
            break;
        case PresetCommandKind::Previous:
            edit.request(ViewRequest::step_preset(0));
            break;
        case PresetCommandKind::Next:
            edit.request(ViewRequest::step_preset(1));
            break;
        case PresetCommandKind::Browse:
            // The browser is opened for this action's own control id, which attach stored.
            edit.request(ViewRequest::open_browser(control_));
            break;
    }
}

std::optional<std::string> PresetCommand::describe(const Model&) const {
    // The tooltip is the command's name, whatever the model holds.
    return std::string(name(command_));
}

std::optional<std::string> PresetCommand::attach(const ControlInfo& control,
                                                 std::span<const bridge::ParamSpec>) {
    if (!control.is(ControlKind::Action))
        return wrong_kind_message(control, "PresetCommand", "actions");
    control_ = control.id;
    return std::nullopt;
}

}  // namespace quillet
