#pragma once
// Compiled routing of the algorithms: for each distinct routing a function that turns a frame
// of operator outputs into the six modulation inputs (the sum of each operator's modulators)
// and the carrier sum. Algorithms with the same routing share one function. Feedback is not
// part of routing. The 4-lane variants read and write lanes 0..3 only.

#include <array>

#include "ostrel/engine/voice/algorithms.h"
#include "ostrel/engine/voice/operator_math.h"
#include "ostrel/engine/voice/voice_config.h"

namespace ostrel::engine {

using OpFrame = float[kOperators][kLanes];
using LaneRouteFn = void (*)(const OpFrame& frame, OpFrame& mods,
                             float (&carrier_sum)[kLanes]) noexcept;

namespace routing_detail {

template <int Alg, int Groups, int Pair>
inline void add_pairs(const OpFrame& frame, F4 (&m)[kOperators][Groups]) noexcept {
    constexpr const Algorithm& a = algorithm_record(Alg);
    if constexpr (Pair < a.pair_count) {
        constexpr int src = a.pairs[Pair][0] - 1;
        constexpr int dst = a.pairs[Pair][1] - 1;
        for (int g = 0; g < Groups; ++g) m[dst][g] += simd4::load(&frame[src][g * kLaneGroup]);
        add_pairs<Alg, Groups, Pair + 1>(frame, m);
    }
}

}  // namespace routing_detail

// Modulation inputs of every operator, per lane group, for the routing of algorithm Alg.
template <int Alg, int Groups>
inline void route_frame(const OpFrame& frame, F4 (&m)[kOperators][Groups]) noexcept {
    for (int i = 0; i < kOperators; ++i)
        for (int g = 0; g < Groups; ++g) m[i][g] = F4{};
    routing_detail::add_pairs<Alg, Groups, 0>(frame, m);
}

// The routing function of the first algorithm Alg using it; Groups 2 = 8 lanes, 1 = 4 lanes.
template <int Alg, int Groups>
void lane_route_algo(const OpFrame& frame, OpFrame& mods, float (&carrier_sum)[kLanes]) noexcept {
    F4 m[kOperators][Groups];
    route_frame<Alg, Groups>(frame, m);
    constexpr unsigned mask = algorithm_record(Alg).carrier_mask;
    for (int g = 0; g < Groups; ++g) {
        F4 sum{};
        for (int i = 0; i < kOperators; ++i) {
            simd4::store(&mods[i][g * kLaneGroup], m[i][g]);
            if ((mask >> i) & 1u) sum += simd4::load(&frame[i][g * kLaneGroup]);
        }
        simd4::store(&carrier_sum[g * kLaneGroup], sum);
    }
}

// Indexed by algorithm - 1.
extern const std::array<LaneRouteFn, kAlgorithms> LANE_ROUTE_FNS;        // 8 lanes
extern const std::array<LaneRouteFn, kAlgorithms> LANE_ROUTE_GROUP_FNS;  // 4 lanes

}  // namespace ostrel::engine
