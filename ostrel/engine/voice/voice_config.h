#pragma once
// Fixed limits of one voice (operator stack).

namespace ostrel::engine {

inline constexpr int kOperators = 6;
inline constexpr int kLanes = 8;      // unison lanes per voice
inline constexpr int kLaneGroup = 4;  // lanes per 4-wide vector
inline constexpr int kHistoryFrames = 16;
inline constexpr int kAlgorithms = 32;
inline constexpr int kMaxOversampling = 4;

}  // namespace ostrel::engine
