/*
 * Looks up, measures and draws the build badge's 3 by 5 pixel text. `find` folds ASCII upper case
 * to lower case and binary-searches the sorted glyph table. `length` counts UTF-8 lead bytes.
 * `draw` walks the bytes by the same rule, so each character moves one cell, as `length` counts
 * them.
 */
#include "quillet-core/badge_font.h"

#include <algorithm>

namespace quillet::badge_font {

namespace {
bool continuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}
}  // namespace

const Glyph* find(char32_t ch) {
    // Folding comes before the ASCII test. For example, 'Q' (0x51) becomes 'q' (0x71).
    if (ch >= U'A' && ch <= U'Z') ch += U'a' - U'A';
    if (ch > 0x7F) return nullptr;
    // The search relies on `glyphs` being sorted. The cast compares each entry as 0..127 against
    // the char32_t key.
    const auto it = std::lower_bound(
        glyphs.begin(), glyphs.end(), ch,
        [](const Glyph& g, char32_t c) { return static_cast<unsigned char>(g.ch) < c; });
    // `lower_bound` gives the first entry not below `ch`, so the equality test rejects gaps. For
    // example, '!' lands on '+' and gives null.
    if (it == glyphs.end() || static_cast<unsigned char>(it->ch) != ch) return nullptr;
    return &*it;
}

size_t length(std::string_view text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return !continuation(static_cast<unsigned char>(c));
    }));
}

void draw(Canvas& target, std::string_view text, const Color& colour, const Transform& t, float x,
          float y, float s) {
    cairo_t* cr = target.cr();
    cairo_save(cr);
    target.set_transform(t);
    cairo_new_path(cr);
    // One path for the whole text, filled once with non-zero winding: neighbouring squares
    // share edges without seams.
    size_t cell = 0;
    bool any = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (continuation(b)) continue;
        // Bytes of a multi-byte character have no glyph: the cell stays empty.
        const Glyph* g = b < 0x80 ? find(b) : nullptr;
        // Each cell is 4 font pixels wide. With x = 7 and s = 1.5, cell 2 starts at 7 + 4 × 2 ×
        // 1.5 = 19.
        const double left = double{x} + 4.0 * double(cell) * s;
        ++cell;
        if (!g) continue;
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 3; ++c)
                if (g->rows[r] & (4 >> c)) {
                    cairo_rectangle(cr, left + c * double{s}, double{y} + r * double{s}, s, s);
                    any = true;
                }
    }
    if (any) {
        target.set_color(colour);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

}  // namespace quillet::badge_font
