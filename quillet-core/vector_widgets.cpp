/*
 * Draws the built-in vector look of each widget kind with cairo and the shape helpers, sizing
 * every part as a proportion of the layout rect. Each draw takes a Canvas, the layout rect, the
 * layout-to-pixel Transform and a ControlState, and lit merges hover and press. Of these widgets
 * only Knob draws through a WidgetPicture: it is keyed on what changes the knob's look and keeps
 * the track and cap as a separate body picture under the value arc and pointer, while paint draws
 * the same two layers without it. Fader and Selector share slot, mark and cap helpers built on
 * FaderGeometry, drawing the slot first so the cap covers what lies beneath it.
 */
#include "quillet-core/vector_widgets.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "quillet-core/fader_geometry.h"
#include "quillet-core/shapes.h"

namespace quillet {

namespace {

// Hover and press light a widget alike; callers that tell them apart test pressed themselves.
bool lit(const ControlState& s) {
    return s.hovered || s.pressed;
}

void fill_circle(cairo_t* cr, Point c, float radius, const Color& col) {
    // Written negated so a zero, negative or NaN radius draws nothing.
    if (!(radius > 0.0f)) return;
    cairo_new_path(cr);
    cairo_arc(cr, c.x, c.y, radius, 0.0, 2.0 * std::numbers::pi);
    cairo_set_source_rgba(cr, col.r, col.g, col.b, col.a);
    cairo_fill(cr);
}

// Round caps extend the line by half its width at each end, so a knob pointer reaches 0.56 R +
// 0.045 R.
void stroke_line(cairo_t* cr, Point a, Point b, float width, const Color& col) {
    cairo_new_path(cr);
    cairo_move_to(cr, a.x, a.y);
    cairo_line_to(cr, b.x, b.y);
    stroke_path(cr, col, width, CAIRO_LINE_CAP_ROUND);
}

}  // namespace

void Knob::draw(Canvas& target, const Rect& r, const Transform& t, const ControlState& s) {
    // Negated so a NaN side also returns before the picture is touched.
    if (!(std::min(r.w, r.h) > 0.0f)) return;
    // The digest goes into both keys, so editing a palette colour forces a new picture.
    const uint64_t colours = palette_digest(palette);
    // Hover and press take separate bits because press alone changes the pointer. Other
    // ControlState fields stay out, so a flag the knob does not draw keeps the picture.
    const WidgetPicture::Key key{unit(s.value), unit(s.origin),
                                 (s.hovered ? 1u : 0u) | (s.pressed ? 2u : 0u), colours};
    // The body (track and cap) changes only with hover and press; a new value draws the value
    // arc and the pointer over a copy of it.
    const WidgetPicture::Key body_key{0.0f, 0.0f, lit(s) ? 1u : 0u, colours};
    // Both lambdas capture r and s by reference and draw with whatever canvas and transform the
    // picture passes in.
    picture_.draw(
        target, r, t, key, [&](Canvas& c, const Transform& at) { paint_value(c, r, at, s); },
        body_key, [&](Canvas& c, const Transform& at) { paint_body(c, r, at, s); });
}

void Knob::paint(Canvas& target, const Rect& r, const Transform& t, const ControlState& s) const {
    // Body before value, the same layering as the two pictures in draw, so it serves as the
    // uncached reference.
    paint_body(target, r, t, s);
    paint_value(target, r, t, s);
}

// The track and the cap. The value arc lies between them (0.82 R to 0.94 R, the cap within
// 0.66 R), so drawing it after the cap gives the same picture as the track, arc, cap order.
void Knob::paint_body(Canvas& target, const Rect& r, const Transform& t,
                      const ControlState& s) const {
    // R is half the shorter side, so a non-square rect gets a round knob centred in it.
    const float R = std::min(r.w, r.h) / 2.0f;
    if (!(R > 0.0f)) return;
    SavedContext saved(target, t);
    cairo_t* cr = target.cr();
    const Point c = r.centre();
    // Track: 270 degrees from -135 to 135 at 0.88 R with a 0.12 R stroke; the segment count comes
    // from the sweep, R and the pixel scale.
    stroke_arc(cr, c, 0.88f * R, -135.0f, 135.0f, arc_segments(270.0f, R, t.pixel_scale()),
               0.12f * R, palette[0]);
    // Cap radius 0.66 R stays inside the track's inner edge at 0.82 R.
    fill_circle(cr, c, 0.66f * R, lit(s) ? palette[3] : palette[2]);
}

// The value arc from the origin to the value, and the pointer.
void Knob::paint_value(Canvas& target, const Rect& r, const Transform& t,
                       const ControlState& s) const {
    const float R = std::min(r.w, r.h) / 2.0f;
    if (!(R > 0.0f)) return;
    SavedContext saved(target, t);
    cairo_t* cr = target.cr();
    const Point c = r.centre();
    // 0 maps to -135 degrees and 1 to 135; an origin of 0.5 is 0 degrees and a value of 0.75 is
    // 67.5.
    const float a0 = unit(s.origin) * 270.0f - 135.0f;
    const float a1 = unit(s.value) * 270.0f - 135.0f;
    // Ordering the ends lets a value below the origin draw from the value up to the origin.
    const float lo = std::min(a0, a1), hi = std::max(a0, a1);
    // Equal value and origin skip the arc, so not even its rounded cap shows; any span of 0.01
    // degree or less is skipped too.
    if (hi - lo > 0.01f) {
        stroke_arc(cr, c, 0.88f * R, lo, hi, arc_segments(hi - lo, R, t.pixel_scale()), 0.12f * R,
                   palette[1]);
    }
    // The pointer turns to the value colour only while pressed, which is why the value key holds
    // press as its own bit.
    stroke_line(cr, polar(c, 0.18f * R, a1), polar(c, 0.56f * R, a1), 0.09f * R,
                s.pressed ? palette[1] : palette[4]);
}

void draw_fader_slot(Canvas& target, const Rect& r, const Transform& t, float value,
                     const Color& slot, const Color* value_fill) {
    // For r {10, 20, 20, 100} the tests expect cap 12 and travel 88, so the slot runs from 26 to
    // 114.
    const FaderGeometry g = FaderGeometry::of(r);
    const float cap = g.cap_length, travel = g.travel();
    // Slot width is 18 % of the width, at least 1 unit: 3.6 for a 20-wide fader.
    const float gw = std::max(0.18f * r.w, 1.0f);
    const float sx = r.x + r.w / 2.0f - gw / 2.0f;
    fill_rounded(target, slot, {sx, r.y + cap / 2.0f, gw, travel}, t);
    // A null fill draws the slot alone, as Selector asks.
    if (!value_fill) return;
    // yc is the cap's centre: value 0.5 on the fader above gives 20 + 44 + 6 = 70, filling
    // 70..114.
    const float yc = r.y + (1.0f - unit(value)) * travel + cap / 2.0f;
    const float bottom = r.y + r.h - cap / 2.0f;
    // At value 0, yc equals bottom and no zero-height fill is drawn.
    if (yc < bottom) fill_rounded(target, *value_fill, {sx, yc, gw, bottom - yc}, t);
}

void draw_selector_marks(Canvas& target, const Rect& r, const Transform& t, uint16_t steps,
                         const Color& marks) {
    const FaderGeometry g = FaderGeometry::of(r);
    const float cap = g.cap_length, travel = g.travel();
    const float gw = std::max(0.18f * r.w, 1.0f);
    // Fewer than 3 steps, 0 included, still gives the two end marks, and it keeps n - 1 below from
    // being zero.
    const int n = steps < 3 ? 2 : steps;
    const float th = std::max(0.012f * r.h, 1.0f);
    // Each mark runs from the edge to gw short of the centre, leaving gw / 2 between mark and
    // slot; a rect too narrow for that draws no marks.
    const float len = r.w / 2.0f - gw;
    if (!(len > 0.0f)) return;
    // Corner radius is 30 % of the mark's smaller side, capped at 4.
    const float radius = std::min(std::min(len, th) * 0.3f, 4.0f);
    for (int i = 0; i < n; ++i) {
        // i = 0 is the bottom mark and i = n - 1 the top; 5 steps on r {10, 20, 20, 100} put mark
        // centres at 114, 92, 70, 48 and 26.
        const float top = r.y + cap / 2.0f +
                          (1.0f - static_cast<float>(i) / static_cast<float>(n - 1)) * travel -
                          th / 2.0f;
        fill_rounded(target, marks, {r.x, top, len, th}, t, radius);
        // The mirror mark starts gw right of the centre.
        fill_rounded(target, marks, {r.x + r.w / 2.0f + gw, top, len, th}, t, radius);
    }
}

void draw_fader_cap(Canvas& target, const Rect& r, const Transform& t, const ControlState& s,
                    const Color& cap, const Color& cap_lit, const Color& grip,
                    const Color& grip_pressed) {
    const Rect c = FaderGeometry::of(r).cap(s.value);
    fill_rounded(target, lit(s) ? cap_lit : cap, c, t);
    // The grip is 12 % of the cap's height, at least 1 unit: 1.44 for a 12-unit cap. It is centred
    // on the cap and spans 0.15 w to 0.85 w.
    const float gh = std::max(0.12f * c.h, 1.0f);
    fill_rounded(target, s.pressed ? grip_pressed : grip,
                 {r.x + 0.15f * r.w, c.y + c.h / 2.0f - gh / 2.0f, 0.7f * r.w, gh}, t);
}

void Fader::draw(Canvas& target, const Rect& r, const Transform& t, const ControlState& s) {
    // Slot and fill first, then the cap over them; the pressed grip reuses the value colour, entry
    // 1.
    draw_fader_slot(target, r, t, s.value, palette[0], &palette[1]);
    draw_fader_cap(target, r, t, s, palette[2], palette[3], palette[4], palette[1]);
}

void Selector::draw(Canvas& target, const Rect& r, const Transform& t, const ControlState& s) {
    // No value fill, and the marks go down before the cap, so a mark under the cap stays hidden.
    draw_fader_slot(target, r, t, s.value, palette[0], nullptr);
    draw_selector_marks(target, r, t, s.steps, palette[5]);
    draw_fader_cap(target, r, t, s, palette[2], palette[3], palette[4], palette[1]);
}

void Bat::draw(Canvas& target, const Rect& r, const Transform& t, const ControlState& s) {
    const float R = std::min(r.w, r.h) / 2.0f;
    if (!(R > 0.0f)) return;
    SavedContext saved(target, t);
    cairo_t* cr = target.cr();
    const Point c = r.centre();
    const float v = unit(s.value);
    // The body circle is 0.45 R; the lever or dot is drawn over it.
    fill_circle(cr, c, 0.45f * R, palette[0]);
    const Color& lever = s.pressed ? palette[2] : palette[1];
    // A three-way switch shows a dot only for values strictly within 0.25 of 0.5; 0.25 and 0.75
    // already draw the lever down and up.
    if (s.steps == 3 && std::fabs(v - 0.5f) < 0.25f) {
        // Dot radius 0.176 R: 3.52 for R 20.
        fill_circle(cr, c, 0.8f * 0.22f * R, lever);
    } else {
        // A two-way switch points up from 0.5 on. The lever reaches 0.85 R, 17 units for R 20,
        // plus its round cap.
        const Point end{c.x, v >= 0.5f ? c.y - 0.85f * R : c.y + 0.85f * R};
        stroke_line(cr, c, end, 0.22f * R, lever);
    }
}

void Lamp::draw(Canvas& target, const Rect& r, const Transform& t, const ControlState& s) {
    // Inset by 12 % of the smaller side: 3.6 for a 30 by 30 lamp.
    const float e = 0.12f * std::min(r.w, r.h);
    const Rect in = r.inset(e);
    // A value of 0.5 or more shows entry 2 whatever the hover or press; below it, lit picks entry
    // 1 over 0.
    const Color& c = unit(s.value) >= 0.5f ? palette[2] : lit(s) ? palette[1] : palette[0];
    fill_rounded(target, c, in, t, 0.2f * std::min(in.w, in.h));
}

void Push::draw(Canvas& target, const Rect& r, const Transform& t, const ControlState& s) {
    // While neither hovered nor pressed, nothing at all is drawn.
    if (!lit(s)) return;
    // Pressed wins when both are set.
    fill_rounded(target, s.pressed ? palette[1] : palette[0], r, t, 0.2f * std::min(r.w, r.h));
}

void Field::draw(Canvas& target, const Rect& r, const Transform& t, const ControlState& s) {
    const double px = t.pixel_scale();
    // A zero or NaN scale, or an empty rect, returns before anything is drawn.
    if (!(px > 0.0) || !(r.w > 0.0f && r.h > 0.0f)) return;
    SavedContext saved(target, t);
    cairo_t* cr = target.cr();
    // Inset by half a device pixel, so the border stroke of one device pixel (1 / px layout
    // units), centred on the path, stays within r.
    const Rect box = r.inset(static_cast<float>(0.5 / px));
    if (box.w > 0.0f && box.h > 0.0f) {
        rounded_rect(cr, box, 3.0f);
        const Color& fill = lit(s) ? palette[1] : palette[0];
        cairo_set_source_rgba(cr, fill.r, fill.g, fill.b, fill.a);
        // fill_preserve keeps the rounded path for the border stroke.
        cairo_fill_preserve(cr);
        stroke_path(cr, palette[2], 1.0 / px, CAIRO_LINE_CAP_BUTT);
    }
    // The chevron sits in a square as tall as the rect, at most 16, at the right end; for r {10,
    // 10, 100, 20} its centre is (102, 20).
    const float sz = std::min(r.h, 16.0f);
    const float cx = r.x + r.w - sz / 2.0f, cy = r.y + r.h / 2.0f;
    // a is 18 % of that square, at least 2: 2.88 there, putting the lowest point at y 21.44.
    const float a = std::max(0.18f * sz, 2.0f);
    cairo_new_path(cr);
    cairo_move_to(cr, cx - a, cy - a / 2.0f);
    cairo_line_to(cr, cx, cy + a / 2.0f);
    cairo_line_to(cr, cx + a, cy - a / 2.0f);
    // A width of 1.4 layout units, not scaled by px as the border is; the chevron is drawn even
    // when the box is empty.
    stroke_path(cr, palette[3], 1.4, CAIRO_LINE_CAP_ROUND);
}

void Tab::draw(Canvas& target, const Rect& r, const Transform& t, const ControlState& s) {
    if (!(r.w > 0.0f && r.h > 0.0f)) return;
    {
        // The saved context ends with the braces, before fill_rounded, which is handed t itself.
        SavedContext saved(target, t);
        cairo_t* cr = target.cr();
        // Corner radius is 20 % of the height, and the border stroke is 1 layout unit wide.
        rounded_rect(cr, r, 0.2f * r.h);
        const Color& fill = s.selected ? palette[1] : palette[0];
        cairo_set_source_rgba(cr, fill.r, fill.g, fill.b, fill.a);
        cairo_fill_preserve(cr);
        stroke_path(cr, palette[2], 1.0, CAIRO_LINE_CAP_BUTT);
    }
    // The dot is 0.3 h across, with radius d / 2, so it is round; for r {10, 10, 60, 20} it is 6
    // units wide from x 59.2, centred at 62.2.
    const float d = 0.3f * r.h;
    fill_rounded(target, unit(s.value) >= 0.5f ? palette[4] : palette[3],
                 {r.x + r.w - 1.8f * d, r.y + r.h / 2.0f - d / 2.0f, d, d}, t, d / 2.0f);
}

}  // namespace quillet
