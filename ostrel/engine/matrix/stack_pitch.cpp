/*
 * Works out which operators each "Op N Stack Pitch" destination moves, then adds those rows into
 * the operators' pitch rows. The algorithm's edges become an undirected adjacency among non-fixed
 * operators, and each operator's set grows to its connected component. apply_stack_pitch reads the
 * already evaluated stack-pitch rows, so it has to run after route evaluation.
 */
#include "ostrel/engine/matrix/stack_pitch.h"

#include "ostrel/engine/voice/algorithms.h"
#include "tolvane-dsp/simd4.h"

namespace ostrel::engine {

StackPitchSets stack_pitch_sets(std::span<const OpEdge> edges, std::uint8_t fixed_mask) noexcept {
    constexpr int n_ops = MatrixConfig::operators;
    // Undirected adjacency among the operators that follow the key.
    std::array<std::uint8_t, n_ops> adjacent{};
    for (const OpEdge& e : edges) {
        if (e.modulator < 1 || e.modulator > n_ops || e.target < 1 || e.target > n_ops) continue;
        const int a = e.modulator - 1;
        const int b = e.target - 1;
        // An edge that touches a fixed operator is dropped whole, so a fixed operator never links
        // two others.
        if (((fixed_mask >> a) & 1u) != 0 || ((fixed_mask >> b) & 1u) != 0) continue;
        adjacent[static_cast<std::size_t>(a)] |= static_cast<std::uint8_t>(1u << b);
        adjacent[static_cast<std::size_t>(b)] |= static_cast<std::uint8_t>(1u << a);
    }
    StackPitchSets sets;
    for (int n = 0; n < n_ops; ++n) {
        // A fixed operator keeps an empty set, so its own stack-pitch row is added to no pitch
        // row.
        if (((fixed_mask >> n) & 1u) != 0) continue;
        // Grow the connected component from n until it stops changing.
        std::uint8_t set = static_cast<std::uint8_t>(1u << n);
        // The set only grows and holds at most six bits, so the loop ends after a few passes; with
        // edges 2→1 and 3→2, operator 1's set grows from {1} to {1,2} to {1,2,3}.
        for (std::uint8_t prev = 0; prev != set;) {
            prev = set;
            for (int k = 0; k < n_ops; ++k) {
                if (((set >> k) & 1u) != 0) set |= adjacent[static_cast<std::size_t>(k)];
            }
        }
        sets.members[static_cast<std::size_t>(n)] = set;
    }
    return sets;
}

StackPitchSets stack_pitch_sets_for_algorithm(int algorithm, std::uint8_t fixed_mask) noexcept {
    const Algorithm& alg = algorithm_record(algorithm);
    std::array<OpEdge, 5> edges{};
    // The edge buffer holds five pairs, so any further pairs in the record are left out.
    const int used = alg.pair_count <= 5 ? alg.pair_count : 5;
    for (int i = 0; i < used; ++i) {
        edges[static_cast<std::size_t>(i)] = {alg.pairs[i][0], alg.pairs[i][1]};
    }
    return stack_pitch_sets(std::span<const OpEdge>(edges.data(), static_cast<std::size_t>(used)),
                            fixed_mask);
}

void apply_stack_pitch(const StackPitchSets& sets, const RouteList& routes,
                       MatrixRows& rows) noexcept {
    for (int m = 0; m < MatrixConfig::operators; ++m) {
        const int src_row = MatrixDestRow::op_stack_pitch(m);
        if (!routes.routes_to(src_row)) continue;
        const float* add = rows.row[static_cast<std::size_t>(src_row)].data();
        const std::uint8_t set = sets.members[static_cast<std::size_t>(m)];
        for (int n = 0; n < MatrixConfig::operators; ++n) {
            if (((set >> n) & 1u) == 0) continue;
            float* dst = rows.row[static_cast<std::size_t>(MatrixDestRow::op_pitch(n))].data();
            for (int g = 0; g < kLanes; g += 4) {
                simd4::store(dst + g, simd4::load(dst + g) + simd4::load(add + g));
            }
        }
    }
}

}  // namespace ostrel::engine
