/*
 * Keeps the current theme as a thread-local pointer that falls back to a built-in default, and
 * draws the close cross in its colours. Scope saves the previous pointer on construction and
 * restores it on destruction, so nested scopes unwind in order.
 */
#include "quillet/theme.h"

#include <algorithm>
#include <cmath>

#include "quillet-core/shapes.h"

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
        // The corner radius is at most 3 and never more than half a side.
        const double rad = std::min({3.0, r.w / 2.0, r.h / 2.0});
        cairo_new_path(cr);
        rounded_rect(cr, r, static_cast<float>(rad));
        target.set_color(th[Slot::Hover]);
        cairo_fill(cr);
    }
    const Point c = r.centre();
    // The arm half-length is a fifth of the shorter side, at least 2.5: a 20 by 16 box gives 3.2.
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
