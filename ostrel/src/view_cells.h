#pragma once
// The small pieces of view state the synthesizer's bindings and editor widgets share: which
// operator page is shown (and whether its display shows key scaling), and the pixel scale the
// LCDs were last drawn with, which the LCD bindings need to find the dot under the pointer.
// Made once with the editor state; plain single-threaded cells on the host's main thread.

#include <cstdint>
#include <memory>

namespace ostrel {

struct OperatorView {
    uint8_t op = 1;            // the operator whose page is shown, 1..6
    bool key_scaling = false;  // the operator display shows the key-scaling graph
};

struct ViewCells {
    std::shared_ptr<OperatorView> op_view = std::make_shared<OperatorView>();
    // Pixels per layout unit of the last LCD drawn; 1.0 until one is drawn.
    std::shared_ptr<float> lcd_scale = std::make_shared<float>(1.0f);
};

}  // namespace ostrel
