/*
 * Fills the two routing tables, indexed by algorithm - 1, with lane_route_algo instantiations at 8
 * and 4 lanes, selected through routing_algorithm of each algorithm number.
 */
#include "ostrel/engine/voice/routing.h"

#include <utility>

namespace ostrel::engine {
namespace {

template <int Groups, std::size_t... I>
constexpr std::array<LaneRouteFn, kAlgorithms> make_route_table(std::index_sequence<I...>) {
    return {&lane_route_algo<routing_algorithm(static_cast<int>(I) + 1), Groups>...};
}

}  // namespace

const std::array<LaneRouteFn, kAlgorithms> LANE_ROUTE_FNS =
    make_route_table<2>(std::make_index_sequence<kAlgorithms>{});
const std::array<LaneRouteFn, kAlgorithms> LANE_ROUTE_GROUP_FNS =
    make_route_table<1>(std::make_index_sequence<kAlgorithms>{});

}  // namespace ostrel::engine
