// Evaluation of the compiled matrix for one voice: 11 source lane vectors in, 51 destination
// rows of 8 lane values out. Runs on the audio thread once per voice and engine block.
#pragma once

#include <array>

#include "ostrel/engine/matrix/matrix_config.h"
#include "ostrel/engine/matrix/route_list.h"

namespace ostrel::engine {

using LaneValues = std::array<float, kLanes>;

// Per-voice source values for one block, indexed by source index (list value - 1, see
// `MatrixSourceIndex`). LFO 1, LFO 2, Pitch EG and Voice Spread run -1..1, the others 0..1;
// global sources hold the same value in every lane. Filled by cooking, audio thread.
struct MatrixSources {
    alignas(16) std::array<LaneValues, MatrixConfig::sources> lane{};

    // Same value in every lane of source index `index` (0..10).
    void set_all(int index, float v) noexcept { lane[static_cast<std::size_t>(index)].fill(v); }
};

// Destination rows of one voice, indexed by row (destination list value - 1, see `MatrixDestRow`),
// in the destination's units (semitones, octaves, cycles or plain amounts). Audio thread.
struct MatrixRows {
    alignas(16) std::array<LaneValues, MatrixConfig::dest_rows> row{};
};

// Clears every row and adds each route's contribution, lane by lane, in route order, using
// 4-wide vector arithmetic over the lane groups.
void evaluate_routes(const RouteList& routes, const MatrixSources& sources,
                     MatrixRows& rows) noexcept;

// Plain scalar twin of `evaluate_routes`, lane by lane with the same operation order.
void evaluate_routes_scalar(const RouteList& routes, const MatrixSources& sources,
                            MatrixRows& rows) noexcept;

}  // namespace ostrel::engine
