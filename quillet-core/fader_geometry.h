#pragma once
// Where a fader's cap sits for a value, and which value a point on the track means. The fader
// widgets draw with it and the fader binding reads drags with it, so the cap stays under the
// pointer. Layout units.

#include "quillet-core/geom.h"

namespace quillet {

struct FaderGeometry {
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;  // the track
    float cap_length = 0.0f;                       // the cap's height

    // The geometry of a fader control's rectangle: cap = min(0.6 w, 0.25 h).
    static FaderGeometry of(const Rect& r);

    // How far the cap's top moves over the whole value range, at least 1.
    float travel() const;
    // The cap's rectangle at `value` (clamped to 0..1): 1 at the top, 0 at the bottom.
    Rect cap(float value) const;
    // The value whose cap centre lies at `py`, clamped to 0..1.
    float value_at(float py) const;
};

}  // namespace quillet
