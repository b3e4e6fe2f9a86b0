/*
 * Picks one of the fixed zoom factors, either for a wanted factor or for an available size, and
 * turns the result back into whole physical pixels; snap chains all three steps.
 */
#include "quillet-host-native/zoom.h"

#include <cmath>

namespace quillet::native {

float nearest_zoom(double z) {
    float best = kZoomFactors[0];
    for (std::size_t i = 1; i < kZoomFactors.size(); ++i) {
        // Strict less-than keeps the earlier, smaller factor on a tie.
        if (std::abs(kZoomFactors[i] - z) < std::abs(best - z)) best = kZoomFactors[i];
    }
    return best;
}

float zoom_for_size(double base_w, double base_h, double avail_w, double avail_h) {
    double z = std::sqrt((avail_w / base_w) * (avail_h / base_h));
    // A zero base makes a ratio infinite or NaN.
    if (!std::isfinite(z)) z = 1.0;
    return nearest_zoom(z);
}

uint32_t scaled_length(double base, double factor) {
    const double v = std::round(base * factor);  // half away from zero
    // Also catches NaN, which fails every comparison.
    if (!(v > 0.0)) return 0;
    if (v >= 4294967295.0) return 4294967295u;
    return static_cast<uint32_t>(v);
}

Snapped snap(double w, double h, double base_w, double base_h, double scale) {
    Snapped s;
    // The host's size is divided by its scale first, e.g. 1200x900 at scale 2 with base 400x300
    // gives ratios 1.5 and 1.5, so zoom 1.5 and width round(400 * 3) = 1200.
    s.zoom = zoom_for_size(base_w, base_h, w / scale, h / scale);
    s.width = scaled_length(base_w, static_cast<double>(s.zoom) * scale);
    s.height = scaled_length(base_h, static_cast<double>(s.zoom) * scale);
    return s;
}

}  // namespace quillet::native
