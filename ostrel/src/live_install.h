#pragma once
// The synthesizer's editor-widget and panel registrations: the live readouts (output meter
// look, gain reduction, scope LCD, operator role tags and readouts), the graph LCDs, the
// algorithm display and picker, and the matrix button and panel. Called once when the
// synthesizer's editor state is made; main thread.

#include <array>

#include "ostrel/src/view_cells.h"
#include "quillet-core/layout.h"

namespace quillet {
class EditorState;
}

namespace ostrel {

// The controls these registrations draw (ids of the synthesizer's layout).
struct ReadoutControls {
    quillet::ControlId matrix = 5;
    quillet::ControlId algo = 6;
    quillet::ControlId algo_pick = 9;
    quillet::ControlId peg = 43;
    quillet::ControlId scope = 88;
    quillet::ControlId output = 94;
    quillet::ControlId gain_reduction = 95;
    std::array<quillet::ControlId, 6> role{15, 20, 25, 30, 35, 40};        // op{k}_role
    std::array<quillet::ControlId, 6> lcd{122, 133, 144, 155, 166, 177};   // op{k}_lcd
    std::array<quillet::ControlId, 6> read{123, 134, 145, 156, 167, 178};  // op{k}_read
};

// The live install and the matrix install: sets the live meter look (and the output meter's
// source, when that control has a meter record) and registers every widget and panel maker
// above, replacing earlier registrations for those controls.
void install_readouts(quillet::EditorState& state, const ViewCells& cells,
                      const ReadoutControls& ids = {});

}  // namespace ostrel
