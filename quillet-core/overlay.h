#pragma once
// Something drawn over the controls: an open panel, a menu, the tooltip. The compositor draws
// overlays in order after the controls and the badge, into the same tile. Main thread only.

#include <optional>

#include "quillet-core/geom.h"
#include "quillet-core/pixmap.h"

namespace quillet {

class Overlay {
  public:
    virtual ~Overlay() = default;
    // Where it draws, layout units.
    virtual Rect rect() const = 0;
    // Draws it; `t` maps layout units to the target's pixels.
    virtual void draw(Canvas& target, const Transform& t) = 0;
    // A layout rectangle it covers completely, if any: controls wholly under it need no
    // repaint when they change.
    virtual std::optional<Rect> opaque() const { return std::nullopt; }
};

}  // namespace quillet
