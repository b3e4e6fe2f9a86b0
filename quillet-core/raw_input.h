#pragma once
// Raw input as the window delivers it to the view: pointer, wheel, keys, focus and drops, in
// layout units, each with its time in ms. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "quillet-model/control_event.h"
#include "quillet-model/key.h"
#include "quillet-model/modifiers.h"

namespace quillet {

enum class RawKind : uint8_t {
    DropPaths = 0,
    DropText = 1,
    Down = 2,
    Up = 3,
    Move = 4,
    Leave = 5,
    Wheel = 6,
    Key = 7,
    FocusLost = 8,
};

// What was dropped: file paths (DropPaths) or a text (DropText).
struct DropPayload {
    std::vector<std::string> paths;
    std::string text;
};

struct RawInput {
    RawKind kind = RawKind::Move;
    double time_ms = 0.0;
    Modifiers modifiers;
    float x = 0.0f;  // pointer position, layout units (down, up, move, wheel, drops)
    float y = 0.0f;
    MouseButton button = MouseButton::Left;  // down, up
    uint16_t button_number = 0;              // the platform's number of an Other button
    float wheel_dx = 0.0f;                   // lines; positive dy is away from the user
    float wheel_dy = 0.0f;
    Key key;               // Key
    bool pressed = false;  // Key: down (true) or up
    DropPayload drop;      // drops

    static RawInput down(double t, float x, float y, MouseButton b = MouseButton::Left,
                         Modifiers m = {}) {
        RawInput r{RawKind::Down, t, m, x, y};
        r.button = b;
        return r;
    }
    static RawInput up(double t, float x, float y, MouseButton b = MouseButton::Left,
                       Modifiers m = {}) {
        RawInput r{RawKind::Up, t, m, x, y};
        r.button = b;
        return r;
    }
    static RawInput move(double t, float x, float y, Modifiers m = {}) {
        return {RawKind::Move, t, m, x, y};
    }
    static RawInput leave(double t) { return {RawKind::Leave, t}; }
    static RawInput wheel(double t, float x, float y, float dx, float dy, Modifiers m = {}) {
        RawInput r{RawKind::Wheel, t, m, x, y};
        r.wheel_dx = dx;
        r.wheel_dy = dy;
        return r;
    }
    static RawInput key_input(double t, Key k, bool pressed, Modifiers m = {}) {
        RawInput r{RawKind::Key, t, m};
        r.key = k;
        r.pressed = pressed;
        return r;
    }
    static RawInput focus_lost(double t) { return {RawKind::FocusLost, t}; }
    static RawInput drop_paths(double t, float x, float y, std::vector<std::string> paths) {
        RawInput r{RawKind::DropPaths, t, {}, x, y};
        r.drop.paths = std::move(paths);
        return r;
    }
    static RawInput drop_text(double t, float x, float y, std::string text) {
        RawInput r{RawKind::DropText, t, {}, x, y};
        r.drop.text = std::move(text);
        return r;
    }
};

}  // namespace quillet
