#pragma once
// Filters a chunk of up to 8 voices' stack-rate stereo blocks through their ladders and adds
// the results into the stereo filter bus. Audio thread, once per chunk per engine block.

#include <cstddef>
#include <span>

#include "ostrel/engine/ota_ladder.h"

namespace ostrel::engine {

// One voice handed to filter_chunk: its persistent filter (coefficients and self-oscillation
// gain target set by set_stack_filter_coeffs for this block) and its n stack-rate samples.
struct FilterVoiceBlock {
    VoiceFilter* filter = nullptr;
    const float* left = nullptr;
    const float* right = nullptr;
};

// Filters voices[0..min(size, 8)) over n stack-rate samples (at most kMaxStackBlock)
// and adds them into bus_left and bus_right. Slots without a voice run as lanes without a
// voice (silent input, neutral coefficients). Each voice's states are written back and its
// self-oscillation gain is left at its target. lanes is scratch owned by the caller.
// kernels picks the ladder's kernel set (bit-identical results either way).
void filter_chunk(OtaLadderLanes& lanes, std::span<const FilterVoiceBlock> voices, std::size_t n,
                  FilterMode mode, FilterSlope slope, float* bus_left, float* bus_right,
                  KernelSet kernels = KernelSet::Baseline) noexcept;

// The same through the scalar ladder; results are bit-identical to filter_chunk.
void filter_chunk_scalar(OtaLadderLanes& lanes, std::span<const FilterVoiceBlock> voices,
                         std::size_t n, FilterMode mode, FilterSlope slope, float* bus_left,
                         float* bus_right) noexcept;

}  // namespace ostrel::engine
