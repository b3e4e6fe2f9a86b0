/*
 * Turns control kind numbers and control records into the names used in messages.
 */
#include "quillet-model/control_info.h"

namespace quillet {

namespace {

// Indexed by kind number in ControlKind order, so a new kind has to be added here at its own
// number.
constexpr std::string_view kKindNames[] = {
    "knob",   "fader", "selector", "toggle", "button", "dropdown", "preset",
    "action", "scope", "meter",    "canvas", "radio",  "tab",
};

}  // namespace

std::string kind_name(uint16_t kind) {
    // Numbers past the table become "kind 13", "kind 14" and so on.
    if (kind < std::size(kKindNames)) return std::string(kKindNames[kind]);
    return "kind " + std::to_string(kind);
}

std::string svg_id(const ControlInfo& control) {
    if (control.is(ControlKind::Radio))
        return "radio." + std::string(control.group) + "." + std::to_string(control.item);
    return kind_name(control.kind) + "." + std::string(control.name);
}

}  // namespace quillet
