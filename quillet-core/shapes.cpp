/*
 * Builds the path shapes the widgets share: points at clockwise-from-12 angles, rounded rectangles
 * of lines and quadratic corners, and arc strokes filled as their outline plus a disc at each end.
 * fill_rounded and stroke_arc clear the path before building; rounded_rect and quad_to append to
 * whatever path the context holds. stroke_path and stroke_arc set the source themselves, and both
 * consume the path when they paint.
 */
#include "quillet-core/shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quillet {

namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;

// Cairo draws cubic curves only: the quadratic from the current point p0 through control q to
// p2 is the cubic with control points p0 + 2/3 (q - p0) and p2 + 2/3 (q - p2).
void quad_to(cairo_t* cr, double qx, double qy, double x2, double y2) {
    // Needs a current point. In rounded_rect the preceding line_to always supplies one.
    double x0, y0;
    cairo_get_current_point(cr, &x0, &y0);
    cairo_curve_to(cr, x0 + 2.0 / 3.0 * (qx - x0), y0 + 2.0 / 3.0 * (qy - y0),
                   x2 + 2.0 / 3.0 * (qx - x2), y2 + 2.0 / 3.0 * (qy - y2), x2, y2);
}

}  // namespace

Point polar(Point c, float d, float deg) {
    const double a = deg * kDegToRad;
    // Sine on x and minus cosine on y put 0 degrees straight up and 90 to the right, because y
    // grows downward: polar({0,0}, 10, 90) is (10, 0).
    return {static_cast<float>(c.x + d * std::sin(a)), static_cast<float>(c.y - d * std::cos(a))};
}

void rounded_rect(cairo_t* cr, const Rect& rc, float radius) {
    const double x = rc.x, y = rc.y, w = rc.w, h = rc.h;
    // The max keeps the upper bound from going negative, so clamp's lower bound never exceeds its
    // upper one. For example, w 10, h 4 and radius 5 give r = 2.
    const double r = std::clamp<double>(radius, 0.0, std::max(0.0, std::min(w / 2, h / 2)));
    cairo_move_to(cr, x + r, y);
    cairo_line_to(cr, x + w - r, y);
    quad_to(cr, x + w, y, x + w, y + r);
    cairo_line_to(cr, x + w, y + h - r);
    quad_to(cr, x + w, y + h, x + w - r, y + h);
    cairo_line_to(cr, x + r, y + h);
    quad_to(cr, x, y + h, x, y + h - r);
    cairo_line_to(cr, x, y + r);
    quad_to(cr, x, y, x + r, y);
    cairo_close_path(cr);
}

void fill_rounded(Canvas& target, const Color& c, const Rect& r, const Transform& t) {
    // A 20 by 6 rectangle gets min(0.3 * 6, 4) = 1.8.
    fill_rounded(target, c, r, t, std::min(0.3f * std::min(r.w, r.h), 4.0f));
}

void fill_rounded(Canvas& target, const Color& c, const Rect& r, const Transform& t, float radius) {
    // Zero, negative or not-a-number sizes draw nothing, because the comparison fails.
    if (!(r.w > 0.0f && r.h > 0.0f)) return;
    cairo_t* cr = target.cr();
    // The save and restore keep the caller's matrix, source and fill rule unchanged.
    cairo_save(cr);
    target.set_transform(t);
    cairo_new_path(cr);
    rounded_rect(cr, r, radius);
    target.set_color(c);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr);
    cairo_restore(cr);
}

int arc_segments(float sweep_deg, float radius, double pixel_scale) {
    // This is the arc length in pixels divided by 3, rounded up. For example, 90 degrees at radius
    // 20 and scale 2 is about 62.8 pixels, giving 21 segments. A not-a-number count fails n > 2
    // and gives 2.
    const double n =
        std::ceil(std::fabs(double{sweep_deg}) * kDegToRad * radius * pixel_scale / 3.0);
    if (!(n > 2.0)) return 2;
    return n < 512.0 ? static_cast<int>(n) : 512;
}

void stroke_arc(cairo_t* cr, Point c, float radius, float from_deg, float to_deg, int segments,
                float width, const Color& colour) {
    if (!(width > 0.0f && radius > 0.0f)) return;
    // At least 1, so the division by n in at is never by zero.
    const int n = std::max(segments, 1);
    const double sweep = double{to_deg} - from_deg;
    const float half = width / 2.0f;
    // The inner edge is clamped to 0, so a width over twice the radius makes a wedge reaching the
    // centre instead of an inner edge on the far side.
    const float outer = radius + half, inner = std::max(radius - half, 0.0f);
    auto at = [&](float d, int k) {
        return polar(c, d, static_cast<float>(from_deg + sweep * k / n));
    };
    cairo_new_path(cr);
    for (int k = 0; k <= n; ++k) {
        const Point p = at(outer, k);
        if (k == 0)
            cairo_move_to(cr, p.x, p.y);
        else
            cairo_line_to(cr, p.x, p.y);
    }
    // The inner edge is walked backwards, so the outer and inner edges join into one closed band.
    for (int k = n; k >= 0; --k) {
        const Point p = at(inner, k);
        cairo_line_to(cr, p.x, p.y);
    }
    cairo_close_path(cr);
    // The caps turn the same way as the band, so overlapping parts add up under non-zero
    // winding instead of cancelling.
    for (const Point e : {at(radius, 0), at(radius, n)}) {
        // Starts a separate sub-path, so each disc is not joined to the band's last point by a
        // line.
        cairo_new_sub_path(cr);
        if (sweep >= 0.0)
            cairo_arc(cr, e.x, e.y, half, 0.0, 2.0 * std::numbers::pi);
        else
            cairo_arc_negative(cr, e.x, e.y, half, 0.0, -2.0 * std::numbers::pi);
    }
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_set_source_rgba(cr, colour.r, colour.g, colour.b, colour.a);
    cairo_fill(cr);
}

void stroke_path(cairo_t* cr, const Color& c, double width, cairo_line_cap_t cap) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, cap);
    cairo_set_miter_limit(cr, 4.0);
    cairo_stroke(cr);
}

}  // namespace quillet
