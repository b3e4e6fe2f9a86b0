#pragma once
// A control the plug-in or the framework draws itself (LCD readouts, graphs, live meters and
// scopes). The view asks each one after every change whether its picture changed and repaints
// its control when it did. Main thread only; made by a maker registered with the editor state
// when a view is built, and dropped with the view.

#include "quillet-core/geom.h"
#include "quillet-core/pixmap.h"
#include "quillet-model/control_state.h"

namespace quillet {

class EditorState;

class EditorWidget {
  public:
    virtual ~EditorWidget() = default;
    // Takes in what changed in the editor state; true when its picture changed.
    virtual bool update(EditorState& state) = 0;
    virtual void draw(Canvas& target, const Rect& rect, const Transform& t) = 0;
    // The same with the control's state (hover, press), for widgets that show it; by default
    // the state is not needed.
    virtual void draw_with_state(Canvas& target, const Rect& rect, const Transform& t,
                                 const ControlState& state) {
        (void)state;
        draw(target, rect, t);
    }
};

}  // namespace quillet
