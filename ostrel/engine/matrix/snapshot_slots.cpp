/*
 * Builds the fixed-size slot array by passing each snapshot matrix parameter set through
 * make_matrix_slot, so slot s of the result comes from params.matrix[s].
 */
#include "ostrel/engine/matrix/snapshot_slots.h"

namespace ostrel::engine {

std::array<MatrixSlot, MatrixConfig::slots> matrix_slots_from(const EngineParams& params) noexcept {
    std::array<MatrixSlot, MatrixConfig::slots> slots{};
    for (std::size_t s = 0; s < slots.size(); ++s) {
        const MatrixSlotParams& p = params.matrix[s];
        slots[s] =
            make_matrix_slot(p.on, p.source, p.dest, p.curve, p.scale_by, p.scale_curve, p.depth);
    }
    return slots;
}

}  // namespace ostrel::engine
