#pragma once
// How a dot-matrix LCD bitmap is shown: colours, dot pitch, the gap between dots, the glow of
// lit neighbours and the sheen at the top. The defaults are the palette every LCD of the
// synthesizer uses.

#include "quillet-core/pixmap.h"

namespace quillet {

struct LcdStyle {
    // Colours are RGB; their alpha is ignored (the LCD is opaque).
    Color background = Color::rgb8(168, 180, 140);  // between dots and outside the matrix
    Color off = Color::rgb8(155, 167, 129);         // an unlit dot
    Color on = Color::rgb8(32, 40, 30);             // a lit dot
    float pitch = 2.0f;                             // distance between dot centres, layout units
    float gap = 0.25f;    // part of the pitch left empty after each dot, 0..0.9
    float glow = 0.0f;    // how far each lit neighbour pulls an unlit dot toward `on`, 0..1
    float sheen = 0.05f;  // strength of the white sheen at the top edge, 0..1
};

}  // namespace quillet
