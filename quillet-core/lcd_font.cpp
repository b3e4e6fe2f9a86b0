/*
 * Finds glyphs by code point and measures text in fixed advances.
 */
#include "quillet-core/lcd_font.h"

#include <algorithm>

#include "quillet-model/utf8.h"

namespace quillet {

const LcdGlyph* LcdFont::find(uint32_t code_point) const {
    // The binary search needs glyphs sorted by ascending code point.
    const auto it =
        std::lower_bound(glyphs.begin(), glyphs.end(), code_point,
                         [](const LcdGlyph& g, uint32_t c) { return g.code_point < c; });
    if (it == glyphs.end() || it->code_point != code_point) return nullptr;
    return &*it;
}

int32_t LcdFont::text_width(std::string_view text) const {
    int64_t chars = 0;
    for (size_t pos = 0; pos < text.size();) {
        // Ill-formed bytes count as one character too, matching LcdBitmap::text, which advances
        // once per decoded character.
        decode_utf8(text, pos);
        ++chars;
    }
    // The width saturates at INT32_MAX.
    return static_cast<int32_t>(std::min<int64_t>(chars * advance, INT32_MAX));
}

}  // namespace quillet
