#pragma once
// Fixed limits of one voice (operator stack). Lane counts and the oversampling factor are the
// engine's (engine_limits.h).

#include "ostrel/engine/engine_limits.h"

namespace ostrel::engine {

inline constexpr int kOperators = 6;
inline constexpr int kHistoryFrames = 16;
inline constexpr int kAlgorithms = 32;

}  // namespace ostrel::engine
