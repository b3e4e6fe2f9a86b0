#pragma once
// The synthesizer's editor state: its layout, the bindings of every control, the shared view
// cells, the editor widgets of the canvases and the LCD-coloured theme. Made once with the
// plug-in instance, on the main thread.

#include <memory>
#include <string>

#include "ostrel/src/editor_bindings.h"
#include "quillet-bridge/engine_link.h"
#include "quillet/editor_state.h"
#include "quillet/theme.h"

namespace ostrel {

// Panels, tooltips and dialogs in the colours of the LCDs.
quillet::Theme synth_theme();

// The editor state with the shared view cells the displays read.
struct SynthEditor {
    std::unique_ptr<quillet::EditorState> state;
    LcdScaleCell lcd_scale;
    OperatorViewCell op_view;
};

SynthEditor make_synth_editor(std::unique_ptr<quillet::bridge::EngineLink> link,
                              std::string display_name, std::string version);

}  // namespace ostrel
