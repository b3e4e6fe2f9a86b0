/*
 * Checks how fill_matrix_sources turns one MatrixSourceInputs into per-lane source rows, and how
 * update_matrix_sources rewrites only the sources named in a bit mask and reports whether anything
 * changed. sample_inputs gives every test the same base values, which single cases then override.
 * Outputs are indexed by MatrixSourceIndex. The cases pin down the normalising rules: pitch EG
 * divided by its depth, velocity and key over 127 with clamping, and voice index over 7 up to the
 * density.
 */
#include "ostrel/engine/matrix/matrix_sources.h"

#include <gtest/gtest.h>

namespace ostrel::engine {
namespace {

using S = MatrixSourceIndex;

// lane_offset runs -1, -0.5, 0, 0.5, 1 over the five lanes below density 5 and is 0 beyond, so
// lanes past the density carry no offset.
MatrixSourceInputs sample_inputs() {
    MatrixSourceInputs in;
    in.lfo1 = -0.25f;
    in.mod_env = 0.75f;
    in.mod_wheel = 0.5f;
    in.aftertouch = 0.125f;
    in.velocity = 127;
    in.note = 64;
    in.pitch_eg_semitones = 6.0f;
    in.peg_depth = 12.0f;
    in.density = 5;
    in.stack_spread = 0.5f;
    in.spread_mod = 1.0f;
    for (int j = 0; j < 8; ++j) {
        in.lfo2[j] = 0.1f * j - 0.4f;
        in.lane_random[j] = 0.05f * j;
        in.lane_offset[j] = j < 5 ? -1.0f + 0.5f * j : 0.0f;
    }
    return in;
}

TEST(MatrixSources, EachSourceLane) {
    const MatrixSourceInputs in = sample_inputs();
    MatrixSources out;
    // Prefilling with 9 makes any lane that the fill leaves unwritten fail the checks below.
    for (auto& l : out.lane) l.fill(9.0f);
    fill_matrix_sources(in, out);
    for (int j = 0; j < 8; ++j) {
        EXPECT_EQ(out.lane[S::lfo1][j], -0.25f);
        EXPECT_EQ(out.lane[S::lfo2][j], in.lfo2[j]);
        // Pitch EG is semitones over depth: 6 / 12 = 0.5.
        EXPECT_FLOAT_EQ(out.lane[S::pitch_eg][j], 0.5f);
        EXPECT_EQ(out.lane[S::mod_env][j], 0.75f);
        EXPECT_EQ(out.lane[S::mod_wheel][j], 0.5f);
        EXPECT_EQ(out.lane[S::aftertouch][j], 0.125f);
        EXPECT_FLOAT_EQ(out.lane[S::velocity][j], 1.0f);
        EXPECT_FLOAT_EQ(out.lane[S::key][j], 64.0f / 127.0f);
        // Voice index divides by 7 whatever the density, so lane 4 gets 4/7, while lanes at or
        // past density 5 read 0.
        EXPECT_FLOAT_EQ(out.lane[S::voice_idx][j], j < 5 ? j / 7.0f : 0.0f) << j;
        // Lane 0 has offset -1, so it expects -1 * 0.5 * 2 = -1.
        EXPECT_FLOAT_EQ(out.lane[S::voice_spread][j], in.lane_offset[j] * 0.5f * 2.0f) << j;
        EXPECT_EQ(out.lane[S::voice_rand][j], in.lane_random[j]);
    }
}

TEST(MatrixSources, GuardsAndClamps) {
    struct Case {
        const char* name;
        float peg_depth;
        int velocity, note, density;
        float want_peg, want_vel, want_key, want_idx7;  // want_idx7: Voice Idx of lane 7
    };
    // Depths 0 and 1e-7 both give a pitch EG of 0 instead of a huge quotient, while -12 gives 6 /
    // -12 = -0.5. Velocity and note clamp into 0..127 before dividing (300 gives 1, -5 gives 0).
    // Lane 7's voice index is 7/7 = 1 once density reaches 8 or more, and 0 below that.
    const Case cases[] = {
        {"zero depth", 0.0f, 0, 0, 8, 0.0f, 0.0f, 0.0f, 1.0f},
        {"tiny depth", 1e-7f, 64, 127, 8, 0.0f, 64 / 127.0f, 1.0f, 1.0f},
        {"negative depth", -12.0f, 127, 60, 1, -0.5f, 1.0f, 60 / 127.0f, 0.0f},
        {"out of range", 12.0f, 300, -5, 20, 0.5f, 1.0f, 0.0f, 1.0f},
        {"density 0", 12.0f, -1, 200, 0, 0.5f, 0.0f, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        MatrixSourceInputs in = sample_inputs();
        in.peg_depth = c.peg_depth;
        in.velocity = c.velocity;
        in.note = c.note;
        in.density = c.density;
        MatrixSources out;
        fill_matrix_sources(in, out);
        EXPECT_FLOAT_EQ(out.lane[S::pitch_eg][0], c.want_peg) << c.name;
        EXPECT_FLOAT_EQ(out.lane[S::velocity][0], c.want_vel) << c.name;
        EXPECT_FLOAT_EQ(out.lane[S::key][0], c.want_key) << c.name;
        EXPECT_FLOAT_EQ(out.lane[S::voice_idx][7], c.want_idx7) << c.name;
        // Lane 0 reads 0 for every density, including 0 and 1.
        EXPECT_EQ(out.lane[S::voice_idx][0], 0.0f) << c.name;
    }
}

TEST(MatrixSources, UpdateWritesOnlyTheMaskedSourcesAndReportsChanges) {
    MatrixSourceInputs in = sample_inputs();
    MatrixSources full;
    fill_matrix_sources(in, full);

    // Mask bits sit at MatrixSourceIndex positions, not at source list values.
    const std::uint32_t mask = (1u << S::mod_wheel) | (1u << S::voice_spread) | (1u << S::lfo2);
    MatrixSources kept;
    for (auto& l : kept.lane) l.fill(9.0f);
    // The first update overwrites the 9s, so it reports true, and the unmasked sources must still
    // hold 9 afterwards.
    EXPECT_TRUE(update_matrix_sources(in, kept, mask));
    for (int s = 0; s < MatrixConfig::sources; ++s)
        for (int j = 0; j < 8; ++j) {
            const float want =
                ((mask >> s) & 1u) != 0 ? full.lane[static_cast<std::size_t>(s)][j] : 9.0f;
            EXPECT_EQ(kept.lane[static_cast<std::size_t>(s)][j], want)
                << "source " << s << " lane " << j;
        }
    // Same inputs: nothing changes; a change outside the mask is not seen; inside it is.
    EXPECT_FALSE(update_matrix_sources(in, kept, mask));
    in.velocity = 3;
    EXPECT_FALSE(update_matrix_sources(in, kept, mask));
    // Only lane 7 of LFO 2 changes, and one lane is enough to report true and write the new value.
    in.lfo2[7] = 0.9f;
    EXPECT_TRUE(update_matrix_sources(in, kept, mask));
    EXPECT_EQ(kept.lane[S::lfo2][7], 0.9f);
    // spread_mod feeds Voice Spread, which is masked, so this counts as a change. The repeat call
    // then has nothing new to report.
    in.spread_mod = 0.5f;
    EXPECT_TRUE(update_matrix_sources(in, kept, mask));
    EXPECT_FALSE(update_matrix_sources(in, kept, mask));
}

}  // namespace
}  // namespace ostrel::engine
