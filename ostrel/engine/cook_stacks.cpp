#include "ostrel/engine/cook_stacks.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "ostrel/engine/filter_config.h"
#include "ostrel/engine/matrix/matrix_sources.h"
#include "ostrel/engine/util/saturate.h"
#include "ostrel/engine/voice/algorithms.h"
#include "ostrel/engine/voice/cook_op.h"
#include "ostrel/engine/voice/operator_math.h"

namespace ostrel::engine {
namespace {

using Row = MatrixDestRow;

// Ceiling of an operator's amplitude under level modulation: 2^0.875, the amplitude of level 99
// at full velocity with Vel Sens 7.
constexpr float kMaxAmplitude = 1.8340080864093424f;
// Operator phase smoothing time constant, seconds.
constexpr float kPhaseSmoothingTime = 0.02f;
// Ramp increments smaller than this are not worth a ramp: the value jumps to its target.
constexpr float kMinIncrement = 1e-9f;

// A row value with NaN (a NaN depth spoils its row) read as 0. Infinity passes unchanged, for
// the clamps that follow to bound (unlike tolvane::dsp::finite_or_zero, which zeroes it).
float nan_to_zero(float x) noexcept {
    return std::isnan(x) ? 0.0f : x;
}

// Fractional part in 0..1 (below 1 also after rounding to float); NaN stays NaN.
double wrap_unit(double x) noexcept {
    return x - std::floor(x);
}

float wrap_unit_f(double x) noexcept {
    const float f = static_cast<float>(wrap_unit(x));
    return f >= 1.0f ? 0.0f : f;
}

// Envelope-rate factor 2^clamp(x, -4, 4) for the summed rate rows, in octaves.
float rate_factor(float x) noexcept {
    return std::exp2(std::clamp(nan_to_zero(x), -4.0f, 4.0f));
}

// Envelope-rate modulation at note start: every operator lane envelope, every pitch envelope
// and the mod envelope get their rates scaled by the rows sampled in this first block.
void apply_eg_rate_modulation(Stack& s, const MatrixRows& m) noexcept {
    const LaneValues& global = m.row[Row::global_eg_rate];
    for (int i = 0; i < kOperators; ++i) {
        const LaneValues& op = m.row[static_cast<std::size_t>(Row::op_eg_rate(i))];
        for (int j = 0; j < kLanes; ++j) s.eg[i][j].scale_rates(rate_factor(global[j] + op[j]));
    }
    const LaneValues& peg = m.row[Row::pitch_eg_rate];
    for (int j = 0; j < kLanes; ++j) s.pitch_eg[j].scale_rates(rate_factor(global[j] + peg[j]));
    s.mod_env.scale_rates(rate_factor(global[0] + m.row[Row::mod_env_rate][0]));
}

// Moves each operator's smoothed phase q toward its parameter (already wrapped into 0..1) the
// short way round the cycle; a new note jumps. Returns whether any q changed.
bool smooth_phases(const float (&param)[kOperators], bool new_note, float s,
                   PhaseCache& cache) noexcept {
    bool changed = false;
    for (int i = 0; i < kOperators; ++i) {
        float& q = cache.smoothed[i];
        const float before = q;
        if (new_note) {
            q = param[i];
        } else if (param[i] != q) {
            const float w =
                static_cast<float>(wrap_unit(static_cast<double>(param[i]) - q + 0.5) - 0.5);
            if (std::fabs(w) >= 1e-5f)
                q = wrap_unit_f(static_cast<double>(q) + static_cast<double>(w) * s);
        }
        changed |= std::bit_cast<std::uint32_t>(q) != std::bit_cast<std::uint32_t>(before);
    }
    return changed;
}

// Operator phase offsets (targets) from the smoothed phases and the Op N Phase rows.
void phase_targets(const RouteList& routes, const MatrixRows& m, const PhaseCache& cache,
                   std::uint32_t (&target)[kOperators][kLanes]) noexcept {
    for (int i = 0; i < kOperators; ++i) {
        const float q = cache.smoothed[i];
        const int row_index = Row::op_phase(i);
        if (!routes.routes_to(row_index)) {
            // q lies in 0..1 already: one offset for every lane.
            const std::uint32_t t = saturate_u32(static_cast<double>(q) * 4294967296.0);
            for (int j = 0; j < kLanes; ++j) target[i][j] = t;
            continue;
        }
        const LaneValues& row = m.row[static_cast<std::size_t>(row_index)];
        for (int j = 0; j < kLanes; ++j)
            target[i][j] = saturate_u32(wrap_unit(static_cast<double>(q) + row[j]) * 4294967296.0);
    }
}

// The four eg levels of lane group o of operator i.
F4 eg_levels(const Stack& st, int i, int o) noexcept {
    return F4{st.eg[i][o].level, st.eg[i][o + 1].level, st.eg[i][o + 2].level,
              st.eg[i][o + 3].level};
}

// Lanes where the increment d is neither NaN nor below the ramp threshold in magnitude (the
// others jump to their targets).
I4 worth_ramping(F4 d) noexcept {
    const F4 magnitude = reinterpret_cast<F4>(reinterpret_cast<I4>(d) & 0x7fffffff);
    return magnitude >= kMinIncrement;
}

// Lanes where adding d changes the value. Where it does not, no step of the block would change
// it either (value and increment stay the same), so such a ramp is armed with increment 0 and
// the value kept: the sound is the same, and the voice's ramp flags stay off. (The next block
// computes its increment afresh: over fewer stack samples it may move the value.)
I4 moves(F4 value, F4 d) noexcept {
    return value + d != value;
}

// Half-way per block toward the new value on a continuing note, a jump on a new note.
float smooth_half(float previous, float value, bool new_note) noexcept {
    const float v = nan_to_zero(value);
    return new_note ? v : previous + (v - previous) * 0.5f;
}

// op_pitch and global_pitch from the bank's output stage (Op 1..6 Pitch, Global Pitch rows).
void copy_bank_pitch(const BankRows& out, Stack& st) noexcept {
    for (int i = 0; i < kOperators; ++i)
        std::memcpy(st.op_pitch[i], out.row[static_cast<std::size_t>(i)].data(),
                    sizeof st.op_pitch[i]);
    std::memcpy(st.global_pitch, out.row[CascadeBank::global_pitch_row].data(),
                sizeof st.global_pitch);
}

// Bit patterns of four floats, for exact comparisons (NaN equals itself, -0 differs from +0).
I4 float_bits(F4 v) noexcept {
    return reinterpret_cast<I4>(v);
}

// The pitch-envelope values of lane group o.
F4 pitch_eg_values(const Stack& st, int o) noexcept {
    return F4{st.pitch_eg[o].value, st.pitch_eg[o + 1].value, st.pitch_eg[o + 2].value,
              st.pitch_eg[o + 3].value};
}

// apply_pitch_mult, unless every value it reads and writes in the voice's lane groups is what it
// was after the last call made here: then it would write the same increments and gains again.
void update_increments(Stack& st, PitchCache& cache) noexcept {
    const int groups = std::clamp(static_cast<int>(st.lane_groups), 1, 2);
    const std::uint8_t carriers = algorithm_record(st.algorithm).carrier_mask;
    I4 changed{};
    for (int o = 0; o < groups * kLaneGroup; o += kLaneGroup) {
        changed |= float_bits(pitch_eg_values(st, o)) != float_bits(simd4::load(&cache.eg[o]));
        changed |= float_bits(simd4::load(&st.global_pitch[o])) !=
                   float_bits(simd4::load(&cache.global[o]));
        changed |= float_bits(simd4::load(&st.lane_detune[o])) !=
                   float_bits(simd4::load(&cache.detune[o]));
        for (int i = 0; i < kOperators; ++i) {
            changed |= float_bits(simd4::load(&st.op_pitch[i][o])) !=
                       float_bits(simd4::load(&cache.op[i][o]));
            changed |= float_bits(simd4::load(&st.nyquist_gain[i][o])) !=
                       float_bits(simd4::load(&cache.gain[i][o]));
            changed |= reinterpret_cast<I4>(simd4::load(&st.base_inc[i][o]) !=
                                            simd4::load(&cache.base[i][o]));
            changed |=
                reinterpret_cast<I4>(simd4::load(&st.inc[i][o]) != simd4::load(&cache.inc[i][o]));
        }
    }
    const bool same =
        cache.valid && (changed[0] | changed[1] | changed[2] | changed[3]) == 0 &&
        std::bit_cast<std::uint32_t>(st.bend_offset) == std::bit_cast<std::uint32_t>(cache.bend) &&
        std::bit_cast<std::uint32_t>(st.glide_offset) ==
            std::bit_cast<std::uint32_t>(cache.glide) &&
        carriers == cache.carriers && st.density == cache.density;
    if (same) return;
    apply_pitch_mult(st);
    for (int o = 0; o < groups * kLaneGroup; o += kLaneGroup) {
        simd4::store(&cache.eg[o], pitch_eg_values(st, o));
        simd4::store(&cache.global[o], simd4::load(&st.global_pitch[o]));
        simd4::store(&cache.detune[o], simd4::load(&st.lane_detune[o]));
        for (int i = 0; i < kOperators; ++i) {
            simd4::store(&cache.op[i][o], simd4::load(&st.op_pitch[i][o]));
            simd4::store(&cache.gain[i][o], simd4::load(&st.nyquist_gain[i][o]));
            simd4::store(&cache.base[i][o], simd4::load(&st.base_inc[i][o]));
            simd4::store(&cache.inc[i][o], simd4::load(&st.inc[i][o]));
        }
    }
    cache.bend = st.bend_offset;
    cache.glide = st.glide_offset;
    cache.carriers = carriers;
    cache.density = st.density;
    cache.valid = true;
}

// Values every voice of a block shares, computed once per block.
struct BlockConstants {
    int n_s = 1;           // stack samples of the block
    float dt = 0.0f;       // block duration, seconds
    float phase_k = 0.0f;  // operator phase smoothing factor of the block
    float feedback =
        0.0f;  // feedback gain of the parameter alone (used while Feedback is unrouted)
    std::uint32_t source_mask = 0;       // matrix sources the block's routes read
    float phase_param[kOperators] = {};  // operator phase parameters wrapped into 0..1 (NaN as 0)
    std::uint32_t lfo2_inc = 0;          // LFO 2 phase increment of a voice without rate modulation
};

// Matrix rows of the block: evaluated again only when the cache's rule says they moved.
// Returns whether they stand from the previous block.
bool cook_rows(const MatrixSourceInputs& si, RowCache& cache, MatrixRows& m, const CookInputs& in,
               const RoutedFlags& flags, std::uint32_t source_mask) noexcept {
    const bool sources_moved = update_matrix_sources(si, cache.sources, source_mask);
    const bool rows_stand =
        cache.valid && !sources_moved && cache.routes.same_routes(in.routes) &&
        (!flags.stack_pitch || cache.pitch_sets.members == in.pitch_sets.members);
    if (!rows_stand) {
        evaluate_routes(in.routes, cache.sources, m);
        if (flags.stack_pitch) apply_stack_pitch(in.pitch_sets, in.routes, m);
        cache.routes = in.routes;
        cache.pitch_sets = in.pitch_sets;
        cache.valid = true;
    }
    return rows_stand;
}

// Levels: keep the amplitude eg_level + level_ramp continuous across the block boundary, and aim
// level_ramp at the level-row-scaled envelope, capped at 2^0.875; ramp over the n_s stack samples
// of the block (an increment below 1e-9 jumps to the target). Whole sounding groups in vectors,
// the sounding lanes of a partial group one by one (the same arithmetic); silent lanes keep their
// values and the zero increments of note start. Returns whether any level ramps.
bool cook_levels(Stack& st, LevelCache& cache, RampRecord& r, const MatrixRows& m, int density,
                 F4 n4, bool new_note) noexcept {
    if (new_note) std::memset(r.level, 0, sizeof r.level);
    I4 level_moving{};
    bool lane_moving = false;
    for (int i = 0; i < kOperators; ++i) {
        const LaneValues& row = m.row[static_cast<std::size_t>(Row::op_level(i))];
        int j = 0;
        for (; j + kLaneGroup <= density; j += kLaneGroup) {
            const F4 e1 = eg_levels(st, i, j);
            const F4 ramp =
                simd4::load(&st.level_ramp[i][j]) + (simd4::load(&cache.prev_eg_level[i][j]) - e1);
            F4 rv = simd4::load(&row[j]);
            rv = rv == rv ? rv : F4{};  // a NaN row acts as 0
            F4 amp = (1.0f + rv) * e1;
            amp = amp < 0.0f ? F4{} : amp;
            amp = kMaxAmplitude < amp ? simd4::splat(kMaxAmplitude) : amp;
            const F4 target = amp - e1;
            const F4 d = (target - ramp) / n4;
            const I4 worth = worth_ramping(d);
            const I4 moving = worth & moves(ramp, d);
            simd4::store(&st.level_ramp[i][j], worth ? ramp : target);
            simd4::store(&cache.prev_eg_level[i][j], e1);
            simd4::store(&st.eg_level[i][j], e1);
            simd4::store(&r.level[i][j], moving ? d : F4{});
            level_moving |= moving;
        }
        for (; j < density; ++j) {
            const float e1 = st.eg[i][j].level;
            const float ramp = st.level_ramp[i][j] + (cache.prev_eg_level[i][j] - e1);
            const float rv = nan_to_zero(row[j]);
            float amp = (1.0f + rv) * e1;
            amp = amp < 0.0f ? 0.0f : amp;
            amp = kMaxAmplitude < amp ? kMaxAmplitude : amp;
            const float target = amp - e1;
            const float d = (target - ramp) / n4[0];
            const bool worth = std::fabs(d) >= kMinIncrement;
            const bool moving = worth && ramp + d != ramp;
            st.level_ramp[i][j] = worth ? ramp : target;
            cache.prev_eg_level[i][j] = e1;
            st.eg_level[i][j] = e1;
            r.level[i][j] = moving ? d : 0.0f;
            lane_moving |= moving;
        }
    }
    return lane_moving ||
           (level_moving[0] | level_moving[1] | level_moving[2] | level_moving[3]) != 0;
}

// Pan targets from the operator pan parameters (latched at note start) and the Op N Pan rows,
// recomputed when a row value or the algorithm has changed or the note is new (a NaN row never
// compares equal, so it is always recomputed). Silent lanes have zero targets and hold zero gains
// from note start, so they never ramp.
void pan_targets(Stack& st, PanCache& cache, const MatrixRows& m, bool new_note,
                 bool rows_stand) noexcept {
    bool pans_moved = new_note || cache.algorithm != st.algorithm;
    if (new_note || !rows_stand) {
        // Standing rows on a continuing note leave lane_pan as the previous block wrote it.
        I4 moved{};
        for (int i = 0; i < kOperators; ++i)
            for (int j = 0; j < kLanes; j += kLaneGroup) {
                const F4 v = simd4::load(&m.row[static_cast<std::size_t>(Row::op_pan(i))][j]);
                moved |= v != simd4::load(&st.lane_pan[i][j]);
                simd4::store(&st.lane_pan[i][j], v);
            }
        pans_moved |= (moved[0] | moved[1] | moved[2] | moved[3]) != 0;
    }
    if (pans_moved) {
        st.pan_targets(cache.left_target, cache.right_target);
        cache.algorithm = st.algorithm;
    }
    cache.settled = cache.settled && !pans_moved;
}

// Smooths the operator phases toward their parameters. The phase targets stand unless the note
// is new, a smoothed phase moved, a routed Op N Phase row was evaluated again, or the Op N Phase
// rows were routed or unrouted; when they move, the offsets are no longer settled.
void track_phase_targets(PhaseCache& cache, const BlockConstants& bc, const RouteList& routes,
                         bool new_note, bool rows_stand) noexcept {
    const bool phases_moved = smooth_phases(bc.phase_param, new_note, bc.phase_k, cache);
    constexpr std::uint64_t phase_rows = std::uint64_t{0x3f} << Row::op_phase(0);
    const bool routed = (routes.row_mask & phase_rows) != 0;
    const bool targets_stand =
        !new_note && !phases_moved && (rows_stand || !routed) && cache.targets_routed == routed;
    cache.targets_routed = routed;
    cache.settled = cache.settled && targets_stand;
}

// Pans and phase offsets at note start: written directly onto their targets, no ramps.
void start_pans_and_phases(Stack& st, VoiceCookState& cs, const CookInputs& in,
                           int groups) noexcept {
    RampRecord& r = cs.ramp;
    std::uint32_t phase_target[kOperators][kLanes];
    phase_targets(in.routes, cs.rows, cs.phases, phase_target);
    for (int i = 0; i < kOperators; ++i)
        for (int o = 0; o < groups * kLaneGroup; o += kLaneGroup) {
            simd4::store(&st.pan_left[i][o], simd4::load(&cs.pans.left_target[i][o]));
            simd4::store(&st.pan_right[i][o], simd4::load(&cs.pans.right_target[i][o]));
            simd4::store(&r.pan_left[i][o], F4{});
            simd4::store(&r.pan_right[i][o], F4{});
            std::memcpy(&st.phase_offset[i][o], &phase_target[i][o], sizeof(U4));
            std::memset(&r.phase[i][o], 0, sizeof(U4));
        }
    cs.pans.settled = true;
    cs.phases.settled = true;
}

// Pan ramps toward the targets; settled pans (last increments all zero, values on target) are
// left alone. Returns whether any pan ramps.
bool cook_pans(Stack& st, PanCache& cache, RampRecord& r, int groups, F4 n4) noexcept {
    if (cache.settled) return false;
    I4 pan_moving{}, pan_off_target{};
    auto ramp_group = [&](float* current, const float* target, float* inc) noexcept {
        const F4 c = simd4::load(current);
        const F4 t = simd4::load(target);
        const F4 d = (t - c) / n4;
        const I4 worth = worth_ramping(d);
        const I4 moving = worth & moves(c, d);
        simd4::store(current, worth ? c : t);
        simd4::store(inc, moving ? d : F4{});
        pan_moving |= moving;
        pan_off_target |= worth;
    };
    for (int i = 0; i < kOperators; ++i)
        for (int o = 0; o < groups * kLaneGroup; o += kLaneGroup) {
            ramp_group(&st.pan_left[i][o], &cache.left_target[i][o], &r.pan_left[i][o]);
            ramp_group(&st.pan_right[i][o], &cache.right_target[i][o], &r.pan_right[i][o]);
        }
    // A value its increment cannot move stays off target; a block with fewer stack samples (a
    // larger increment) may move it, so it is not settled.
    cache.settled =
        (pan_off_target[0] | pan_off_target[1] | pan_off_target[2] | pan_off_target[3]) == 0;
    return (pan_moving[0] | pan_moving[1] | pan_moving[2] | pan_moving[3]) != 0;
}

// Phase offsets: the wrapped difference over n_s in signed 32-bit division; a step of 0 jumps to
// the target. Settled offsets with standing targets stay.
void cook_phases(Stack& st, PhaseCache& cache, RampRecord& r, const MatrixRows& m,
                 const CookInputs& in, int density, int n_s) noexcept {
    if (cache.settled) return;
    std::uint32_t phase_target[kOperators][kLanes];
    phase_targets(in.routes, m, cache, phase_target);
    bool phase_active = false;
    for (int i = 0; i < kOperators; ++i)
        for (int j = 0; j < density; ++j) {
            const std::int32_t diff =
                static_cast<std::int32_t>(phase_target[i][j] - st.phase_offset[i][j]);
            const std::int32_t step = diff == 0 ? 0 : diff / n_s;
            if (step == 0) st.phase_offset[i][j] = phase_target[i][j];
            r.phase[i][j] = step;
            phase_active |= step != 0;
        }
    cache.settled = !phase_active;
}

void cook_voice(Stack& st, VoiceCookState& cs, bool new_note, const CookInputs& in,
                const RoutedFlags& flags, const BlockConstants& bc) noexcept {
    const int n_s = bc.n_s;
    const float dt = bc.dt;
    const EngineParams& p = in.params;
    MatrixRows& m = cs.rows;

    // LFO 2: the sounding lanes advance by dt (the others are never heard during this note);
    // their values (shape x fade-in gain) are needed only when a route reads LFO 2.
    float lfo2[kLanes] = {};
    const std::uint32_t lfo2_inc =
        st.lfo2.rate_multiplier == 1.0f
            ? bc.lfo2_inc
            : lfo_phase_increment(dt, lfo_rate(p.lfo2, in.tempo_bpm, st.lfo2.rate_multiplier));
    const bool lfo2_read = ((bc.source_mask >> MatrixSourceIndex::lfo2) & 1u) != 0;
    st.lfo2.advance(p.lfo2, dt, lfo2_inc, st.density, lfo2_read ? lfo2 : nullptr);

    // Matrix sources and routes.
    MatrixSourceInputs si;
    si.lfo1 = in.lfo1;
    std::copy(std::begin(lfo2), std::end(lfo2), si.lfo2.begin());
    si.pitch_eg_semitones = st.pitch_eg[0].value;
    si.peg_depth = p.pitch_eg_depth;
    si.mod_env = st.mod_env.value;
    si.mod_wheel = in.mod_wheel;
    si.aftertouch = in.aftertouch;
    si.velocity = st.velocity;
    si.note = st.note;
    si.density = st.density;
    std::copy(std::begin(st.lane_offset), std::end(st.lane_offset), si.lane_offset.begin());
    si.stack_spread = st.stack_spread;
    si.spread_mod = cs.spread_mod;
    std::copy(std::begin(st.lane_random), std::end(st.lane_random), si.lane_random.begin());
    const bool rows_stand = cook_rows(si, cs.row_cache, m, in, flags, bc.source_mask);

    if (new_note && flags.eg_rate) apply_eg_rate_modulation(st, m);

    track_phase_targets(cs.phases, bc, in.routes, new_note, rows_stand);

    // Pitch rows from the smoothing bank; the sample loop keeps updating it during the block.
    // A settled bank stays settled while its target rows stand.
    if (new_note) cs.pitch.bank.reset(m);
    if (new_note || !rows_stand) cs.pitch.bank_settled = false;
    const BankRows& smoothed = cs.pitch.bank.output();
    copy_bank_pitch(smoothed, st);

    // Lanes the voice's kernel runs (its lane groups), of which the first `density` sound. The
    // lanes beyond the groups are never ticked or stepped; the silent lanes inside them are run
    // but never heard (zero pan gains). Ramps move only sounding lanes: the levels, pans and
    // phase offsets of the others are left as they are, with zero increments.
    const int groups = std::clamp(static_cast<int>(st.lane_groups), 1, 2);
    const int density = std::clamp(static_cast<int>(st.density), 1, kLanes);
    const F4 n4 = simd4::splat(static_cast<float>(n_s));
    RampRecord& r = cs.ramp;

    const bool level_active = cook_levels(st, cs.levels, r, m, density, n4, new_note);
    pan_targets(st, cs.pans, m, new_note, rows_stand);
    bool pan_active = false;
    if (new_note) {
        start_pans_and_phases(st, cs, in, groups);
    } else {
        pan_active = cook_pans(st, cs.pans, r, groups, n4);
        cook_phases(st, cs.phases, r, m, in, density, n_s);
    }
    r.level_active = level_active;
    r.pan_active = pan_active;
    r.phase_active = !cs.phases.settled;
    r.ramping = level_active || pan_active || r.phase_active;

    // Feedback gains on the algorithm's feedback source operator, per lane with the row added.
    // Every row is written (the others with zeros) row by row: a memset of the whole table here
    // compiled to a string store whose start-up cost showed in the block's profile.
    const int from = algorithm_record(st.algorithm).fb_from - 1;
    const bool fb_routed = in.routes.routes_to(Row::feedback);
    const F4 fb = simd4::splat(bc.feedback);
    for (int i = 0; i < kOperators; ++i) {
        const F4 v = i == from && !fb_routed ? fb : F4{};
        for (int j = 0; j < kLanes; j += kLaneGroup) simd4::store(&st.fb_gain[i][j], v);
    }
    if (fb_routed) {
        const LaneValues& fb_row = m.row[Row::feedback];
        for (int j = 0; j < kLanes; ++j)
            st.fb_gain[from][j] = feedback_gain(std::clamp(p.feedback + fb_row[j], 0.0f, 7.0f));
    }

    // Stack Detune modulation scales the note's latched detune (cents) lane by lane on top of
    // the note-start detune held in base_inc.
    if (flags.stack_detune) {
        cs.detune_mod = smooth_half(cs.detune_mod, m.row[Row::stack_detune][0], new_note);
        const float semis = cs.detune_mod * st.stack_detune / 100.0f;
        for (int j = 0; j < kLanes; ++j) st.lane_detune[j] = st.lane_offset[j] * semis;
    } else {
        cs.detune_mod = 0.0f;
        std::memset(st.lane_detune, 0, sizeof st.lane_detune);
    }

    update_increments(st, cs.pitch);

    // LFO 2 Phase: the smoothed row's change since the previous block shifts each lane's phase.
    const LaneValues& lfo2_phase = smoothed.row[CascadeBank::lfo2_phase_row];
    const I4 row_moved = (float_bits(simd4::load(&lfo2_phase[0])) !=
                          float_bits(simd4::load(&cs.prev_lfo2_phase[0]))) |
                         (float_bits(simd4::load(&lfo2_phase[4])) !=
                          float_bits(simd4::load(&cs.prev_lfo2_phase[4])));
    // A row bitwise equal to the previous one shifts nothing and leaves the copy as it is.
    const bool lfo2_phase_stands =
        !new_note && (row_moved[0] | row_moved[1] | row_moved[2] | row_moved[3]) == 0;
    for (int j = 0; j < (lfo2_phase_stands ? 0 : kLanes); ++j) {
        const float previous = new_note ? 0.0f : cs.prev_lfo2_phase[j];
        // An unchanged row shifts by exactly 0 (the usual case: LFO 2 Phase unrouted).
        if (lfo2_phase[j] != previous) {
            const double shift = wrap_unit(static_cast<double>(lfo2_phase[j]) - previous);
            st.lfo2.phase[j] += saturate_u32(shift * 4294967296.0);
        }
        cs.prev_lfo2_phase[j] = lfo2_phase[j];
    }

    // LFO 2 Rate acts on the next block.
    st.lfo2.rate_multiplier =
        flags.lfo2_rate ? std::exp2(nan_to_zero(m.row[Row::lfo2_rate][0])) : 1.0f;

    // Stack Spread feeds the Voice Spread source of the next block.
    cs.spread_mod = flags.stack_spread
                        ? smooth_half(cs.spread_mod, m.row[Row::stack_spread][0], new_note)
                        : 0.0f;
}

}  // namespace

void VoiceCookState::reset() noexcept {
    *this = VoiceCookState{};
}

CookSums cook_stacks_block(std::span<Stack, kVoices> voices,
                           std::span<VoiceCookState, kVoices> states, const PolyAlloc& alloc,
                           const CookInputs& in) noexcept {
    CookSums sums;
    const RoutedFlags flags = in.routes.flags();
    BlockConstants bc;
    bc.n_s = std::clamp(in.stack_samples, 1, static_cast<int>(kMaxStackBlock));
    bc.dt = std::isfinite(in.dt) && in.dt > 0.0f ? in.dt : 0.0f;
    bc.phase_k = 1.0f - std::exp(-bc.dt / kPhaseSmoothingTime);
    bc.feedback = feedback_gain(std::clamp(in.params.feedback, 0.0f, 7.0f));
    bc.source_mask = in.routes.source_mask();
    bc.lfo2_inc = lfo_phase_increment(bc.dt, lfo_rate(in.params.lfo2, in.tempo_bpm, 1.0f));
    for (int i = 0; i < kOperators; ++i) {
        const float phase = in.params.ops[static_cast<std::size_t>(i)].phase;
        bc.phase_param[i] = std::isnan(phase) ? 0.0f : wrap_unit_f(phase);
    }

    for (int v = 0; v < kVoices; ++v) {
        Stack& st = voices[static_cast<std::size_t>(v)];
        VoiceCookState& cs = states[static_cast<std::size_t>(v)];
        if (!st.sounding()) {
            // Cleared once; nothing else writes the record of a silent voice.
            if (!cs.ramp_cleared) {
                cs.ramp = RampRecord{};
                cs.ramp_cleared = true;
            }
            continue;
        }
        cs.ramp_cleared = false;
        const std::uint64_t generation = alloc.serial(v);
        const bool new_note = generation != cs.generation;
        if (new_note) {
            cs.generation = generation;
            cs.detune_mod = 0.0f;
            cs.spread_mod = 0.0f;
        }
        cook_voice(st, cs, new_note, in, flags, bc);

        sums.lfo1_rate += nan_to_zero(cs.rows.row[Row::lfo1_rate][0]);
        sums.delay_mix += nan_to_zero(cs.rows.row[Row::delay_mix][0]);
        sums.reverb_mix += nan_to_zero(cs.rows.row[Row::reverb_mix][0]);
        ++sums.voices;
    }
    return sums;
}

namespace {

// One sample's ramp steps over the first Groups lane groups; each kind of ramp in its own
// loop so that the loops carry no flag tests.
template <int Groups>
[[gnu::always_inline]] inline void step_ramps(Stack& s, const RampRecord& r) noexcept {
    if (r.level_active)
        for (int i = 0; i < kOperators; ++i)
            for (int g = 0; g < Groups * kLaneGroup; g += kLaneGroup)
                simd4::store(&s.level_ramp[i][g],
                             simd4::load(&s.level_ramp[i][g]) + simd4::load(&r.level[i][g]));
    if (r.pan_active) {
        for (int i = 0; i < kOperators; ++i)
            for (int g = 0; g < Groups * kLaneGroup; g += kLaneGroup) {
                simd4::store(&s.pan_left[i][g],
                             simd4::load(&s.pan_left[i][g]) + simd4::load(&r.pan_left[i][g]));
                simd4::store(&s.pan_right[i][g],
                             simd4::load(&s.pan_right[i][g]) + simd4::load(&r.pan_right[i][g]));
            }
    }
    if (r.phase_active)
        for (int i = 0; i < kOperators; ++i)
            for (int g = 0; g < Groups * kLaneGroup; g += kLaneGroup) {
                U4 step;
                std::memcpy(&step, &r.phase[i][g], sizeof step);
                simd4::store(&s.phase_offset[i][g], simd4::load(&s.phase_offset[i][g]) + step);
            }
}

// Density 1: only lane 0 sounds (the others' increments are zero), so only lane 0 steps.
[[gnu::noinline]] void step_ramps_single(Stack& s, const RampRecord& r) noexcept {
    if (r.level_active)
        for (int i = 0; i < kOperators; ++i) s.level_ramp[i][0] += r.level[i][0];
    if (r.pan_active)
        for (int i = 0; i < kOperators; ++i) {
            s.pan_left[i][0] += r.pan_left[i][0];
            s.pan_right[i][0] += r.pan_right[i][0];
        }
    if (r.phase_active)
        for (int i = 0; i < kOperators; ++i)
            s.phase_offset[i][0] += static_cast<std::uint32_t>(r.phase[i][0]);
}

}  // namespace

void advance_ramps(Stack& s, const RampRecord& r) noexcept {
    if (!r.ramping) return;
    if (s.lane_groups >= 2)
        step_ramps<2>(s, r);
    else if (s.density <= 1)
        step_ramps_single(s, r);
    else
        step_ramps<1>(s, r);
}

bool update_pitch_smoothing(Stack& s, VoiceCookState& state) noexcept {
    if (state.pitch.bank_settled) return false;
    if (!state.pitch.bank.update(state.rows)) {
        state.pitch.bank_settled = true;
        return false;
    }
    copy_bank_pitch(state.pitch.bank.output(), s);
    apply_pitch_mult(s);
    return true;
}

}  // namespace ostrel::engine
