#pragma once

#include <cstdint>

namespace quillet {

// The index of a control in the layout.
using ControlId = uint16_t;

}  // namespace quillet
