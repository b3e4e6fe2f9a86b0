/*
 * Sizes a tooltip from its measured text and places it once, at construction, so draw only paints
 * the stored rectangle. The box is 12 units wider than the text and 6 taller than the line,
 * centred under the control and kept 2 units inside the editor; it moves above the control when it
 * would overflow the bottom.
 */
#include "quillet/tip.h"

#include <algorithm>

#include "quillet-core/shapes.h"
#include "quillet-text/lettering.h"

namespace quillet {

namespace {
constexpr float kSize = 11.0f;

}  // namespace

Tip::Tip(std::string text, const Rect& control, float width, float height, float scale)
    : text_(std::move(text)) {
    text::Lettering& l = text::Lettering::shared();
    const auto m = l.face->line_metrics(kSize);
    ascent_ = m.ascent;
    const float w = l.text.width(*l.face, text_, kSize, scale) + 12.0f;
    const float h = m.ascent - m.descent + 6.0f;
    // A control at x 100 and width 20 with a 60-wide tip gives x 80; in a 150-wide editor the
    // right limit is 88, so x stays 80.
    float x = control.x + control.w / 2 - w / 2;
    x = std::min(x, width - 2.0f - w);
    x = std::max(x, 2.0f);
    float y = control.y + control.h + 4.0f;
    if (y + h > height - 2.0f) y = std::max(control.y - 4.0f - h, 2.0f);
    rect_ = {x, y, w, h};
}

void Tip::draw(Canvas& target, const Transform& t) {
    const Theme& th = theme::current();
    cairo_t* cr = target.cr();
    cairo_save(cr);
    target.set_transform(t);
    // One device pixel in layout units, guarded against a zero scale; the half-pixel inset keeps
    // the one-pixel outline inside rect_.
    const double px = 1.0 / std::max(t.pixel_scale(), 1e-6);
    cairo_new_path(cr);
    rounded_rect(cr, rect_.inset(static_cast<float>(px / 2)), 3.0f);
    target.set_color(th[Slot::Panel]);
    cairo_fill_preserve(cr);
    target.set_color(th[Slot::Border]);
    cairo_set_line_width(cr, px);
    cairo_stroke(cr);
    cairo_restore(cr);
    text::Lettering& l = text::Lettering::shared();
    l.text.draw_clipped(target, text_, l.style(th[Slot::Text], kSize), t, rect_.x + 6.0f,
                        rect_.y + 3.0f + ascent_, rect_);
}

}  // namespace quillet
