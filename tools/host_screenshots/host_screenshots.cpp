// ostrel-host-screenshots DIR: opens the built ostrel.clap as a host does, embedded in a parent
// window on its own Xvfb, and writes what the X server shows as PNGs, at each of the five zooms:
// the panel, every operator page, the key-scaling page, every effect page, an operator in Fixed
// mode (its ratio knobs dimmed), a tooltip, the matrix panel, the algorithm picker and the preset
// browser. For looking at the editor as a musician sees it; `make host-screenshots`.

#include <cairo.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "ostrel/src/editor_layout.h"
#include "tests/support/clap_test_host.h"
#include "tests/support/x_display.h"

namespace {

using namespace quillet::clap;

// Id passed to PluginInstance::create to choose the instrument in the loaded library.
constexpr char kPluginId[] = "labs.tolvane.ostrel";

// Linear search of the editor layout by control name. It returns the control's rectangle in
// unzoomed layout units, or nullptr when no control has that name.
const quillet::Rect* control(std::string_view name) {
    for (const quillet::Control& c : ostrel::LAYOUT.controls)
        if (c.name == name) return &c.rect;
    return nullptr;
}

// Reads the window's pixels as a Z-pixmap with all planes, wraps the reply bytes in a Cairo RGB24
// surface without copying them, and writes a PNG. The stride comes from the reply length divided
// by the rows: for example, 2446080 bytes over 546 rows gives 4480 bytes a row.
bool grab(clap_test::XDisplay& x, uint32_t window, const std::string& path) {
    const auto size = x.size(window);
    if (!size) return false;
    const auto [w, h] = *size;
    xcb_get_image_reply_t* r = xcb_get_image_reply(
        x.connection(),
        xcb_get_image(x.connection(), XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0,
                      static_cast<uint16_t>(w), static_cast<uint16_t>(h), 0xFFFFFFFFu),
        nullptr);
    if (r == nullptr) return false;
    const int stride = static_cast<int>(xcb_get_image_data_length(r) / h);
    cairo_surface_t* s =
        cairo_image_surface_create_for_data(xcb_get_image_data(r), CAIRO_FORMAT_RGB24,
                                            static_cast<int>(w), static_cast<int>(h), stride);
    const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    // The surface points into the reply's data, so it is destroyed before that data is freed.
    cairo_surface_destroy(s);
    std::free(r);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace quillet::clap;
    if (argc != 3) {
        std::fprintf(stderr, "usage: ostrel-host-screenshots PLUGIN.clap DIR\n");
        return 2;
    }
    const std::string dir = argv[2];
    clap_test::XDisplay* x = clap_test::XDisplay::get();
    if (x == nullptr) {
        std::fprintf(stderr, "ostrel-host-screenshots: Xvfb could not be started\n");
        return 1;
    }
    auto lib = clap_test::ClapLibrary::open(argv[1]);
    if (!lib) {
        std::fprintf(stderr, "ostrel-host-screenshots: %s\n", lib.error().c_str());
        return 1;
    }
    clap_test::TestHost host;
    if (!lib->init()) return 1;
    auto inst = clap_test::PluginInstance::create(*lib, host, kPluginId);
    if (!inst || !inst->init()) return 1;
    const auto* gui = inst->extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
    if (gui == nullptr) return 1;
    const clap_plugin_t* p = inst->plugin();
    // The parent must hold the largest editor: at zoom 2.0 it is 2240 x 1092, inside 2400 x 1200.
    const uint32_t parent = x->make_parent(2400, 1200);
    int written = 0;

    // Counts the shots attempted; the exit status is 0 only when each of them was written.
    int expected = 0;
    for (const float zoom : {0.75f, 1.0f, 1.25f, 1.5f, 2.0f}) {
        // Rounds to the nearest pixel: at zoom 0.75 the height is 546 * 0.75 = 409.5, and adding
        // 0.5 makes it 410.
        const auto w = static_cast<uint32_t>(1120 * zoom + 0.5f);
        const auto h = static_cast<uint32_t>(546 * zoom + 0.5f);
        if (!gui->create(p, CLAP_WINDOW_API_X11, false)) return 1;
        // Each zoom is asked for through the size alone, with the host scale held at 1.0.
        gui->set_scale(p, 1.0);
        gui->set_size(p, w, h);
        clap_window_t win{};
        win.api = CLAP_WINDOW_API_X11;
        win.x11 = parent;
        if (!gui->set_parent(p, &win)) return 1;
        gui->show(p);
        host.run_main_loop(p, 200);
        // The editor is taken to be the parent's first child; all grabs and pointer moves use it.
        const uint32_t child = x->children(parent).at(0);
        // Zoom 0.75 gives the tag "75" and 1.25 gives "125", so files are named like
        // panel_zoom_125.png.
        const std::string tag = std::to_string(static_cast<int>(zoom * 100));
        const auto shot = [&](const std::string& what) {
            ++expected;
            written += grab(*x, child, dir + "/" + what + "_zoom_" + tag + ".png");
        };
        // Moves the pointer to the centre of the named control, scaled by zoom: a control at x 100
        // and width 40 is hit at x (100 + 20) * 1.5 = 180 at zoom 1.5.
        const auto at = [&](std::string_view name) {
            const quillet::Rect* r = control(name);
            x->move_pointer(child, static_cast<int16_t>((r->x + r->w / 2) * zoom),
                            static_cast<int16_t>((r->y + r->h / 2) * zoom));
            host.run_main_loop(p, 50);
        };
        // Press and release are separated by main-loop runs so the editor sees them as two events,
        // and the longer run after the release lets it redraw.
        const auto click = [&](std::string_view name) {
            at(name);
            x->button(1, true);
            host.run_main_loop(p, 30);
            x->button(1, false);
            host.run_main_loop(p, 150);
        };
        // A click on bare faceplate outside the open panel closes it.
        const auto close_panel = [&] {
            x->move_pointer(child, static_cast<int16_t>(w - 2), static_cast<int16_t>(h - 2));
            x->button(1, true);
            host.run_main_loop(p, 30);
            x->button(1, false);
            host.run_main_loop(p, 100);
        };
        shot("panel");
        // Clicks op_1 to op_5, so the shots op2 to op6 come from the controls one below their
        // number.
        for (int k = 2; k <= 6; ++k) {
            click("op_" + std::to_string(k - 1));
            shot("op" + std::to_string(k));
        }
        // Each selector is clicked back to its 0 position after its group, before the next group's
        // controls are clicked.
        click("op_0");
        click("show_1");
        shot("key_scale");
        click("show_0");
        for (int f = 1; f <= 3; ++f) {
            click("fx_" + std::to_string(f));
            shot("fx" + std::to_string(f));
        }
        click("fx_0");
        click("op1_ratio_mode_1");
        shot("fixed_mode");
        click("op1_ratio_mode_0");
        // Hovering without a click, then running the loop longer, gives the tooltip time to
        // appear.
        at("op2_level");
        host.run_main_loop(p, 700);
        shot("tooltip");
        click("matrix");
        shot("matrix");
        // Each popup is closed before the next click so that click reaches the faceplate control.
        close_panel();
        click("algo_pick");
        shot("algo_picker");
        close_panel();
        click("browse");
        shot("browser");
        close_panel();
        // A fresh GUI is created at the next zoom's size.
        gui->destroy(p);
    }
    x->destroy_window(parent);
    std::printf("wrote %d screenshots to %s\n", written, dir.c_str());
    return written == expected ? 0 : 1;
}
