/*
 * Builds one 191-control layout and shares it. controls() first gives every slot a small filler,
 * then places and retypes the controls the readouts use. layout() wraps those controls with three
 * page groups. bindings() gives each control, in index order, the binding its kind or id calls
 * for. Editor hands a NullLink, PARAMS, the layout and these bindings to a new EditorState, then
 * installs the readouts over the same ViewCells the bindings were given; send() runs one control
 * event through the controller and then flushes to the engine.
 */
#pragma once
// A stand-in for the synthesizer's editor in the readout tests: a 191-control layout with the
// synthesizer's control ids, page groups and the rectangles of the controls the readouts,
// graphs and panels draw, the real parameter table, a telemetry link, and the readout install.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "ostrel/src/algo_lcd.h"
#include "ostrel/src/graph_binding.h"
#include "ostrel/src/live_install.h"
#include "ostrel/src/matrix_panel.h"
#include "ostrel/src/param_table.h"
#include "quillet-bridge/engine_link.h"
#include "quillet-bridge/null_link.h"
#include "quillet-bridge/telemetry.h"
#include "quillet-model/button_bindings.h"
#include "quillet/editor_state.h"

namespace ostrel::test {

using namespace quillet;

inline constexpr SkinSet kPage{1120, 546, {}};
inline const std::array<SkinSet, 4> kFxPages{kPage, kPage, kPage, kPage};
inline const std::array<SkinSet, 6> kOpPages{kPage, kPage, kPage, kPage, kPage, kPage};
inline const std::array<SkinSet, 2> kShowPages{kPage, kPage};
inline const SkinSet kFaceplate{1120, 546, {}};
// Group order fixes the numbers PageRef uses: 0 is fx with four pages, 1 is op with six, and 2 is
// show with two.
inline const std::array<PageGroupRecord, 3> kGroups{{{"fx", kFxPages, {448, 436, 456, 104}},
                                                     {"op", kOpPages, {448, 54, 456, 266}},
                                                     {"show", kShowPages, {814, 162, 76, 44}}}};

struct ControlsBuilder {
    std::vector<Control> controls;
    std::vector<std::string> names;  // keeps the names alive
    ControlsBuilder() {
        // Reserving all 191 first means push_back never reallocates, so each string stays where
        // the control's name was taken from it.
        names.reserve(191);
        controls.resize(191);
        for (ControlId i = 0; i < 191; ++i) {
            names.push_back("c" + std::to_string(i));
            // Fillers: small action buttons in a corner no test touches.
            controls[i] = {{1100, 530, 4, 4}, names.back(), nullptr, 7, 0, "", i, std::nullopt};
        }
        auto set = [&](ControlId id, Rect r, uint16_t kind, std::string_view group = "",
                       uint16_t item = 0, std::optional<PageRef> page = std::nullopt) {
            controls[id].rect = r;
            controls[id].kind = kind;
            controls[id].group = group;
            controls[id].item = item;
            controls[id].page = page;
        };
        set(5, {1028, 16, 76, 22}, 7);
        set(6, {21, 82, 184, 180}, 10);
        set(9, {82, 280, 50, 22}, 7);
        // Six operator rows 38 units apart: for k = 3, y is 172, the tab is id 21 with item 2, and
        // the operator displays are ids 144 and 145 on op page 2.
        for (int k = 1; k <= 6; ++k) {
            const float y = 96 + 38 * (k - 1);
            set(static_cast<ControlId>(11 + 5 * (k - 1)), {234, y + 1, 50, 22}, 12, "op",
                static_cast<uint16_t>(k - 1));
            set(static_cast<ControlId>(15 + 5 * (k - 1)), {412, y + 5, 28, 14}, 10);
            const auto page = PageRef{1, static_cast<uint16_t>(k - 1)};
            set(static_cast<ControlId>(122 + 11 * (k - 1)), {468, 84, 328, 108}, 10, "", 0, page);
            set(static_cast<ControlId>(123 + 11 * (k - 1)), {468, 230, 232, 20}, 10, "", 0, page);
        }
        set(41, {814, 92, 76, 22}, 12, "show", 0);
        set(42, {814, 118, 76, 22}, 12, "show", 1);
        set(43, {926, 96, 124, 72}, 10);
        set(88, {928, 352, 168, 64}, 8);
        set(94, {1045, 427, 20, 92}, 9);
        set(95, {1077, 427, 6, 92}, 9);
    }
};

// Built once on first call, so every layout and Editor shares these controls.
inline const ControlsBuilder& controls() {
    static const ControlsBuilder b;
    return b;
}

inline const Layout& layout() {
    static const Layout l{controls().controls, kGroups, 1120, 546};
    return l;
}

inline std::vector<std::unique_ptr<Binding>> bindings(const ViewCells& cells) {
    std::vector<std::unique_ptr<Binding>> b;
    for (const Control& c : controls().controls) {
        const ControlId id = c.index;
        // Kind 12 is tested first, making every tab a TabButton. The id tests come before the kind
        // 8, 9, 10 test because 6, 43 and the operator displays are kind 10 and would otherwise
        // get Unbound.
        if (c.kind == 12)
            b.push_back(std::make_unique<TabButton>(c.group, c.item));
        else if (id == 5)
            b.push_back(make_matrix_button_binding());
        else if (id == 6)
            b.push_back(std::make_unique<AlgoBinding>(cells.lcd_scale));
        else if (id == 9)
            b.push_back(std::make_unique<PanelButton>());
        else if (id == 43)
            b.push_back(make_peg_binding(cells));
        else if (id >= 122 && (id - 122) % 11 == 0 && id <= 177)
            b.push_back(make_op_lcd_binding((id - 122) / 11 + 1, cells));
        else if (c.kind == 8 || c.kind == 9 || c.kind == 10)
            b.push_back(std::make_unique<Unbound>());
        else
            b.push_back(std::make_unique<FnBinding>());
    }
    return b;
}

struct Editor {
    ViewCells cells;
    // Borrowed from the NullLink the state owns, and taken before the unique_ptr is moved away.
    quillet::bridge::NullLink* link = nullptr;
    std::unique_ptr<EditorState> state;
    Editor() {
        auto l = std::make_unique<quillet::bridge::NullLink>();
        link = l.get();
        state = std::make_unique<EditorState>(std::move(l), PARAMS, "ostrel", "0.1.7", layout(),
                                              bindings(cells));
        install_readouts(*state, cells);
    }
    Model& model() { return state->model(); }
    void send(ControlId c, const ControlEvent& e) {
        state->controller().handle_control(c, e, state->model());
        // Flushing after each event lets the engine side see the change before send returns.
        state->flush_engine();
    }
};

}  // namespace ostrel::test
