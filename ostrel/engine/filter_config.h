#pragma once
// Fixed limits of the voice filter, the oversampler and the output stage. Every buffer of
// these parts is sized from these values when the engine is built.

#include <cstddef>

#include "ostrel/engine/engine_limits.h"

namespace ostrel::engine {

// Voice filter (OTA ladder).
inline constexpr std::size_t kFilterVoicesPerChunk = 8;  // voices filtered in one pass
inline constexpr std::size_t kFilterChannels = 2;        // stereo
inline constexpr std::size_t kFilterLanes = kFilterVoicesPerChunk * kFilterChannels;  // 16
inline constexpr std::size_t kFilterLaneWidth = 4;  // lanes per 4-wide vector group
inline constexpr std::size_t kFilterGroups = kFilterLanes / kFilterLaneWidth;  // 4
inline constexpr std::size_t kLadderStages = 4;
// Filter state magnitude below which a silent voice's filter counts as settled.
inline constexpr float kFilterTailThreshold = 1e-5f;
// Ladder input clamp (stack-rate sample after the self-oscillation gain division); far above
// any level a voice produces, it only keeps runaway or non-finite input out of the states.
inline constexpr float kLadderInputLimit = 1.0e6f;

// Output stage.
// Delay of the 1x path in host samples; the 2x and 4x paths are built to the same delay.
inline constexpr std::size_t kOneXDelay = 5;
// Delay ahead of the steep decimator on the 2x path, in 2x samples. The 4x path's half-band
// stage delays by the same 7 samples at 2x, so both decimating paths share the steep stage's
// history and land at 5.05 host samples of delay at low frequencies.
inline constexpr std::size_t kTwoXRingDelay = 7;
// Host samples over which the output moves between the 1x path and a decimating path after a
// factor change (raised cosine), hiding their 0.05-sample delay difference.
inline constexpr std::size_t kOsFadeSamples = 32;
// Stack-rate input history per channel (a power of two), used to re-prime the decimators when
// the factor changes: at 1x it must cover the steep stage's 89 host samples of memory.
inline constexpr std::size_t kOversamplerHistory = 512;
// Idle host samples that are still filtered before the stage writes plain zeros; longer than
// the memory of every path (at most 97 host samples) so the outputs have reached exact zero.
inline constexpr std::size_t kIdleSamplesBeforeSkip = 127;

// Output stage input clamp (stack-rate bus sample); far above any level the voices reach.
inline constexpr float kOutputInputLimit = 1.0e6f;

// Half-band FIR.
inline constexpr std::size_t kHalfbandTaps = 31;
inline constexpr std::size_t kHalfbandPairs = 8;

}  // namespace ostrel::engine
