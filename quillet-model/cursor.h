#pragma once
// Mouse cursor kinds. The view picks one from the control under the pointer; the window maps
// it to a cursor shape of the platform.

#include <cstdint>

namespace quillet {

enum class Cursor : uint8_t {
    Default = 0,    // arrow
    Clickable = 1,  // something to click under the pointer
    Grabbing = 2,
    VerticalDrag = 3,  // knobs, faders, selectors
    HorizontalDrag = 4,
    DiagonalRising = 5,   // bottom-left to top-right
    DiagonalFalling = 6,  // top-left to bottom-right
    Text = 7,
    KindDefault = 8,  // a binding's answer: use the default cursor of the control's kind
};

}  // namespace quillet
