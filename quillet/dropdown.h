#pragma once
// The dropdown of a list parameter: the menu panel a dropdown control opens, and the widget
// that draws the control as a field with the parameter's current label. Main thread only.

#include <cstdint>
#include <memory>

#include "quillet-core/vector_widgets.h"
#include "quillet-model/control_id.h"
#include "quillet-model/model.h"
#include "quillet/list.h"

namespace quillet {

class EditorState;

namespace dropdown {

// The menu of a list parameter opened at a control: one row per label, the current value's
// row selected. It is 26 units wider than the widest label, as many rows high as fit in the
// editor (at least one), placed under the control and kept 2 units inside the editor.
// Choosing row i sets the parameter to i as one editor gesture and closes the menu. None for a
// parameter beyond the table or one without labels.
std::shared_ptr<List> menu(EditorState& state, ControlId control, uint32_t parameter);

// The menu of a parameter placed under `anchor` (layout units).
std::shared_ptr<List> menu_at(EditorState& state, const Rect& anchor, uint32_t parameter);

}  // namespace dropdown

// A dropdown control: the field box with a chevron and the label of its parameter's current
// value. It reads the value from the model when drawn; the control is repainted whenever its
// parameter changes.
class DropDownField final : public Widget {
  public:
    DropDownField(const Model& model, uint32_t parameter) : model_(model), param_(parameter) {}
    void draw(Canvas& target, const Rect& rect, const Transform& t,
              const ControlState& state) override;

  private:
    const Model& model_;
    uint32_t param_;
    Field box_;
};

}  // namespace quillet
