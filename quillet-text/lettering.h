#pragma once
// The editor's text kit on one thread: the embedded face and one glyph cache shared by every
// text user on that thread (tooltips, dialogs, lists, tables, the preset browser).

#include <memory>

#include "quillet-text/face.h"
#include "quillet-text/text.h"

namespace quillet::text {

struct Lettering {
    std::shared_ptr<Face> face;
    Text text;

    // The calling thread's instance, made on first use from JOST_MEDIUM as face id 0; it lives
    // until the thread ends. A font that does not parse is a programming error
    // (std::logic_error "embedded font 0 won't parse: ...").
    static Lettering& shared();

    // A lettering on any font bytes (the same error when they do not parse).
    static std::unique_ptr<Lettering> make(std::span<const uint8_t> font, uint32_t face_id);

    // A style in this lettering's face.
    TextStyle style(const Color& color, float size) const { return {face, color, size}; }
};

}  // namespace quillet::text
