#pragma once
// The facts of a layout control that its binding checks and keeps when the editor state is
// built (quillet-model's ControlInfo), read from the layout. Main thread only.

#include <vector>

#include "quillet-core/layout.h"
#include "quillet-model/control_info.h"

namespace quillet {

// The control's record for its binding; group_buttons counts the layout's radio controls of
// the control's group (radio controls only). The id must be a control of the layout.
ControlInfo control_info(const Layout& layout, ControlId id);

// One record per control, in control order.
std::vector<ControlInfo> control_infos(const Layout& layout);

}  // namespace quillet
