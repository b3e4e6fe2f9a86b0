#pragma once
// What the compositor draws for each control. Widgets only draw; what a gesture does belongs
// to the control's binding, and the widget draws from the ControlState it produces.

#include "quillet-core/geom.h"
#include "quillet-core/pixmap.h"
#include "quillet-model/control_state.h"

namespace quillet {

class Widget {
  public:
    virtual ~Widget() = default;
    // Draws the control into `target` (the compositor's tile). `rect` is the control's
    // rectangle in layout units; `t` maps layout units to the target's pixels.
    virtual void draw(Canvas& target, const Rect& rect, const Transform& t,
                      const ControlState& state) = 0;
    // True when the widget shows the dimmed look itself; otherwise the compositor blends a
    // dimmed control with the background.
    virtual bool draws_dimmed() const { return false; }
};

}  // namespace quillet
