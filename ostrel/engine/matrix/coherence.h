// Plausibility verdict for a matrix slot's source and destination, shown per slot by the
// editor's matrix panel and used by the random patch generator. Pure function, any thread.
#pragma once

#include <cstdint>

namespace ostrel::engine {

// Verdict values, 0..3.
struct Coherence {
    static constexpr std::uint8_t fine = 0;       // plausible, or slot unset
    static constexpr std::uint8_t collapsed = 1;  // finer source averaged onto a coarser target
    static constexpr std::uint8_t self_rate = 2;  // an LFO modulating its own rate
    static constexpr std::uint8_t voice_idx_shared = 3;  // "Voice Idx" on a shared mix/filter
};

// `source` and `dest` are list values (0 = none); values outside their lists count as none.
std::uint8_t coherence(int source, int dest) noexcept;

}  // namespace ostrel::engine
