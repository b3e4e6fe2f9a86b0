/*
 * Turns one voice's block inputs into source lane vectors. fill_matrix_sources writes every source
 * at once. update_matrix_sources writes only the masked sources and reports whether any written
 * lane changed bitwise. Both compute each source the same way, so lanes written by either path
 * agree for the same inputs.
 */
#include "ostrel/engine/matrix/matrix_sources.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "tolvane-dsp/simd4.h"

namespace ostrel::engine {

void fill_matrix_sources(const MatrixSourceInputs& in, MatrixSources& out) noexcept {
    using S = MatrixSourceIndex;
    // Pitch EG is divided by its depth so the source reads as a unit value; a depth within 1e-6 of
    // zero gives 0 rather than a division by it. For example, 6 semitones at depth 12 gives 0.5.
    const float peg = std::fabs(in.peg_depth) > 1e-6f ? in.pitch_eg_semitones / in.peg_depth : 0.0f;
    // Clamping to at least 1 keeps lane 0 sounding even when density is 0 or negative.
    const int density = std::clamp(in.density, 1, kLanes);
    const float spread = in.stack_spread * (1.0f + in.spread_mod);
    out.set_all(S::lfo1, in.lfo1);
    out.lane[S::lfo2] = in.lfo2;
    out.set_all(S::pitch_eg, peg);
    out.set_all(S::mod_env, in.mod_env);
    out.set_all(S::mod_wheel, in.mod_wheel);
    out.set_all(S::aftertouch, in.aftertouch);
    out.set_all(S::velocity, static_cast<float>(std::clamp(in.velocity, 0, 127)) / 127.0f);
    out.set_all(S::key, static_cast<float>(std::clamp(in.note, 0, 127)) / 127.0f);
    for (int j = 0; j < kLanes; ++j) {
        // The divisor is always 7, not density - 1, so lane 3 reads 3/7 at any density; lanes at
        // or past density read 0.
        out.lane[S::voice_idx][j] = j < density ? static_cast<float>(j) / 7.0f : 0.0f;
        out.lane[S::voice_spread][j] = in.lane_offset[j] * spread;
    }
    out.lane[S::voice_rand] = in.lane_random;
}

namespace {

// Stores v into dst; true when a lane changed bitwise.
bool store_lanes(LaneValues& dst, const LaneValues& v) noexcept {
    // The comparison is on bit patterns, so NaN kept in the same bits counts as unchanged, while
    // -0 against +0 counts as changed.
    I4 changed{};
    for (int g = 0; g < kLanes; g += 4) {
        const F4 a = simd4::load(v.data() + g);
        changed |= std::bit_cast<I4>(a) != std::bit_cast<I4>(simd4::load(dst.data() + g));
        // The store happens whether or not the values changed, so dst always ends equal to v.
        simd4::store(dst.data() + g, a);
    }
    return (changed[0] | changed[1] | changed[2] | changed[3]) != 0;
}

bool store_all(LaneValues& dst, float x) noexcept {
    LaneValues v;
    v.fill(x);
    return store_lanes(dst, v);
}

}  // namespace

bool update_matrix_sources(const MatrixSourceInputs& in, MatrixSources& out,
                           std::uint32_t mask) noexcept {
    using S = MatrixSourceIndex;
    // Bit s of the mask selects source index s; bits above the last source index are never read.
    auto used = [mask](int s) { return ((mask >> s) & 1u) != 0; };
    // Each |= evaluates its store, so every selected source is still written after an earlier one
    // has reported a change.
    bool changed = false;
    if (used(S::lfo1)) changed |= store_all(out.lane[S::lfo1], in.lfo1);
    if (used(S::lfo2)) changed |= store_lanes(out.lane[S::lfo2], in.lfo2);
    if (used(S::pitch_eg)) {
        const float peg =
            std::fabs(in.peg_depth) > 1e-6f ? in.pitch_eg_semitones / in.peg_depth : 0.0f;
        changed |= store_all(out.lane[S::pitch_eg], peg);
    }
    if (used(S::mod_env)) changed |= store_all(out.lane[S::mod_env], in.mod_env);
    if (used(S::mod_wheel)) changed |= store_all(out.lane[S::mod_wheel], in.mod_wheel);
    if (used(S::aftertouch)) changed |= store_all(out.lane[S::aftertouch], in.aftertouch);
    if (used(S::velocity))
        changed |= store_all(out.lane[S::velocity],
                             static_cast<float>(std::clamp(in.velocity, 0, 127)) / 127.0f);
    if (used(S::key))
        changed |=
            store_all(out.lane[S::key], static_cast<float>(std::clamp(in.note, 0, 127)) / 127.0f);
    if (used(S::voice_idx)) {
        const int density = std::clamp(in.density, 1, kLanes);
        LaneValues v;
        for (int j = 0; j < kLanes; ++j) v[j] = j < density ? static_cast<float>(j) / 7.0f : 0.0f;
        changed |= store_lanes(out.lane[S::voice_idx], v);
    }
    if (used(S::voice_spread)) {
        const float spread = in.stack_spread * (1.0f + in.spread_mod);
        LaneValues v;
        for (int j = 0; j < kLanes; ++j) v[j] = in.lane_offset[j] * spread;
        changed |= store_lanes(out.lane[S::voice_spread], v);
    }
    if (used(S::voice_rand)) changed |= store_lanes(out.lane[S::voice_rand], in.lane_random);
    return changed;
}

}  // namespace ostrel::engine
