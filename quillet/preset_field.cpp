/*
 * Draws the editor's preset name box. update copies the session's message, or else its name, or
 * else Init, together with the modified mark, and reports whether either changed. draw paints a
 * rounded box with chevrons in the left and right arrow zones and centres the stored text between
 * them, adding a star when marked. draw uses only what the last update stored, so update must run
 * first for the text to be current.
 */
#include "quillet/preset_field.h"

#include <algorithm>

#include "quillet-core/shapes.h"
#include "quillet-text/lettering.h"
#include "quillet/editor_state.h"
#include "quillet/theme.h"

namespace quillet {

namespace {
constexpr float kTextSize = 11.0f;
}

bool PresetField::update(EditorState& state) {
    const PresetSession& s = state.presets();
    // A message takes precedence over the name and hides the star: with a message and the modified
    // mark both set, the message shows without a star.
    std::string text = s.message ? *s.message : s.name ? *s.name : std::string("Init");
    const bool marked = !s.message && s.modified;
    // Returns false when nothing changed, so callers can tell whether a redraw is needed.
    if (text == text_ && marked == marked_) return false;
    text_ = std::move(text);
    marked_ = marked;
    return true;
}

void PresetField::draw(Canvas& target, const Rect& r, const Transform& t) {
    const Theme& th = theme::current();
    // One device pixel in layout units; the clamp avoids dividing by zero when the scale is zero.
    const double scale = std::max(t.pixel_scale(), 1e-6);
    const float px = static_cast<float>(1.0 / scale);
    cairo_t* cr = target.cr();
    {
        SavedContext save(target, t);
        // Insetting by half a pixel keeps the one-pixel stroke inside r.
        const Rect box = r.inset(px / 2);
        rounded_rect(cr, box, std::min(3.0f, std::min(box.w, box.h) / 2));
        target.set_color(th[Slot::Panel]);
        cairo_fill_preserve(cr);
        target.set_color(th[Slot::Border]);
        cairo_set_line_width(cr, px);
        cairo_stroke(cr);
        // Chevrons in the arrow zones: "<" on the left, ">" on the right.
        const float zone = std::min(r.w / 4, 16.0f);
        const float cy = r.y + r.h / 2, half = std::min(3.0f, r.h / 5);
        for (int side = 0; side < 2; ++side) {
            const float cx = side == 0 ? r.x + zone / 2 : r.right() - zone / 2;
            const float dir = side == 0 ? 1.0f : -1.0f;
            cairo_move_to(cr, cx + dir * half / 2, cy - half);
            cairo_line_to(cr, cx - dir * half / 2, cy);
            cairo_line_to(cr, cx + dir * half / 2, cy + half);
        }
        cairo_set_line_width(cr, 1.2);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        target.set_color(th[Slot::TextDim]);
        cairo_stroke(cr);
    }
    text::Lettering& l = text::Lettering::shared();
    const auto m = l.face->line_metrics(kTextSize);
    const float zone = std::min(r.w / 4, 16.0f);
    const Rect area{r.x + zone, r.y, r.w - 2 * zone, r.h};
    const float w = l.text.width(*l.face, text_, kTextSize, static_cast<float>(scale));
    const float baseline = r.y + r.h / 2 + (m.ascent + m.descent) / 2;
    // Text is centred in the area, but text wider than the area starts at its left edge and is
    // clipped on the right.
    const float x = std::max(area.x, area.x + (area.w - w) / 2);
    l.text.draw_clipped(target, text_, l.style(th[Slot::Text], kTextSize), t, x, baseline, area);
    if (marked_) {
        // The star takes the last 8 units of the area, drawn over any text there.
        const float star_x = area.right() - 8.0f;
        l.text.draw_clipped(target, "*", l.style(th[Slot::Text], kTextSize), t, star_x, baseline,
                            {star_x, r.y, 8.0f, r.h});
    }
}

}  // namespace quillet
