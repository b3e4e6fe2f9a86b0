#pragma once
// Stand-in pictures for the canvas controls (algorithm display, envelope graph, operator
// displays, operator roles and readouts): an empty LCD glass in the displays' colour. Each
// is replaced when the real display registers its own editor widget for the control (a later
// set_widget replaces an earlier one). Main thread only.

#include "quillet/editor_state.h"

namespace ostrel {

// Registers the stand-in for every canvas control of the layout.
void install_canvas_placeholders(quillet::EditorState& state);

}  // namespace ostrel
