#pragma once
// The 8-lane operator stack kernels as one 8-wide vector per operator, for the AVX2 kernel
// set: one per algorithm, with or without the modulators' pan products. The operator arithmetic
// matches the baseline kernels exactly, lane for lane, so phases, operator outputs and history
// are bit-identical between kernel sets and feedback loops cannot amplify a difference; only
// the stereo sum differs, by float rounding: the pan products are accumulated with FMA (and
// stack_tick_wide folds the eight lanes in another order).
//
// Included only by translation units compiled for AVX2 and FMA (files named *_wide.cpp);
// everything sits in an anonymous namespace so that no function compiled for AVX2 leaves its
// object file.

#include <utility>

#include "ostrel/engine/voice/algorithms.h"
#include "ostrel/engine/voice/operator_math_wide.h"
#include "ostrel/engine/voice/stack.h"

namespace ostrel::engine {
namespace {  // NOLINT(google-build-namespaces): internal linkage per including source, on purpose

using wide::F8;
using wide::U8;
namespace simd8 = tolvane::dsp::simd8;

using Frame = float[kOperators][kLanes];  // operator outputs of one tick, per lane
constexpr unsigned kHistMask = kHistoryFrames - 1;

constexpr bool is_modulated(int alg, int op) noexcept {
    const Algorithm& a = algorithm_record(alg);
    if (a.fb_to - 1 == op) return true;
    for (int p = 0; p < a.pair_count; ++p)
        if (a.pairs[p][1] - 1 == op) return true;
    return false;
}

template <int Alg, int Op, bool AllPans>
[[gnu::always_inline]] inline void operator_tick(Stack& s, F8 m, Frame& frame, F8& acc_l,
                                                 F8& acc_r) noexcept {
    const U8 ph = simd8::load(s.phase[Op]);
    U8 x = ph + simd8::load(s.phase_offset[Op]);
    if constexpr (is_modulated(Alg, Op)) x += reinterpret_cast<U8>(wide::phase_mod(m));
    const F8 out = simd8::load(s.nyquist_gain[Op]) *
                   (simd8::load(s.level_ramp[Op]) + simd8::load(s.eg_level[Op])) *
                   wide::poly_sine(x);
    simd8::store(s.phase[Op], ph + simd8::load(s.inc[Op]));
    const F8 lat = simd8::load(s.latch[Op]);
    if constexpr (AllPans || ((algorithm_record(Alg).carrier_mask >> Op) & 1u) != 0) {
        acc_l = simd8::fma(lat, simd8::load(s.pan_left[Op]), acc_l);
        acc_r = simd8::fma(lat, simd8::load(s.pan_right[Op]), acc_r);
    }
    simd8::store(s.latch[Op], out);
    simd8::store(frame[Op], out);
}

// The six operators in turn (forced inline: a lambda here was left out of line in the render
// loop, which costs a call per tick).
template <int Alg, bool AllPans, std::size_t... I>
[[gnu::always_inline]] inline void operator_ticks(Stack& s, const F8 (&m)[kOperators], Frame& frame,
                                                  F8& acc_l, F8& acc_r,
                                                  std::index_sequence<I...>) noexcept {
    (operator_tick<Alg, static_cast<int>(I), AllPans>(s, m[I], frame, acc_l, acc_r), ...);
}

// The first pair (index into the algorithm's pairs) that modulates operator op, or -1.
constexpr int first_source(int alg, int op) noexcept {
    const Algorithm& a = algorithm_record(alg);
    for (int p = 0; p < a.pair_count; ++p)
        if (a.pairs[p][1] - 1 == op) return p;
    return -1;
}

// Operator Op's routed modulation input from the frame one host sample ago (row(op): that
// frame's row of operator op), its sources added in the algorithm's order. The baseline starts
// from 0 and adds every source; starting from the first source skips an addition on the
// modulation's critical path and changes nothing phase_mod can see: the sums differ at most in
// the sign of a zero, and phase_mod gives 0 for both zeros.
template <int Alg, int Op, class Row, std::size_t... P>
[[gnu::always_inline]] inline F8 routed_input(Row row, std::index_sequence<P...>) noexcept {
    constexpr const Algorithm& a = algorithm_record(Alg);
    constexpr int first = first_source(Alg, Op);
    if constexpr (first < 0) {
        return F8{};
    } else {
        F8 m = row(a.pairs[first][0] - 1);
        (
            [&] {
                if constexpr (static_cast<int>(P) > first && static_cast<int>(P) < a.pair_count)
                    if constexpr (a.pairs[P][1] - 1 == Op) m += row(a.pairs[P][0] - 1);
            }(),
            ...);
        return m;
    }
}

// The modulation inputs of one tick, 8-wide per operator: the routed outputs of the frame one
// host sample ago plus the feedback, which refreshes the feedback blend weights at the first
// tick of a host sample when oversampling. level_c() gives the feedback source's level ramp row
// (8 lanes), row(op) the row of operator op in the frame one host sample ago. Shared with the
// AVX-512 kernels, which join these inputs into operator pairs and keep the rows a tick changes
// in registers.
template <int Alg, class LevelC, class Row>
[[gnu::always_inline]] inline void modulation_inputs_wide(Stack& s, F8 (&m)[kOperators],
                                                          LevelC level_c, Row row) noexcept {
    constexpr const Algorithm& a = algorithm_record(Alg);
    constexpr int c = a.fb_from - 1;
    constexpr int d = a.fb_to - 1;
    const unsigned w = s.write_index;
    const unsigned r = s.ticks_per_sample;
    const unsigned k = s.sub_tick;

    [&]<std::size_t... I>(std::index_sequence<I...>) {
        ((m[I] = routed_input<Alg, static_cast<int>(I)>(row, std::make_index_sequence<5>{})), ...);
    }
    (std::make_index_sequence<kOperators>{});

    // Feedback, as the baseline kernels compute it.
    if (r >= 2 && k == 0) {
        const F8 b = wide::feedback_blend(simd8::load(s.nyquist_gain[c]) *
                                          (level_c() + simd8::load(s.eg_level[c])) *
                                          simd8::load(s.fb_gain[c]));
        simd8::store(s.fb_blend, b);
        s.fb_interp = static_cast<std::uint8_t>(simd8::any_lane(b > 0.0f));
    }
    const F8 y_r = row(c);
    const F8 y_2r = simd8::load(s.history[(w - 2 * r) & kHistMask][c]);
    F8 fb = (y_2r + y_r) * 0.5f;
    if (k != 0 && s.fb_interp != 0) {
        const float t = static_cast<float>(k) / static_cast<float>(r);
        const F8 alt = ((1.0f - t) * simd8::load(s.history[(w - 2 * r - k) & kHistMask][c]) +
                        simd8::load(s.history[(w - r - k) & kHistMask][c]) +
                        t * simd8::load(s.history[(w - k) & kHistMask][c])) *
                       0.5f;
        fb = fb + (alt - fb) * simd8::load(s.fb_blend);
    }
    if constexpr (first_source(Alg, d) < 0)
        m[d] = fb * simd8::load(s.fb_gain[c]);
    else
        m[d] += fb * simd8::load(s.fb_gain[c]);
}

// Moves the history's write position and the sub-tick on after a tick.
[[gnu::always_inline]] inline void finish_tick(Stack& s) noexcept {
    const unsigned r = s.ticks_per_sample;
    const unsigned k = s.sub_tick;
    s.write_index = static_cast<std::uint8_t>((s.write_index + 1u) & kHistMask);
    s.sub_tick = static_cast<std::uint8_t>(k + 1 >= r ? 0 : k + 1);
}

// One tick of all eight lanes; the stereo output stays per lane in acc_l and acc_r (added to
// what they hold), so callers that run independent voices in the lanes can keep them apart.
template <int Alg, bool AllPans>
[[gnu::always_inline]] inline void stack_tick_wide_lanes(Stack& s, F8& acc_l, F8& acc_r) noexcept {
    constexpr int c = algorithm_record(Alg).fb_from - 1;
    F8 m[kOperators] = {};
    const Frame& prev = s.history[(s.write_index - s.ticks_per_sample) & kHistMask];
    modulation_inputs_wide<Alg>(
        s, m, [&] { return simd8::load(s.level_ramp[c]); },
        [&](int op) { return simd8::load(prev[op]); });
    Frame& frame = s.history[s.write_index];
    operator_ticks<Alg, AllPans>(s, m, frame, acc_l, acc_r, std::make_index_sequence<kOperators>{});
    finish_tick(s);
}

// The ramp steps after a tick, each armed kind as 8-wide additions: the same values as
// advance_ramps gives. `Ramps` is a voice's or a pack's per-sample increments (level, pan_left,
// pan_right and phase rows per operator).
template <class Ramps>
[[gnu::always_inline]] inline void step_ramps_wide(Stack& s, const Ramps& r, bool level, bool pan,
                                                   bool phase) noexcept {
    if (level)
        for (int i = 0; i < kOperators; ++i)
            simd8::store(s.level_ramp[i], simd8::load(s.level_ramp[i]) + simd8::load(r.level[i]));
    if (pan)
        for (int i = 0; i < kOperators; ++i) {
            simd8::store(s.pan_left[i], simd8::load(s.pan_left[i]) + simd8::load(r.pan_left[i]));
            simd8::store(s.pan_right[i], simd8::load(s.pan_right[i]) + simd8::load(r.pan_right[i]));
        }
    if (phase)
        for (int i = 0; i < kOperators; ++i)
            simd8::store(s.phase_offset[i],
                         simd8::load(s.phase_offset[i]) + simd8::load(r.phase[i]));
}

template <int Alg, bool AllPans>
StereoSample stack_tick_wide(Stack& s) noexcept {
    F8 acc_l{}, acc_r{};
    stack_tick_wide_lanes<Alg, AllPans>(s, acc_l, acc_r);
    return {simd8::sum_lanes(acc_l), simd8::sum_lanes(acc_r)};
}

}  // namespace
}  // namespace ostrel::engine
