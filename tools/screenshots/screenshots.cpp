// ostrel-screenshots: draws the synthesizer's editor offline (no window, no X server) at every
// zoom and writes one PNG per page: every "op" page, every "fx" page and both "show" pages.
//
//   ostrel-screenshots <output directory>

#include <cairo.h>

#include <cstdio>
#include <memory>
#include <string>

#include "ostrel/src/editor_artwork.h"
#include "ostrel/src/synth_editor.h"
#include "quillet-bridge/engine_link.h"
#include "quillet-bridge/null_link.h"
#include "quillet-core/embedded_raster.h"
#include "quillet/editor_view.h"

namespace {

constexpr float kZooms[] = {0.75f, 1.0f, 1.25f, 1.5f, 2.0f};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ostrel-screenshots <output directory>\n");
        return 2;
    }
    std::string dir = argv[1];
    auto editor =
        ostrel::make_synth_editor(std::make_unique<quillet::bridge::NullLink>(), "ostrel", "0.1.7");
    quillet::EditorState& state = *editor.state;
    quillet::EditorView view(state, std::make_unique<quillet::EmbeddedRaster>(ostrel::FACEPLATE));
    int written = 0;
    for (float zoom : kZooms) {
        view.set_scale(zoom);
        quillet::Pixmap frame(static_cast<int32_t>(std::lround(1120 * zoom)),
                              static_cast<int32_t>(std::lround(546 * zoom)));
        for (uint16_t g = 0; g < state.page_groups().size(); ++g) {
            const quillet::PageGroup& group = state.page_groups()[g];
            for (uint16_t p = 0; p < group.pages; ++p) {
                // The "show" pages sit inside the operator area; show them over operator 1.
                for (uint16_t other = 0; other < state.page_groups().size(); ++other)
                    if (other != g) state.show_page(other, 0);
                state.show_page(g, p);
                view.tick(state, 1000.0);
                view.render(state, frame);
                char name[256];
                std::snprintf(name, sizeof name, "%s/%s_%d_zoom_%.2f.png", dir.c_str(),
                              group.name.c_str(), p + 1, static_cast<double>(zoom));
                if (cairo_surface_write_to_png(frame.surface(), name) != CAIRO_STATUS_SUCCESS) {
                    std::fprintf(stderr, "ostrel-screenshots: cannot write %s\n", name);
                    return 1;
                }
                ++written;
            }
        }
    }
    std::printf("wrote %d screenshots to %s\n", written, dir.c_str());
    return 0;
}
