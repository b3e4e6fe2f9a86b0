#pragma once
// Timings of the synth core and its adapter. Its buffers are sized from the limits in
// engine_limits.h when the engine is built.

#include <cstddef>

#include "ostrel/engine/engine_limits.h"

namespace ostrel::engine {

struct EngineConfig {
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

static_assert(EngineConfig::mono_scratch % kMaxBlock == 0);

}  // namespace ostrel::engine
