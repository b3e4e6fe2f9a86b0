/*
 * Draws the scope trace as one polyline spread evenly across the rectangle, with sample values
 * from -range to range mapped onto the height less the trace width, then strokes an optional
 * centre line over it. trigger scans a sample span for where a display window should begin.
 */
#include "quillet-core/scope.h"

#include <algorithm>

#include "quillet-core/check.h"
#include "quillet-core/shapes.h"

namespace quillet {

Scope::Scope(ScopeConfig config, std::shared_ptr<std::vector<float>> samples)
    : samples(std::move(samples)), config_(config) {
    // A zero range is allowed: k becomes 0 and every sample is clamped to 0, so the whole trace
    // lies on the centre line.
    check(config_.range >= 0.0f, "the scope's range must not be negative");
}

void Scope::draw(Canvas& target, const Rect& r, const Transform& t, const ControlState&) {
    SavedContext saved(target, t);
    cairo_t* cr = target.cr();
    const float cy = r.y + r.h / 2.0f;
    const size_t n = samples ? samples->size() : 0;
    // With no vector or no samples, a flat trace is still stroked along the centre.
    if (n == 0) {
        cairo_move_to(cr, r.x, cy);
        cairo_line_to(cr, r.x + r.w, cy);
    } else {
        const float range = config_.range;
        // Height units per sample unit, shrunk by the trace width so a full-range stroke stays
        // inside: h 40, trace_width 1 and range 1 give k = 19, so v = 1 sits 19 above the centre.
        const float k =
            range > 0.0f ? std::max(r.h / 2.0f - config_.trace_width, 0.0f) / range : 0.0f;
        // With one sample the divisor is 1, not 0, so the lone point sits at the left edge.
        const float dx = r.w / static_cast<float>(std::max<size_t>(n - 1, 1));
        for (size_t i = 0; i < n; ++i) {
            const float v = (*samples)[i];
            // Not a number draws on the centre line.
            const float c = v == v ? std::clamp(v, -range, range) : 0.0f;
            const float x = r.x + static_cast<float>(i) * dx, y = cy - c * k;
            if (i == 0)
                cairo_move_to(cr, x, y);
            else
                cairo_line_to(cr, x, y);
        }
    }
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    stroke_path(cr, config_.trace, config_.trace_width, CAIRO_LINE_CAP_ROUND);
    if (config_.centre_line) {
        cairo_move_to(cr, r.x, cy);
        cairo_line_to(cr, r.x + r.w, cy);
        stroke_path(cr, config_.centre_line->color, config_.centre_line->width,
                    CAIRO_LINE_CAP_BUTT);
    }
}

size_t trigger(std::span<const float> s, size_t window, float threshold) {
    check(window >= 1, "the scope trigger's window must be at least 1");
    const size_t count = s.size();
    if (window >= count) return 0;
    const size_t last = count - window;
    bool armed = false;
    size_t found = last;
    // A dip below -threshold arms; the next rising crossing is recorded and disarms, so a later
    // crossing replaces it only after a fresh dip. With window 4 and count 10, i stops at 6, so
    // each start leaves a full window.
    for (size_t i = 1; i <= last; ++i) {
        if (s[i - 1] < -threshold) armed = true;
        if (armed && s[i - 1] < 0.0f && s[i] >= 0.0f) {
            found = i;
            armed = false;
        }
    }
    return found;
}

}  // namespace quillet
