// Writes pictures of the readouts, graphs and panels for a person to look at, when
// OSTREL_READOUT_PICTURES names a folder; otherwise it only draws them (at scales 1 and 2) to
// show that every one of them draws.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "ostrel/engine/param_index.h"
#include "ostrel/src/algo_picker.h"
#include "ostrel/src/synth_editor.h"
#include "ostrel/src/tests/readout_fixture.h"
#include "quillet-core/embedded_raster.h"
#include "quillet/editor_view.h"

namespace ostrel {
namespace {

// Writes the whole frame as name.png in the folder OSTREL_READOUT_PICTURES names, and does nothing
// when it is unset.
void save(quillet::Pixmap& frame, const std::string& name) {
    const char* dir = std::getenv("OSTREL_READOUT_PICTURES");
    if (!dir) return;
    const std::string path = std::string(dir) + "/" + name + ".png";
    // A failed write fails the test and returns from save.
    ASSERT_EQ(cairo_surface_write_to_png(frame.surface(), path.c_str()), CAIRO_STATUS_SUCCESS);
}

// A part of the frame, layout units at the frame's scale.
void save_part(quillet::Pixmap& frame, float scale, quillet::Rect r, const std::string& name) {
    const char* dir = std::getenv("OSTREL_READOUT_PICTURES");
    if (!dir) return;
    // The part shares the frame's pixels and its rectangle is in device pixels, so at scale 2 the
    // rect {0, 70, 560, 260} becomes 0, 140, 1120 by 520.
    cairo_surface_t* part = cairo_surface_create_for_rectangle(
        frame.surface(), r.x * scale, r.y * scale, r.w * scale, r.h * scale);
    const std::string path = std::string(dir) + "/" + name + ".png";
    // EXPECT rather than ASSERT, so the part surface is still destroyed when the write fails.
    EXPECT_EQ(cairo_surface_write_to_png(part, path.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(part);
}

TEST(ReadoutPictures, EveryReadoutGraphAndPanelDraws) {
    // A fresh editor per scale, so nothing drawn or opened at scale 1 carries into scale 2.
    for (float scale : {1.0f, 2.0f}) {
        test::Editor ed;
        ed.state->set_theme(synth_theme());
        auto& m = ed.model();
        auto e = m.edit(quillet::Source::Host);
        e.set(engine::op_param(0, engine::OpField::KsLDepth), 60);
        e.set(engine::op_param(0, engine::OpField::KsRDepth), 40);
        e.set(313, 3);
        e.set(engine::idx::kPegL1, 160);
        e.set(engine::idx::kPegL1 + 1, 60);
        // slot_params(4) is the fifth matrix slot, whose curve menu is opened at the end.
        const SlotParams p = slot_params(4);
        e.set(p.on, 1);
        e.set(p.source, 9);  // Voice Idx
        e.set(p.dest, 25);   // Delay Mix
        e.set(p.curve, 4);
        // Two sines whose amplitudes add to at most 1.0, giving the scope a busy but bounded trace
        // of 4096 samples.
        std::array<float, 4096> h{};
        for (std::size_t i = 0; i < h.size(); ++i)
            h[i] = 0.8f * std::sin(0.03f * static_cast<float>(i)) +
                   0.2f * std::sin(0.11f * static_cast<float>(i));
        ed.state->live().scope_history = h;
        ++ed.state->live().scope_captures;
        ed.state->live().engine_values[0] = -7.0f;
        quillet::EditorView view(*ed.state,
                                 std::make_unique<quillet::EmbeddedRaster>(test::kFaceplate));
        view.set_scale(scale);
        // The frame size follows the scale: 2240 by 1092 at scale 2.
        quillet::Pixmap frame(static_cast<int32_t>(1120 * scale),
                              static_cast<int32_t>(546 * scale));
        const std::string s = scale == 1.0f ? "1" : "2";
        // Each render follows a tick at a later time: 1000, then 1016, with the input events at
        // 1030, 1040 and 1050.
        view.tick(*ed.state, 1000);
        view.render(*ed.state, frame);
        save(frame, "readouts_envelope_s" + s);
        save_part(frame, scale, {0, 70, 560, 260}, "part_left_s" + s);
        save_part(frame, scale, {460, 70, 660, 200}, "part_op_s" + s);
        save_part(frame, scale, {900, 0, 220, 546}, "part_right_s" + s);
        // The second show page and the first operator page give the key-scaling picture.
        ed.state->show_page(*ed.state->page_group("show"), 1);
        ed.state->show_page(*ed.state->page_group("op"), 0);
        view.tick(*ed.state, 1016);
        view.render(*ed.state, frame);
        save(frame, "readouts_key_scaling_s" + s);
        save_part(frame, scale, {460, 70, 360, 200}, "part_ks_s" + s);
        view.open_panel(*ed.state, make_algo_picker(ed.model()));
        view.render(*ed.state, frame);
        save(frame, "readouts_picker_s" + s);
        save_part(frame, scale, {220, 50, 460, 140}, "part_picker_s" + s);
        // An Escape press goes to the view before the matrix panel is opened over the same frame.
        view.handle(*ed.state,
                    quillet::RawInput::key_input(1030, quillet::Key::from_name("Escape"), true),
                    1030);
        view.open_panel(*ed.state, matrix_panel(*ed.state));
        view.render(*ed.state, frame);
        save(frame, "readouts_matrix_s" + s);
        save_part(frame, scale, {150, 95, 500, 200}, "part_matrix_s" + s);
        // The curve menu of slot 5.
        MatrixPanel probe(*ed.state);
        const quillet::Rect cell = probe.cell_rect(4, 5);
        // The pointer moves into the cell, 10 units in from its corner, before pressing there.
        view.handle(*ed.state, quillet::RawInput::move(1040, cell.x + 10, cell.y + 10), 1040);
        view.handle(*ed.state, quillet::RawInput::down(1050, cell.x + 10, cell.y + 10), 1050);
        view.render(*ed.state, frame);
        save(frame, "readouts_menu_s" + s);
        save_part(frame, scale, {500, 95, 460, 451}, "part_menu_s" + s);
    }
}

}  // namespace
}  // namespace ostrel
