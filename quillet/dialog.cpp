/*
 * Converts a transform's scale into the size of one physical pixel, places dialogs inside the
 * editor, and draws panel pieces through Cairo and the shared Lettering. Each Cairo helper opens a
 * SavedContext with the transform before building its path and filling or stroking it. label and
 * button draw text through Text::draw_clipped on the canvas. Both take their size from kTextSize,
 * and button measures its label at the transform's pixel scale so it can centre the text.
 */
#include "quillet/dialog.h"

#include <algorithm>
#include <cmath>

#include "quillet-core/shapes.h"
#include "quillet-text/lettering.h"

namespace quillet::dialog {

float pixel(const Transform& t) {
    const double s = t.pixel_scale();
    // A scale that is not positive falls back to one unit per pixel.
    return s > 0.0 ? static_cast<float>(1.0 / s) : 1.0f;
}

Rect centred_over(const Rect& area, Size size, Size editor) {
    float x = area.x + (area.w - size.w) / 2.0f;
    float y = area.y + (area.h - size.h) / 2.0f;
    // min and then max, so the 2-unit left margin wins. For an area of (0, 0, 100, 50), a size of
    // 200 by 40 and an editor of 300 by 300, x = -50 becomes 2 and y is 5.
    x = std::max(std::min(x, editor.w - 2.0f - size.w), 2.0f);
    y = std::max(std::min(y, editor.h - 2.0f - size.h), 2.0f);
    return {std::round(x), std::round(y), size.w, size.h};
}

void fill_rounded(Canvas& target, const Rect& r, float radius, const Color& colour,
                  const Transform& t) {
    // Empty or NaN sizes draw nothing.
    if (!(r.w > 0.0f && r.h > 0.0f)) return;
    SavedContext saved(target, t);
    rounded_rect(target.cr(), r, radius);
    target.set_color(colour);
    cairo_fill(target.cr());
}

void outline_in(Canvas& target, const Rect& r, float radius, const Color& colour,
                const Transform& t) {
    const float px = pixel(t);
    // Insetting by half a pixel centres the one-pixel stroke on a line whose outer edge lies on r.
    // At scale 2, px is 0.5 and the inset is 0.25.
    const Rect in = r.inset(px / 2.0f);
    if (!(in.w > 0.0f && in.h > 0.0f)) return;
    SavedContext saved(target, t);
    // The radius shrinks by the same half pixel to stay concentric with r's corners, and never
    // goes below 0.
    rounded_rect(target.cr(), in, std::max(radius - px / 2.0f, 0.0f));
    stroke_path(target.cr(), colour, px, CAIRO_LINE_CAP_BUTT);
}

void dots(Canvas& target, Point centre, int count, const Color& colour, const Transform& t) {
    if (count <= 0) return;
    SavedContext saved(target, t);
    cairo_t* cr = target.cr();
    constexpr float kGap = 4.0f, kRadius = 1.3f;
    // For example, count 3 centred at x = 50 places dots at 46, 50 and 54.
    const float first = centre.x - kGap * static_cast<float>(count - 1) / 2.0f;
    for (int i = 0; i < count; ++i) {
        const float x = first + kGap * static_cast<float>(i);
        // A new sub-path per dot keeps the arcs from being joined by straight lines.
        cairo_new_sub_path(cr);
        cairo_arc(cr, x, centre.y, kRadius, 0.0, 2.0 * M_PI);
    }
    target.set_color(colour);
    cairo_fill(cr);
}

float centred_baseline(const Rect& r) {
    const auto m = text::Lettering::shared().face->line_metrics(kTextSize);
    // descent is negative: the line's box is ascent - descent high.
    return r.y + r.h / 2.0f + (m.ascent + m.descent) / 2.0f;
}

void label(Canvas& target, std::string_view text, const Rect& r, float x, const Color& colour,
           const Transform& t) {
    text::Lettering& l = text::Lettering::shared();
    l.text.draw_clipped(target, text, l.style(colour, kTextSize), t, x, centred_baseline(r), r);
}

void button(Canvas& target, std::string_view text, const Rect& r, bool hovered, bool pressed,
            const Transform& t) {
    const Theme& th = theme::current();
    if (pressed)
        fill_rounded(target, r, 3.0f, th[Slot::Pressed], t);
    else if (hovered)
        fill_rounded(target, r, 3.0f, th[Slot::Hover], t);
    outline_in(target, r, 3.0f, th[Slot::Border], t);
    text::Lettering& l = text::Lettering::shared();
    // The width is measured at the transform's pixel scale, so it matches the glyphs that
    // draw_clipped rasterises.
    const float w = l.text.width(*l.face, text, kTextSize, static_cast<float>(t.pixel_scale()));
    // Whole physical pixels keep the label as sharp as the outline.
    const float px = pixel(t);
    // With px = 0.5, r.x = 10, r.w = 72 and w = 30.3, the start is 30.85, which becomes 61.7
    // half-pixels, rounds to 62, and lands at 31.
    const float x = std::round((r.x + (r.w - w) / 2.0f) / px) * px;
    label(target, text, r, x, th[Slot::Text], t);
}

}  // namespace quillet::dialog
