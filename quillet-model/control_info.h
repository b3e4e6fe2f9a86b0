#pragma once
// What a binding learns about its control when the editor state is built: the facts of the
// layout's control record that bindings check and keep. The editor fills one per control from
// the layout (this library sits below the layout's own types). Main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "quillet-model/control_id.h"

namespace quillet {

// Control kinds, numbered as the layout's kind field.
enum class ControlKind : uint16_t {
    Knob = 0,
    Fader = 1,
    Selector = 2,
    Toggle = 3,
    Button = 4,
    Dropdown = 5,
    Preset = 6,
    Action = 7,
    Scope = 8,
    Meter = 9,
    Canvas = 10,
    Radio = 11,
    Tab = 12,
};

// A control's sprite, as far as bindings care.
struct SpriteInfo {
    std::string_view name;
    uint32_t frames = 0;  // layer count
};

struct ControlInfo {
    ControlId id = 0;
    uint16_t kind = 0;  // a ControlKind value; other numbers are kinds no binding drives
    std::string_view name;
    std::string_view group;  // radio or tab group; empty if none
    uint16_t item = 0;       // position within the radio or tab group
    float x = 0.0f;          // rectangle, layout units
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    std::optional<SpriteInfo> sprite;
    uint32_t group_buttons = 0;  // radio controls of the layout in this control's group

    bool is(ControlKind k) const { return kind == static_cast<uint16_t>(k); }
};

// "knob", "fader", ... "tab"; "kind {n}" for a number beyond the list.
std::string kind_name(uint16_t kind);

// The control's identifier in messages: kind name and name joined by a full stop
// ("knob.op1_level"); for a radio button "radio", its group and its item ("radio.filter_mode.2").
std::string svg_id(const ControlInfo& control);

}  // namespace quillet
