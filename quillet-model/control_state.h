#pragma once
// What a control's widget draws from. A binding fills the value fields and the dimmed flag
// from the model; the view adds the pointer and focus flags. Main thread only.

#include <cstdint>

namespace quillet {

struct ControlState {
    float value = 0.0f;   // normalised 0..1 (an on/off control shows 1 or 0)
    float origin = 0.0f;  // where a knob's value arc starts, normalised (0.5 for Bipolar)
    uint16_t steps = 0;   // discrete positions, 0 for continuous
    bool hovered = false;
    bool pressed = false;
    bool focused = false;
    bool selected = false;  // a tab whose page is shown
    bool dimmed = false;
    bool operator==(const ControlState&) const = default;
};

}  // namespace quillet
