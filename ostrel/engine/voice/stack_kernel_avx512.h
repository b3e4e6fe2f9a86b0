#pragma once
// The 8-lane operator stack kernels for the AVX-512 kernel set: two operators per 16-wide
// vector. A Stack keeps each per-operator row as [kOperators][kLanes] with eight lanes, so
// operators (1, 2), (3, 4) and (5, 6) are sixteen contiguous floats each, and within one tick
// the six operators are independent (modulation comes from the frame one host sample ago): the
// tick runs as three operator pairs instead of six 8-wide operators. The modulation inputs are
// built 8-wide per operator, as the AVX2 kernels build them, and joined into pairs.
//
// The operator arithmetic is the baseline's, the same operations in the same order lane for
// lane, so phases, operator outputs and history are bit-identical across all kernel sets and
// feedback loops cannot amplify a difference. Only the stereo sum differs, by float rounding:
// each pair accumulates its pan products with FMA in sixteen lanes (operators 1, 3, 5 in the
// low eight, 2, 4, 6 in the high eight), folded to eight lanes at the end of the tick.
//
// The values every tick changes (phases, outputs, and the level ramps, which move in most blocks)
// stay in registers (PairRegs) across the ticks of one render call and go back to the Stack at
// its end; the history frames are written every tick, since the modulation reads them. Pans and
// phase offsets, which ramp only now and then, stay in the Stack (more registers would spill).
//
// Used by the 8-lane stack render (stack_avx512.cpp) and by the packs of eight density-1 voices
// (voice_quad_avx512.cpp). Included only by translation units compiled for AVX-512 (files named
// *_avx512.cpp); everything sits in an anonymous namespace so that no function compiled for
// AVX-512 leaves its object file.

#include <array>
#include <utility>

#include "ostrel/engine/voice/operator_math_avx512.h"
#include "ostrel/engine/voice/stack_kernel_wide.h"

namespace ostrel::engine {
namespace {  // NOLINT(google-build-namespaces): internal linkage per including source, on purpose

using avx512::F16;
using avx512::U16;
namespace simd16 = tolvane::dsp::simd16;

constexpr int kPairs = kOperators / 2;

constexpr bool is_carrier(int alg, int op) noexcept {
    return ((algorithm_record(alg).carrier_mask >> op) & 1u) != 0;
}

// The rows a tick or a ramp step writes, per operator pair, held in registers while a render
// call runs.
struct PairRegs {
    U16 phase[kPairs];
    F16 level_ramp[kPairs];
    F16 latch[kPairs];
    // The frame one tick ago (the history's newest), for the modulation when a host sample is
    // one tick: read from registers instead of the history just written.
    F16 prev[kPairs];
    // The Stack's write_index and sub_tick, and its ticks_per_sample (fixed during a call).
    unsigned write_index;
    unsigned sub_tick;
    unsigned ticks;
};

[[gnu::always_inline]] inline void load_regs(const Stack& s, PairRegs& g) noexcept {
    for (int p = 0; p < kPairs; ++p) {
        g.phase[p] = simd16::load(s.phase[2 * p]);
        g.level_ramp[p] = simd16::load(s.level_ramp[2 * p]);
        g.latch[p] = simd16::load(s.latch[2 * p]);
        g.prev[p] = simd16::load(s.history[(s.write_index - 1u) & kHistMask][2 * p]);
    }
    g.write_index = s.write_index;
    g.sub_tick = s.sub_tick;
    g.ticks = s.ticks_per_sample;
}

[[gnu::always_inline]] inline void store_regs(Stack& s, const PairRegs& g) noexcept {
    for (int p = 0; p < kPairs; ++p) {
        simd16::store(s.phase[2 * p], g.phase[p]);
        simd16::store(s.level_ramp[2 * p], g.level_ramp[p]);
        simd16::store(s.latch[2 * p], g.latch[p]);
    }
    s.write_index = static_cast<std::uint8_t>(g.write_index);
    s.sub_tick = static_cast<std::uint8_t>(g.sub_tick);
}

// Operators 2P and 2P + 1 (0-based), all eight lanes of each: m holds their modulation inputs
// (lanes 0..7 for operator 2P, 8..15 for 2P + 1). An operator without modulation has an input
// of exactly 0 there, which phase_mod turns into exactly 0, so a pair runs the phase
// modulation when either operator needs it. With AllPans false a pair that holds a carrier
// computes both pan products: a modulator's pan gains are exactly zero then, and its products
// add zeros.
template <int Alg, int P, bool AllPans>
[[gnu::always_inline]] inline void operator_pair_tick(const Stack& s, PairRegs& g, F16 m,
                                                      Frame& frame, F16& acc_l,
                                                      F16& acc_r) noexcept {
    constexpr int a = 2 * P;
    constexpr int b = a + 1;
    const U16 ph = g.phase[P];
    U16 x = ph + simd16::load(s.phase_offset[a]);
    if constexpr (is_modulated(Alg, a) || is_modulated(Alg, b))
        x += reinterpret_cast<U16>(avx512::phase_mod(m));
    const F16 out = simd16::load(s.nyquist_gain[a]) *
                    (g.level_ramp[P] + simd16::load(s.eg_level[a])) * avx512::poly_sine(x);
    g.phase[P] = ph + simd16::load(s.inc[a]);
    if constexpr (AllPans || is_carrier(Alg, a) || is_carrier(Alg, b)) {
        acc_l = simd16::fma(g.latch[P], simd16::load(s.pan_left[a]), acc_l);
        acc_r = simd16::fma(g.latch[P], simd16::load(s.pan_right[a]), acc_r);
    }
    g.latch[P] = out;
    g.prev[P] = out;
    simd16::store(frame[a], out);
}

// Operator op's eight lanes of a pair row.
template <int Op>
[[gnu::always_inline]] inline F8 op_row(const F16 (&pairs)[kPairs]) noexcept {
    return Op % 2 == 0 ? simd16::low(pairs[Op / 2]) : simd16::high(pairs[Op / 2]);
}
[[gnu::always_inline]] inline F8 op_row(const F16 (&pairs)[kPairs], int op) noexcept {
    return op % 2 == 0 ? simd16::low(pairs[op / 2]) : simd16::high(pairs[op / 2]);
}

// k / r for the interpolated feedback at sub-tick k of r ticks per host sample: the quotient the
// baseline computes per tick, from a table.
constexpr auto kSubTickFraction = [] {
    std::array<std::array<float, kMaxFactor>, kMaxFactor + 1> t{};
    for (int r = 1; r <= kMaxFactor; ++r)
        for (int k = 0; k < r; ++k) t[r][k] = static_cast<float>(k) / static_cast<float>(r);
    return t;
}();

// The modulation inputs of one tick as modulation_inputs_wide computes them (the routed sources,
// then the feedback), with the routing above: the same phase_mod of every input.
template <int Alg, class LevelC, class Row, std::size_t... I>
[[gnu::always_inline]] inline void modulation_inputs_pairs(Stack& s, const PairRegs& g,
                                                           F8 (&m)[kOperators], LevelC level_c,
                                                           Row row,
                                                           std::index_sequence<I...>) noexcept {
    constexpr const Algorithm& a = algorithm_record(Alg);
    constexpr int c = a.fb_from - 1;
    constexpr int d = a.fb_to - 1;
    const unsigned w = g.write_index;
    const unsigned r = g.ticks;
    const unsigned k = g.sub_tick;

    ((m[I] = routed_input<Alg, static_cast<int>(I)>(row, std::make_index_sequence<5>{})), ...);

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
        const float t = kSubTickFraction[r][k];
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

// One tick of all eight lanes as three operator pairs, on the rows in g; the stereo output,
// folded to eight lanes, is added to acc_l and acc_r per lane (independent voices in the lanes
// stay apart). OneTick: the host sample is one tick (ticks_per_sample 1), so the modulation
// reads the previous tick's frame from g.prev.
template <int Alg, bool AllPans, bool OneTick>
[[gnu::always_inline]] inline void stack_tick_pairs_lanes(Stack& s, PairRegs& g, F8& acc_l,
                                                          F8& acc_r) noexcept {
    constexpr int c = algorithm_record(Alg).fb_from - 1;
    F8 m[kOperators];
    const Frame& back = s.history[(g.write_index - g.ticks) & kHistMask];
    modulation_inputs_pairs<Alg>(
        s, g, m, [&] { return op_row<c>(g.level_ramp); },
        [&](int op) { return OneTick ? op_row(g.prev, op) : simd8::load(back[op]); },
        std::make_index_sequence<kOperators>{});
    Frame& frame = s.history[g.write_index];
    F16 pl{}, pr{};
    operator_pair_tick<Alg, 0, AllPans>(s, g, simd16::join(m[0], m[1]), frame, pl, pr);
    operator_pair_tick<Alg, 1, AllPans>(s, g, simd16::join(m[2], m[3]), frame, pl, pr);
    operator_pair_tick<Alg, 2, AllPans>(s, g, simd16::join(m[4], m[5]), frame, pl, pr);
    acc_l += simd16::fold(pl);
    acc_r += simd16::fold(pr);
    g.write_index = (g.write_index + 1u) & kHistMask;
    g.sub_tick = g.sub_tick + 1 >= g.ticks ? 0 : g.sub_tick + 1;
}

// The ramp steps after a tick, each armed kind as 16-wide additions (the levels on the rows in
// g): the same values as advance_ramps gives. `Ramps` is a voice's or a pack's per-sample
// increments (level, pan_left, pan_right and phase rows per operator).
template <class Ramps>
[[gnu::always_inline]] inline void step_ramps_avx512(Stack& s, PairRegs& g, const Ramps& r,
                                                     bool level, bool pan, bool phase) noexcept {
    for (int p = 0; p < kPairs; ++p) {
        const int a = 2 * p;
        if (level) g.level_ramp[p] += simd16::load(r.level[a]);
        if (pan) {
            simd16::store(s.pan_left[a], simd16::load(s.pan_left[a]) + simd16::load(r.pan_left[a]));
            simd16::store(s.pan_right[a],
                          simd16::load(s.pan_right[a]) + simd16::load(r.pan_right[a]));
        }
        if (phase)
            simd16::store(s.phase_offset[a],
                          simd16::load(s.phase_offset[a]) + simd16::load(r.phase[a]));
    }
}

template <int Alg, bool AllPans>
StereoSample stack_tick_avx512(Stack& s) noexcept {
    PairRegs g;
    load_regs(s, g);
    F8 acc_l{}, acc_r{};
    if (s.ticks_per_sample == 1)
        stack_tick_pairs_lanes<Alg, AllPans, true>(s, g, acc_l, acc_r);
    else
        stack_tick_pairs_lanes<Alg, AllPans, false>(s, g, acc_l, acc_r);
    store_regs(s, g);
    return {simd8::sum_lanes(acc_l), simd8::sum_lanes(acc_r)};
}

}  // namespace
}  // namespace ostrel::engine
