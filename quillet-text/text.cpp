/*
 * Draws and measures UTF-8 text using glyphs that are rasterised once and cached by character,
 * face id and size in quarter pixels. Drawing and width walk the text one decoded character at a
 * time and fetch each glyph through glyph(). They add kerning between consecutive glyph indices,
 * scaled from font units to pixels, and advance a fractional pen by each glyph's advance. Drawing
 * blends each glyph's coverage bytes over premultiplied ARGB32 pixels inside the target and
 * optional clip, and marks the pixmap dirty only when some pixel was written. The Canvas overloads
 * flush the canvas before writing to its pixmap.
 */
#include "quillet-text/text.h"

#include <algorithm>
#include <cmath>

#include "quillet-model/utf8.h"

namespace quillet::text {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The next character of UTF-8 text; an ill-formed byte gives U+FFFD and is skipped alone.
char32_t next_char(std::string_view text, size_t& pos) {
    if (auto cp = decode_utf8(text, pos)) return static_cast<char32_t>(*cp);
    return kReplacement;
}

int32_t round_i32(double v) {
    // std::round takes halves away from zero, so -2.5 becomes -3 and 2.5 becomes 3, before the
    // result is narrowed to 32 bits.
    return saturate_i32(std::round(v));
}

// A colour channel 0..1 to 0..255: clamp(c * 255 + 0.5, 0, 255), truncated; NaN gives 0.
uint32_t to_byte(float c) {
    // For example, c = 0.5 gives 128.0 and so 128, and c = 1 gives 255.5, which is capped at 255.
    const float v = c * 255.0f + 0.5f;
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<uint32_t>(v);
}

// Premultiplies a channel by alpha: each clamped to 0..1, a non-finite product gives 0.
float premultiply(float c, float a) {
    const float v = std::clamp(c, 0.0f, 1.0f) * std::clamp(a, 0.0f, 1.0f);
    return std::isfinite(v) ? v : 0.0f;
}

// Colour bytes for blending: premultiplied channels and alpha, 0..255.
struct Paint {
    uint32_t r, g, b, a;
};

Paint paint_of(const Color& c) {
    // With alpha exactly 1, premultiplying would only clamp the channel, which to_byte does
    // anyway, so the channels convert directly.
    if (c.a == 1.0f) return {to_byte(c.r), to_byte(c.g), to_byte(c.b), 255};
    return {to_byte(premultiply(c.r, c.a)), to_byte(premultiply(c.g, c.a)),
            to_byte(premultiply(c.b, c.a)), to_byte(c.a)};
}

// Blends coverage n (1..255) of the paint over a premultiplied ARGB32 word.
uint32_t blend(uint32_t dst, uint32_t n, const Paint& p) {
    // sa is the paint's alpha scaled by coverage, rounded. For n = 128 and a = 255, (32640 + 127)
    // / 255 = 128, so inv = 127.
    const uint32_t sa = (n * p.a + 127) / 255;
    const uint32_t inv = 255 - sa;
    const uint32_t da = dst >> 24;
    // This is source-over alpha. Over an opaque pixel (da = 255) with sa = 128, the result is 128
    // + (255 * 127 + 127) / 255 = 128 + 127 = 255.
    const uint32_t oa = std::min<uint32_t>(255, sa + (da * inv + 127) / 255);
    auto channel = [&](uint32_t c8, uint32_t dc) {
        // Each channel is the coverage-scaled paint plus the destination scaled by inv, capped at
        // the output alpha so the premultiplied colour never exceeds its alpha.
        return std::min(oa, std::min<uint32_t>(255, (n * c8 + 127) / 255 + (dc * inv + 127) / 255));
    };
    const uint32_t r = channel(p.r, (dst >> 16) & 0xFF);
    const uint32_t g = channel(p.g, (dst >> 8) & 0xFF);
    const uint32_t b = channel(p.b, dst & 0xFF);
    return (oa << 24) | (r << 16) | (g << 8) | b;
}

// The cache key's size: pixels * 4 to the nearest whole number, at least 0.
uint32_t quarter_pixels(float pixels) {
    // For example, 11.1 px gives 44.4, which rounds to 44 (11.0 px), and 11.13 px gives 44.52,
    // which rounds to 45 (11.25 px).
    const double q = std::round(static_cast<double>(pixels) * 4.0);
    if (!(q > 0.0)) return 0;
    if (q >= 4294967295.0) return 4294967295u;
    return static_cast<uint32_t>(q);
}

}  // namespace

size_t Text::KeyHash::operator()(const Key& k) const noexcept {
    // The character fills the high word and the face is shifted by 20, so the parts overlap for
    // large values; Key's equality still separates such keys. The xor-shift and multiply then
    // carry high bits down into the low bits.
    uint64_t h = (uint64_t{k.ch} << 32) ^ (uint64_t{k.face} << 20) ^ k.quarter_pixels;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return static_cast<size_t>(h);
}

const Glyph& Text::glyph(Face& face, char32_t ch, float pixels) {
    const Key key{ch, face.id(), quarter_pixels(pixels)};
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
    // The glyph is rasterised at the snapped size, not at the requested one, so requests of 11.1
    // and 11.05 px share one glyph rasterised at 11.0 px.
    Glyph g = face.rasterize(face.glyph_index(ch), static_cast<float>(key.quarter_pixels) / 4.0f);
    return glyphs_.emplace(key, std::move(g)).first->second;
}

float Text::draw(Pixmap& target, std::string_view text, const TextStyle& style, const Transform& t,
                 float x, float baseline) {
    return draw_impl(target, text, style, t, x, baseline, nullptr);
}

float Text::draw_clipped(Pixmap& target, std::string_view text, const TextStyle& style,
                         const Transform& t, float x, float baseline, const Rect& clip) {
    return draw_impl(target, text, style, t, x, baseline, &clip);
}

float Text::draw(Canvas& target, std::string_view text, const TextStyle& style, const Transform& t,
                 float x, float baseline) {
    // Cairo's queued drawing is flushed before text is blended into the pixmap directly, so the
    // text lands on top of it.
    target.flush();
    return draw_impl(target.pixmap(), text, style, t, x, baseline, nullptr);
}

float Text::draw_clipped(Canvas& target, std::string_view text, const TextStyle& style,
                         const Transform& t, float x, float baseline, const Rect& clip) {
    target.flush();
    return draw_impl(target.pixmap(), text, style, t, x, baseline, &clip);
}

float Text::draw_impl(Pixmap& target, std::string_view text, const TextStyle& style,
                      const Transform& t, float x, float baseline, const Rect* clip) {
    // Pixels per layout unit across and down; text is laid out along x only.
    const double s = t.xx, sy = t.yy;
    // Only the x and y scales and translations are read. A zero, negative or NaN x scale, or a
    // style without a face, draws nothing and returns x unchanged.
    if (!(s > 0.0) || !std::isfinite(s) || !style.face) return x;
    Face& face = *style.face;

    const float px = static_cast<float>(style.size * s);
    if (!(px > 0.0f) || !std::isfinite(px)) return x;  // no size: nothing to place
    // The em size rounded up to whole pixels serves as the glyphs' reach above and below the
    // baseline when deciding whether the line touches the bounds.
    const double extent = std::ceil(static_cast<double>(px));
    // The baseline is snapped to a whole pixel row so that glyph rows map onto pixel rows.
    const int64_t b = round_i32(baseline * sy + t.y0);
    double pen = x * s + t.x0;

    // Pixel bounds: the target, narrowed by the clip (left/top inclusive, right/bottom not).
    int64_t col0 = 0, col1 = target.width(), row0 = 0, row1 = target.height();
    if (clip) {
        col0 = std::max<int64_t>(col0, round_i32(clip->x * s + t.x0));
        col1 = std::min<int64_t>(col1, round_i32(clip->right() * s + t.x0));
        row0 = std::max<int64_t>(row0, round_i32(clip->y * sy + t.y0));
        row1 = std::min<int64_t>(row1, round_i32(clip->bottom() * sy + t.y0));
    }
    // A line wholly above or below the bounds is measured but not drawn.
    const bool drawn = static_cast<double>(row0) < static_cast<double>(b) + extent &&
                       static_cast<double>(b) - extent < static_cast<double>(row1) && col0 < col1;

    const Paint paint = paint_of(style.color);
    // Kerning comes in font units. At 11 px with 2048 units per em, a kerning of -100 moves the
    // pen about -0.54 px.
    const double kern_scale = static_cast<double>(px) / face.units_per_em();
    bool has_previous = false;
    uint32_t previous = 0;
    size_t pos = 0;
    bool wrote = false;
    while (pos < text.size()) {
        const Glyph& g = glyph(face, next_char(text, pos), px);
        // Kerning uses the previous glyph's index and is applied before this glyph is placed; the
        // first glyph gets none.
        if (has_previous) pen += face.kerning(previous, g.index) * kern_scale;
        if (drawn && g.width > 0) {
            // Only the glyph's position is rounded to a whole pixel; the pen keeps its fraction,
            // so rounding errors do not build up along the line.
            const int64_t left = int64_t{round_i32(pen)} + g.left;
            // With b = 100, bottom = -3 and height = 11, top is 92, so the glyph covers rows 92 to
            // 102.
            const int64_t top = b - g.bottom - g.height;
            // i and j are narrowed to the glyph rows and columns inside the bounds; for example,
            // top = -4 with row0 = 0 gives i0 = 4. An empty range skips the loops.
            const int64_t i0 = std::max<int64_t>(0, row0 - top);
            const int64_t i1 = std::min<int64_t>(g.height, row1 - top);
            const int64_t j0 = std::max<int64_t>(0, col0 - left);
            const int64_t j1 = std::min<int64_t>(g.width, col1 - left);
            for (int64_t i = i0; i < i1; ++i) {
                const uint8_t* cov = g.coverage.data() + i * g.width;
                uint32_t* row = target.row(static_cast<int32_t>(top + i));
                for (int64_t j = j0; j < j1; ++j) {
                    // Zero coverage leaves the pixel untouched and does not count as a write.
                    if (const uint32_t n = cov[j]) {
                        row[left + j] = blend(row[left + j], n, paint);
                        wrote = true;
                    }
                }
            }
        }
        // The advance is added whether or not the glyph was drawn, so draw returns the same extent
        // that width measures.
        pen += g.advance;
        previous = g.index;
        has_previous = true;
    }
    if (wrote) target.mark_dirty();
    // The pen goes back to layout units. With x = 10, s = 2 and x0 = 5, the pen starts at 25;
    // after 30 px of advances it is at 55, which returns 25.
    return static_cast<float>((pen - t.x0) / s);
}

// This runs the same glyph and kerning walk as drawing, at px = size * scale. For size 11 at scale
// 2, glyphs are 22 px, and a width of 100 px returns 50.
float Text::width(Face& face, std::string_view text, float size, float scale) {
    if (!(scale > 0.0f) || !std::isfinite(scale)) return 0.0f;
    const float px = size * scale;
    if (!(px > 0.0f) || !std::isfinite(px)) return 0.0f;
    const double kern_scale = static_cast<double>(px) / face.units_per_em();
    double w = 0.0;
    bool has_previous = false;
    uint32_t previous = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        const Glyph& g = glyph(face, next_char(text, pos), px);
        if (has_previous) w += face.kerning(previous, g.index) * kern_scale;
        w += g.advance;
        previous = g.index;
        has_previous = true;
    }
    return static_cast<float>(w / scale);
}

}  // namespace quillet::text
