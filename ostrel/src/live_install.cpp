/*
 * Registers the widget and panel makers for the synthesizer's live controls. The editor state
 * calls each maker later to build a widget, so each lambda captures the operator number and a copy
 * of the view cells by value rather than referring to this call's locals.
 */
#include "ostrel/src/live_install.h"

#include "ostrel/src/algo_lcd.h"
#include "ostrel/src/algo_picker.h"
#include "ostrel/src/graph_lcd.h"
#include "ostrel/src/live_readouts.h"
#include "ostrel/src/matrix_panel.h"
#include "quillet/editor_state.h"
#include "quillet/live_widgets.h"

namespace ostrel {

void install_readouts(quillet::EditorState& state, const ViewCells& cells,
                      const ReadoutControls& ids) {
    quillet::Live& live = state.live();
    // This must be set before the output meter's maker runs, because the maker reads the config
    // from the live state when it builds the meter.
    live.meter_config = readout_meter_config();
    if (live.meter(ids.output)) {
        state.set_meter_source(ids.output, quillet::MeterSource::output_peaks());
        const quillet::ControlId output = ids.output;
        state.set_widget(output, [output](quillet::EditorState& s) {
            return std::make_shared<quillet::LiveMeter>(output, s.live().meter_config);
        });
    }
    state.set_widget(ids.gain_reduction,
                     [](quillet::EditorState&) { return std::make_shared<GrMeter>(); });
    state.set_widget(ids.scope, [](quillet::EditorState&) { return std::make_shared<ScopeLcd>(); });
    // Operator k uses slot k - 1 of each id array, and every operator display gets the same cells.
    for (int k = 1; k <= 6; ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        state.set_widget(ids.role[i],
                         [k](quillet::EditorState&) { return std::make_shared<Role>(k); });
        state.set_widget(ids.read[i],
                         [k](quillet::EditorState&) { return std::make_shared<Readout>(k); });
        state.set_widget(ids.lcd[i], [k, cells](quillet::EditorState&) {
            return std::make_shared<OpLcd>(k, cells);
        });
    }
    state.set_widget(ids.algo, [cells](quillet::EditorState&) {
        return std::make_shared<AlgoLcd>(cells.lcd_scale);
    });
    state.set_widget(ids.peg, [cells](quillet::EditorState&) {
        return std::make_shared<GraphLcd>(pitch_envelope_graph(), kPegLcdWidth, kPegLcdHeight,
                                          cells.lcd_scale);
    });
    state.set_panel_maker(ids.algo_pick, [](quillet::ControlId, quillet::EditorState& s) {
        return make_algo_picker(s.model());
    });
    install_matrix(state, ids.matrix);
}

}  // namespace ostrel
