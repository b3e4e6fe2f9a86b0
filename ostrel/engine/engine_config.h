#pragma once
// Fixed limits and timings of the synth core and its adapter. Every buffer of the core is sized
// from these values when the engine is built.

#include <cstddef>

#include "ostrel/engine/filter_config.h"
#include "ostrel/engine/poly_alloc.h"
#include "ostrel/engine/voice/voice_config.h"

namespace ostrel::engine {

struct EngineConfig {
    // Host samples per engine block: the control rate of envelopes, LFOs, matrix and cooking.
    static constexpr std::size_t max_block = kOutputMaxHostBlock;  // 32
    static constexpr int voices = kVoices;                         // 20
    static constexpr int max_factor = kMaxOversampling;            // oversampling 1, 2 or 4
    // Stack-rate samples per engine block at the highest factor.
    static constexpr std::size_t max_stack_block = max_block * static_cast<std::size_t>(max_factor);
    // Host samples between two pitch-smoothing updates in the sample loop.
    static constexpr std::size_t pitch_update_interval = 16;
    // Raised-cosine blend between the unfiltered and the filtered sum when the filter is
    // switched, in seconds (truncated to host samples).
    static constexpr double filter_transition_s = 0.008;
    // Fade to silence before a patch change is carried out, in seconds.
    static constexpr double patch_fade_s = 0.006;
    // Mono output: the adapter renders the right channel into a scratch buffer in runs of this
    // many samples.
    static constexpr std::size_t mono_scratch = 4096;
};

static_assert(EngineConfig::max_stack_block == kFilterMaxStackBlock);
static_assert(EngineConfig::mono_scratch % EngineConfig::max_block == 0);

}  // namespace ostrel::engine
