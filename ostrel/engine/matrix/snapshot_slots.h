// Conversion of the snapshot's matrix slots into the records the route compiler reads.
// Audio thread, once per block (or whenever a snapshot is taken).
#pragma once

#include <array>

#include "ostrel/engine/engine_params.h"
#include "ostrel/engine/matrix/matrix_slot.h"

namespace ostrel::engine {

static_assert(idx::kMatrixSlots == MatrixConfig::slots);

// Every slot through `make_matrix_slot`: out-of-list values become 0, curves split.
std::array<MatrixSlot, MatrixConfig::slots> matrix_slots_from(const EngineParams& params) noexcept;

}  // namespace ostrel::engine
