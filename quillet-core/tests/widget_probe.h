#pragma once
// Test helpers for drawing code: a transparent target, a transform into it and pixel probes
// at layout points.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ostream>

#include "quillet-core/pixmap.h"
#include "quillet-core/widget.h"

namespace quillet {

inline std::ostream& operator<<(std::ostream& os, const Rgba8& p) {
    return os << "(" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a) << ")";
}

// A target of w by h pixels drawn through (scale, translation by tx, ty pixels).
struct Probe {
    Probe(int32_t w, int32_t h, double scale, double tx = 0.0, double ty = 0.0)
        : target(w, h), t(Transform::scale_translate(scale, tx, ty)) {}

    void draw(Widget& widget, const Rect& r, const ControlState& state) {
        Canvas c(target);
        widget.draw(c, r, t, state);
    }
    // The pixel under a layout point.
    Rgba8 at(Point p) const {
        const Point q = t.apply(p);
        const int32_t x = static_cast<int32_t>(std::floor(q.x));
        const int32_t y = static_cast<int32_t>(std::floor(q.y));
        if (x < 0 || y < 0 || x >= target.width() || y >= target.height()) {
            ADD_FAILURE() << "probe (" << p.x << ", " << p.y << ") is off the target";
            return {};
        }
        return target.pixel(x, y);
    }

    Pixmap target;
    Transform t;
};

// Whether a pixel shows `c` (premultiplied, each channel within `tol`).
inline testing::AssertionResult shows(const Rgba8& p, const Color& c, int tol = 3) {
    const Rgba8 want = unpack(pack_premultiplied(c));
    if (std::abs(p.r - want.r) <= tol && std::abs(p.g - want.g) <= tol &&
        std::abs(p.b - want.b) <= tol && std::abs(p.a - want.a) <= tol)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "pixel " << p << " is not " << want;
}

}  // namespace quillet
