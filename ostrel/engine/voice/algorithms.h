#pragma once
// The 32 FM algorithms as constant data: which operator modulates which, the carriers, and the
// feedback connection. Operators are numbered 1..6. Shared by the voice (routing), cooking
// (carrier mask, feedback source) and the editor's algorithm picker.

#include <array>
#include <cstdint>

#include "ostrel/engine/voice/voice_config.h"

namespace ostrel::engine {

// 14 bytes: five (modulator, target) pairs (unused pairs 0,0), the number of used pairs, the
// carrier mask (bit 0 = operator 1) and the feedback "from" and "to" operators.
struct Algorithm {
    std::uint8_t pairs[5][2];
    std::uint8_t pair_count;
    std::uint8_t carrier_mask;
    std::uint8_t fb_from;
    std::uint8_t fb_to;
};
static_assert(sizeof(Algorithm) == 14);

inline constexpr std::array<Algorithm, kAlgorithms> kAlgorithmTable{{
    {{{2, 1}, {4, 3}, {5, 4}, {6, 5}, {0, 0}}, 4, 0b000101, 6, 6},  // 1
    {{{2, 1}, {4, 3}, {5, 4}, {6, 5}, {0, 0}}, 4, 0b000101, 2, 2},  // 2
    {{{2, 1}, {3, 2}, {5, 4}, {6, 5}, {0, 0}}, 4, 0b001001, 6, 6},  // 3
    {{{2, 1}, {3, 2}, {5, 4}, {6, 5}, {0, 0}}, 4, 0b001001, 4, 6},  // 4
    {{{2, 1}, {4, 3}, {6, 5}, {0, 0}, {0, 0}}, 3, 0b010101, 6, 6},  // 5
    {{{2, 1}, {4, 3}, {6, 5}, {0, 0}, {0, 0}}, 3, 0b010101, 5, 6},  // 6
    {{{2, 1}, {4, 3}, {5, 3}, {6, 5}, {0, 0}}, 4, 0b000101, 6, 6},  // 7
    {{{2, 1}, {4, 3}, {5, 3}, {6, 5}, {0, 0}}, 4, 0b000101, 4, 4},  // 8
    {{{2, 1}, {4, 3}, {5, 3}, {6, 5}, {0, 0}}, 4, 0b000101, 2, 2},  // 9
    {{{2, 1}, {3, 2}, {5, 4}, {6, 4}, {0, 0}}, 4, 0b001001, 3, 3},  // 10
    {{{2, 1}, {3, 2}, {5, 4}, {6, 4}, {0, 0}}, 4, 0b001001, 6, 6},  // 11
    {{{2, 1}, {4, 3}, {5, 3}, {6, 3}, {0, 0}}, 4, 0b000101, 2, 2},  // 12
    {{{2, 1}, {4, 3}, {5, 3}, {6, 3}, {0, 0}}, 4, 0b000101, 6, 6},  // 13
    {{{2, 1}, {4, 3}, {5, 4}, {6, 4}, {0, 0}}, 4, 0b000101, 6, 6},  // 14
    {{{2, 1}, {4, 3}, {5, 4}, {6, 4}, {0, 0}}, 4, 0b000101, 2, 2},  // 15
    {{{2, 1}, {3, 1}, {4, 3}, {5, 3}, {6, 5}}, 5, 0b000001, 6, 6},  // 16
    {{{2, 1}, {3, 1}, {4, 3}, {5, 3}, {6, 5}}, 5, 0b000001, 2, 2},  // 17
    {{{2, 1}, {3, 1}, {4, 3}, {5, 4}, {6, 4}}, 5, 0b000001, 3, 3},  // 18
    {{{2, 1}, {3, 2}, {6, 4}, {6, 5}, {0, 0}}, 4, 0b011001, 6, 6},  // 19
    {{{3, 1}, {3, 2}, {5, 4}, {6, 4}, {0, 0}}, 4, 0b001011, 3, 3},  // 20
    {{{3, 1}, {3, 2}, {6, 4}, {6, 5}, {0, 0}}, 4, 0b011011, 6, 6},  // 21
    {{{2, 1}, {6, 3}, {6, 4}, {6, 5}, {0, 0}}, 4, 0b011101, 6, 6},  // 22
    {{{3, 2}, {6, 4}, {6, 5}, {0, 0}, {0, 0}}, 3, 0b011011, 6, 6},  // 23
    {{{6, 3}, {6, 4}, {6, 5}, {0, 0}, {0, 0}}, 3, 0b011111, 6, 6},  // 24
    {{{6, 4}, {6, 5}, {0, 0}, {0, 0}, {0, 0}}, 2, 0b011111, 6, 6},  // 25
    {{{3, 2}, {5, 4}, {6, 4}, {0, 0}, {0, 0}}, 3, 0b001011, 6, 6},  // 26
    {{{3, 2}, {5, 4}, {6, 4}, {0, 0}, {0, 0}}, 3, 0b001011, 3, 3},  // 27
    {{{2, 1}, {4, 3}, {5, 4}, {0, 0}, {0, 0}}, 3, 0b100101, 5, 5},  // 28
    {{{4, 3}, {6, 5}, {0, 0}, {0, 0}, {0, 0}}, 2, 0b010111, 6, 6},  // 29
    {{{4, 3}, {5, 4}, {0, 0}, {0, 0}, {0, 0}}, 2, 0b100111, 5, 5},  // 30
    {{{6, 5}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}, 1, 0b011111, 6, 6},  // 31
    {{{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}, 0, 0b111111, 6, 6},  // 32
}};

// Algorithm number clamped into 1..32 (0 and below count as 1, above 32 as 32).
constexpr int clamp_algorithm(int algorithm) noexcept {
    return algorithm < 1 ? 1 : (algorithm > kAlgorithms ? kAlgorithms : algorithm);
}

constexpr const Algorithm& algorithm_record(int algorithm) noexcept {
    return kAlgorithmTable[static_cast<std::size_t>(clamp_algorithm(algorithm) - 1)];
}

constexpr int carrier_count(int algorithm) noexcept {
    int n = 0;
    for (int i = 0; i < kOperators; ++i) n += (algorithm_record(algorithm).carrier_mask >> i) & 1;
    return n;
}

// True when two algorithms route identically (same modulation pairs and carriers).
constexpr bool same_routing(int a, int b) noexcept {
    const Algorithm& x = algorithm_record(a);
    const Algorithm& y = algorithm_record(b);
    if (x.pair_count != y.pair_count || x.carrier_mask != y.carrier_mask) return false;
    for (int p = 0; p < 5; ++p)
        if (x.pairs[p][0] != y.pairs[p][0] || x.pairs[p][1] != y.pairs[p][1]) return false;
    return true;
}

// The first algorithm with the same routing; algorithms sharing a routing share one function.
constexpr int routing_algorithm(int algorithm) noexcept {
    const int a = clamp_algorithm(algorithm);
    for (int b = 1; b < a; ++b)
        if (same_routing(a, b)) return b;
    return a;
}

}  // namespace ostrel::engine
