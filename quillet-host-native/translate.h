#pragma once
// Window events to the framework's raw input: positions divided by the pixel scale so the
// editor sees layout units, the last pointer position reused by events that carry none, key
// names through Key::from_name. Pure; main thread only.

#include <optional>

#include "quillet-core/raw_input.h"
#include "quillet-host-native/x_window.h"

namespace quillet::native {

struct Translator {
    double pixel_scale = 1.0;  // zoom times scale
    double scale = 1.0;        // the window's scale
    float last_x = -1.0f;      // layout units
    float last_y = -1.0f;

    // The raw input an event stands for, or none (pointer entered, focus in, unknown keys).
    std::optional<RawInput> translate(const WindowEvent& event, double now_ms);
};

}  // namespace quillet::native
