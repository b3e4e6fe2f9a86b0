#pragma once
// The modifier keys held during a pointer or key event. On Linux the command flag mirrors
// control: the window's translator sets both, and bindings test command for "reset".

namespace quillet {

struct Modifiers {
    bool shift = false;
    bool alt = false;
    bool control = false;
    bool command = false;
    bool operator==(const Modifiers&) const = default;
};

}  // namespace quillet
