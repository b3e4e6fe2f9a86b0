#pragma once
// The engine's size limits: voices, unison lanes, the highest oversampling factor and the block
// sizes. Every module sizes its buffers and clamps its block lengths from these values when the
// engine is built; nothing else restates them.

#include <cstddef>

namespace ostrel::engine {

inline constexpr int kVoices = 20;    // voices the engine owns (playing or fading out)
inline constexpr int kLanes = 8;      // unison lanes per voice
inline constexpr int kLaneGroup = 4;  // lanes per 4-wide vector
inline constexpr int kMaxFactor = 4;  // oversampling factors 1, 2 or 4
// Host samples per engine block: the control rate of envelopes, LFOs, matrix and cooking.
inline constexpr std::size_t kMaxBlock = 32;
// Stack-rate samples per engine block at the highest factor.
inline constexpr std::size_t kMaxStackBlock = kMaxBlock * static_cast<std::size_t>(kMaxFactor);

static_assert(kLanes % kLaneGroup == 0);
static_assert(kMaxFactor == 1 || kMaxFactor == 2 || kMaxFactor == 4);

}  // namespace ostrel::engine
