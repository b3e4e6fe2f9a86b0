/*
 * Cap and value map inversely. A 20 × 100 track gets cap 12 and travel 88. `value_at` offsets by
 * half the cap, so `value_at` of cap(v)'s centre returns v.
 */
#include "quillet-core/fader_geometry.h"

#include <algorithm>

#include "quillet-core/shapes.h"

namespace quillet {

FaderGeometry FaderGeometry::of(const Rect& r) {
    return {r.x, r.y, r.w, r.h, std::min(0.6f * r.w, 0.25f * r.h)};
}

float FaderGeometry::travel() const {
    return std::max(h - cap_length, 1.0f);
}

Rect FaderGeometry::cap(float value) const {
    return {x, y + (1.0f - unit(value)) * travel(), w, cap_length};
}

float FaderGeometry::value_at(float py) const {
    return unit(1.0f - (py - (y + cap_length / 2.0f)) / travel());
}

}  // namespace quillet
