#pragma once
// The glyph cache and text drawing. Glyphs are rasterised once per (character, face, size in
// quarter pixels) and kept for the cache's life; measuring uses the same glyphs as drawing, so
// measured and drawn widths agree at every pixel scale. Text is UTF-8; every ill-formed byte
// counts as one U+FFFD. Single-threaded: one cache per thread (see Lettering).

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "quillet-core/geom.h"
#include "quillet-core/pixmap.h"
#include "quillet-text/face.h"

namespace quillet::text {

// What a text is drawn with: a face, a colour (not premultiplied) and a size in layout units
// (the em size).
struct TextStyle {
    std::shared_ptr<Face> face;
    Color color;
    float size = 12.0f;
};

class Text {
  public:
    Text() = default;
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;

    // The glyph of `ch` in `face` at `pixels` per em, snapped to the nearest quarter pixel
    // (below 0 counts as 0). The reference stays valid for the cache's life.
    const Glyph& glyph(Face& face, char32_t ch, float pixels);

    // Draws `text` with its baseline at layout y `baseline` starting at layout x `x`, through
    // the transform's x and y scale and translation (no rotation), blending coverage over the
    // target's premultiplied pixels. Returns the layout x where the text ends. Rows and columns
    // outside the target are skipped.
    float draw(Pixmap& target, std::string_view text, const TextStyle& style, const Transform& t,
               float x, float baseline);
    // The same, drawing only inside `clip` (layout units); characters are still measured when
    // the whole line lies outside it.
    float draw_clipped(Pixmap& target, std::string_view text, const TextStyle& style,
                       const Transform& t, float x, float baseline, const Rect& clip);
    // On a canvas: flushes Cairo's pending drawing first and tells Cairo the pixels changed.
    float draw(Canvas& target, std::string_view text, const TextStyle& style, const Transform& t,
               float x, float baseline);
    float draw_clipped(Canvas& target, std::string_view text, const TextStyle& style,
                       const Transform& t, float x, float baseline, const Rect& clip);

    // The advance width of `text` in layout units at `size` layout units, measured with the
    // glyphs drawn at pixel scale `scale`. 0 for empty text or a scale that is not positive.
    float width(Face& face, std::string_view text, float size, float scale);

    // Glyphs held (the cache only grows).
    size_t glyph_count() const { return glyphs_.size(); }

  private:
    struct Key {
        char32_t ch;
        uint32_t face;
        uint32_t quarter_pixels;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const noexcept;
    };

    float draw_impl(Pixmap& target, std::string_view text, const TextStyle& style,
                    const Transform& t, float x, float baseline, const Rect* clip);

    // Node-based: references to glyphs survive rehashing.
    std::unordered_map<Key, Glyph, KeyHash> glyphs_;
};

}  // namespace quillet::text
