/*
 * Builds the synthesizer's editor state and its LCD-coloured theme. make_synth_editor creates the
 * two shared view cells first, because the control bindings and later the readouts are handed
 * them. The canvas placeholders, arc knobs and readouts are then installed on the finished state,
 * and the theme is set last.
 */
#include "ostrel/src/synth_editor.h"

#include "ostrel/src/arc_knob.h"
#include "ostrel/src/canvas_placeholders.h"
#include "ostrel/src/editor_layout.h"
#include "ostrel/src/live_install.h"
#include "ostrel/src/param_table.h"

namespace ostrel {

quillet::Theme synth_theme() {
    quillet::Theme t;
    // RGBA colours with components from 0 to 255, in quillet::Theme's slot order.
    t.slots = {{{168, 180, 140, 255},
                {32, 40, 30, 120},
                {32, 40, 30, 255},
                {32, 40, 30, 110},
                {32, 40, 30, 200},
                {32, 40, 30, 24},
                {217, 71, 43, 150},
                {156, 34, 18, 255},
                {32, 40, 30, 20},
                {32, 40, 30, 90}}};
    return t;
}

SynthEditor make_synth_editor(std::unique_ptr<quillet::bridge::EngineLink> link,
                              std::string display_name, std::string version) {
    SynthEditor e;
    // The LCD scale starts at 1; the same cell goes to the controls and to the readouts, so both
    // see any change to it.
    e.lcd_scale = std::make_shared<float>(1.0f);
    e.op_view = std::make_shared<OperatorView>();
    e.state = std::make_unique<quillet::EditorState>(std::move(link), PARAMS,
                                                     std::move(display_name), std::move(version),
                                                     LAYOUT, controls_for(e.lcd_scale, e.op_view));
    install_canvas_placeholders(*e.state);
    install_arc_knobs(*e.state);
    install_readouts(*e.state, ViewCells{e.op_view, e.lcd_scale});
    e.state->set_theme(synth_theme());
    return e;
}

}  // namespace ostrel
