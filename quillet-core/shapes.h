#pragma once
// Paths shared by the drawn widgets. Every path is built in layout units on a Cairo context
// whose matrix maps layout units to the target's pixels (Canvas::set_transform), so line
// widths given here are layout units too. Main thread only.

#include <cairo.h>

#include "quillet-core/geom.h"
#include "quillet-core/pixmap.h"

namespace quillet {

// Saves the context, sets the transform and starts a fresh path; restores the context when it
// goes out of scope, so a widget leaves nothing behind for the next one drawn into the tile.
class SavedContext {
  public:
    SavedContext(Canvas& c, const Transform& t) : cr_(c.cr()) {
        cairo_save(cr_);
        c.set_transform(t);
        cairo_new_path(cr_);
    }
    ~SavedContext() { cairo_restore(cr_); }
    SavedContext(const SavedContext&) = delete;
    SavedContext& operator=(const SavedContext&) = delete;

  private:
    cairo_t* cr_;
};

// `v` clamped to 0..1; not a number gives 0.
inline float unit(float v) {
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

// The point at `deg` degrees clockwise from 12 o'clock, `d` away from `c`.
Point polar(Point c, float d, float deg);

// Appends a closed rounded rectangle to the current path: clockwise from (x + r, y), each
// corner a quadratic curve whose control point is the rectangle's corner. The radius is
// clamped to 0..min(w / 2, h / 2).
void rounded_rect(cairo_t* cr, const Rect& r, float radius);

// Fills a rounded rectangle whose radius is the smaller of 0.3 times the smaller side and 4.
void fill_rounded(Canvas& target, const Color& c, const Rect& r, const Transform& t);
// The same with an explicit radius.
void fill_rounded(Canvas& target, const Color& c, const Rect& r, const Transform& t, float radius);

// How many straight segments draw an arc of `sweep_deg` degrees on a knob of radius `radius`
// (layout units) at `pixel_scale`: segments about 3 physical pixels long, 2 to 512 of them.
int arc_segments(float sweep_deg, float radius, double pixel_scale);

// Draws the stroke of an arc polyline: `segments` straight pieces from angle `from_deg` to
// `to_deg` (clockwise from 12 o'clock) at distance `radius` from `c`, `width` wide with
// rounded caps. The stroke is filled as its outline (the polyline offset by half the width on
// either side, and a disc at each end), which covers the same pixels as stroking it and takes
// Cairo a fraction of the time its stroker spends on many short segments.
void stroke_arc(cairo_t* cr, Point c, float radius, float from_deg, float to_deg, int segments,
                float width, const Color& colour);

// Strokes the current path with the colour, width and cap, miter limit 4; clears the path.
void stroke_path(cairo_t* cr, const Color& c, double width, cairo_line_cap_t cap);

}  // namespace quillet
