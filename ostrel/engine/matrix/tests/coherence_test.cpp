/*
 * Checks the verdict that coherence gives for a source and destination pair, by list value,
 * against a table. Unset or out-of-list pairs and the default set-ups are fine, and an LFO on its
 * own rate is self_rate. Voice Idx on the shared mixes and the voice filter is voice_idx_shared,
 * and a source that is finer than its destination is collapsed.
 */
#include "ostrel/engine/matrix/coherence.h"

#include <gtest/gtest.h>

#include "ostrel/engine/matrix/matrix_tables.h"
#include "ostrel/engine/matrix/tests/matrix_test_support.h"

namespace ostrel::engine {
namespace {

using namespace test;

TEST(Coherence, Verdicts) {
    struct Case {
        int source;
        int dest;
        std::uint8_t want;
    };
    const Case cases[] = {
        // Unset slots.
        {0, dst::op1_pitch, Coherence::fine},
        {src::lfo1, 0, Coherence::fine},
        {0, 0, Coherence::fine},
        // The default slot set-ups are all plausible.
        {src::lfo2, dst::global_pitch, Coherence::fine},
        {src::voice_rand, dst::lfo2_phase, Coherence::fine},
        {src::velocity, dst::op2_level, Coherence::fine},
        {src::mod_wheel, dst::lfo1_rate, Coherence::fine},
        {src::voice_spread, dst::op1_pan, Coherence::fine},
        // An LFO on its own rate.
        {src::lfo1, dst::lfo1_rate, Coherence::self_rate},
        {src::lfo2, dst::lfo2_rate, Coherence::self_rate},
        {src::lfo1, dst::lfo2_rate, Coherence::fine},
        {src::lfo2, dst::lfo1_rate, Coherence::collapsed},
        // Voice Idx on shared mixes and the voice filter.
        {src::voice_idx, dst::delay_mix, Coherence::voice_idx_shared},
        {src::voice_idx, dst::reverb_mix, Coherence::voice_idx_shared},
        {src::voice_idx, dst::cutoff, Coherence::voice_idx_shared},
        {src::voice_idx, dst::resonance, Coherence::voice_idx_shared},
        {src::voice_idx, dst::filter_drive, Coherence::voice_idx_shared},
        {src::voice_idx, dst::stack_detune, Coherence::collapsed},
        {src::voice_idx, dst::op1_pitch, Coherence::fine},
        // Finer sources on coarser destinations.
        {src::velocity, dst::delay_mix, Coherence::collapsed},
        {src::key, dst::lfo1_rate, Coherence::collapsed},
        {src::voice_rand, dst::mod_env_rate, Coherence::collapsed},
        {src::voice_spread, dst::stack_spread, Coherence::collapsed},
        {src::lfo2, dst::cutoff, Coherence::collapsed},
        // Same or coarser sources.
        {src::velocity, dst::cutoff, Coherence::fine},
        {src::pitch_eg, dst::mod_env_rate, Coherence::fine},
        {src::aftertouch, dst::reverb_mix, Coherence::fine},
        {src::mod_wheel, dst::resonance, Coherence::fine},
        {src::key, dst::op1_eg_rate, Coherence::fine},
        {src::mod_env, dst::global_eg_rate, Coherence::fine},
        // Values outside the lists count as unset.
        {12, dst::op1_pitch, Coherence::fine},
        {src::voice_idx, 52, Coherence::fine},
        {-1, dst::cutoff, Coherence::fine},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(coherence(c.source, c.dest), c.want)
            << kMatrixSourceLabels[c.source >= 0 && c.source <= 11 ? c.source : 0] << " -> "
            << (c.dest >= 0 && c.dest <= 51 ? kMatrixDestLabels[c.dest] : "?");
    }
}

}  // namespace
}  // namespace ostrel::engine
