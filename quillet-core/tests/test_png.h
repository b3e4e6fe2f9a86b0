#pragma once
// Tiny PNGs made with Cairo's PNG writer, for skin sets in tests.

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "quillet-core/pixmap.h"

namespace quillet::testing {

inline cairo_status_t append_png(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// A w by h PNG filled with one colour.
inline std::vector<uint8_t> solid_png(int w, int h, const Color& c) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
    cairo_paint(cr);
    cairo_destroy(cr);
    std::vector<uint8_t> out;
    cairo_surface_write_to_png_stream(s, append_png, &out);
    cairo_surface_destroy(s);
    return out;
}

}  // namespace quillet::testing
