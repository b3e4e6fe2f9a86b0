#include "quillet/theme.h"

#include <algorithm>
#include <cmath>

namespace quillet::theme {

namespace {
const Theme kDefault{};
thread_local const Theme* current_theme = nullptr;
}  // namespace

const Theme& current() {
    return current_theme ? *current_theme : kDefault;
}

detail::Scope::Scope(const Theme& t) : previous_(current_theme) {
    current_theme = &t;
}
detail::Scope::~Scope() {
    current_theme = previous_;
}

void draw_close(Canvas& target, const Rect& r, bool hovered, const Transform& t) {
    const Theme& th = current();
    cairo_t* cr = target.cr();
    cairo_save(cr);
    target.set_transform(t);
    if (hovered) {
        const double rad = std::min({3.0, r.w / 2.0, r.h / 2.0});
        // Rounded rectangle, corners as quadratic curves through the corner points.
        cairo_new_path(cr);
        cairo_move_to(cr, r.x + rad, r.y);
        cairo_line_to(cr, r.x + r.w - rad, r.y);
        cairo_curve_to(cr, r.x + r.w, r.y, r.x + r.w, r.y, r.x + r.w, r.y + rad);
        cairo_line_to(cr, r.x + r.w, r.y + r.h - rad);
        cairo_curve_to(cr, r.x + r.w, r.y + r.h, r.x + r.w, r.y + r.h, r.x + r.w - rad, r.y + r.h);
        cairo_line_to(cr, r.x + rad, r.y + r.h);
        cairo_curve_to(cr, r.x, r.y + r.h, r.x, r.y + r.h, r.x, r.y + r.h - rad);
        cairo_line_to(cr, r.x, r.y + rad);
        cairo_curve_to(cr, r.x, r.y, r.x, r.y, r.x + rad, r.y);
        cairo_close_path(cr);
        target.set_color(th[Slot::Hover]);
        cairo_fill(cr);
    }
    const Point c = r.centre();
    const double half = std::max(0.2 * std::min(r.w, r.h), 2.5);
    cairo_move_to(cr, c.x - half, c.y - half);
    cairo_line_to(cr, c.x + half, c.y + half);
    cairo_move_to(cr, c.x + half, c.y - half);
    cairo_line_to(cr, c.x - half, c.y + half);
    cairo_set_line_width(cr, 1.4);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    target.set_color(hovered ? th[Slot::Text] : th[Slot::Close]);
    cairo_stroke(cr);
    cairo_restore(cr);
}

}  // namespace quillet::theme
