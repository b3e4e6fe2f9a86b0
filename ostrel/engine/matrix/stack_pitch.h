// Operator sets of the "Op N Stack Pitch" destinations: operator N together with every operator
// connected to it through the algorithm's modulation graph (edges in both directions), leaving
// out "Fixed"-mode operators. Recomputed on the audio thread when the algorithm or a ratio mode
// changes; applied once per voice and block after route evaluation.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "ostrel/engine/matrix/matrix_config.h"
#include "ostrel/engine/matrix/route_eval.h"

namespace ostrel::engine {

// One modulation edge of an algorithm, operator numbers 1..6 (the layout of the algorithm
// table's byte pairs). Pairs with a number outside 1..6, such as unused 0,0 pairs, are ignored.
struct OpEdge {
    std::uint8_t modulator = 0;
    std::uint8_t target = 0;
};
static_assert(sizeof(OpEdge) == 2);

// members[n]: bit k set when operator k + 1 belongs to the set of "Op n+1 Stack Pitch".
struct StackPitchSets {
    std::array<std::uint8_t, MatrixConfig::operators> members{};
};

// `fixed_mask`: bit k set when operator k + 1 is in "Fixed" ratio mode.
StackPitchSets stack_pitch_sets(std::span<const OpEdge> edges, std::uint8_t fixed_mask) noexcept;

// The sets for an algorithm number of the algorithm table (1..32; 0 counts as 1, above 32 as 32).
StackPitchSets stack_pitch_sets_for_algorithm(int algorithm, std::uint8_t fixed_mask) noexcept;

// Adds each routed "Op M Stack Pitch" row, lane by lane, to the "Op N Pitch" row of every
// operator N in M's set. Only rows the route list names are read.
void apply_stack_pitch(const StackPitchSets& sets, const RouteList& routes,
                       MatrixRows& rows) noexcept;

}  // namespace ostrel::engine
