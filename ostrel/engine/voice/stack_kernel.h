#pragma once
// The per-sample kernels of a Stack, one per algorithm and lane count (4 or 8 lanes). Routing
// and feedback connections are compile-time constants of each instance, so the sample loop
// carries no per-sample branching on the algorithm. Included by the voice sources that
// instantiate kernels (stack.cpp, voice_quad.cpp).

#include <utility>

#include "ostrel/engine/voice/operator_math.h"
#include "ostrel/engine/voice/routing.h"
#include "ostrel/engine/voice/stack.h"

namespace ostrel::engine::kernel_detail {

inline constexpr unsigned kHistMask = kHistoryFrames - 1;

// True when operator op (0-based) receives modulation or feedback in algorithm alg; the others
// have a modulation input of exactly 0 and skip the phase-modulation arithmetic.
constexpr bool is_modulated(int alg, int op) noexcept {
    const Algorithm& a = algorithm_record(alg);
    if (a.fb_to - 1 == op) return true;
    for (int p = 0; p < a.pair_count; ++p)
        if (a.pairs[p][1] - 1 == op) return true;
    return false;
}

template <int Alg, int Op>
inline U4 modulated_phase(U4 phase, F4 m) noexcept {
    if constexpr (is_modulated(Alg, Op)) return phase + reinterpret_cast<U4>(phase_mod(m));
    return phase;
}

// Feedback blend weights, refreshed at the first tick of each host sample when R >= 2.
template <int Groups>
inline void update_feedback_blend(Stack& s, int c) noexcept {
    int any = 0;
    for (int g = 0; g < Groups; ++g) {
        const int o = g * kLaneGroup;
        const F4 b =
            feedback_blend(simd4::load(&s.nyquist_gain[c][o]) *
                           (simd4::load(&s.level_ramp[c][o]) + simd4::load(&s.eg_level[c][o])) *
                           simd4::load(&s.fb_gain[c][o]));
        simd4::store(&s.fb_blend[o], b);
        for (int l = 0; l < kLaneGroup; ++l) any |= b[l] > 0.0f;
    }
    s.fb_interp = static_cast<std::uint8_t>(any);
}

// One operator, all lane groups: sine of the modulated phase times the amplitude; the previous
// output (the latch) goes through the pan gains into the stereo accumulators. With AllPans
// false, modulators skip the pan products: valid only while their pan gains are exactly zero
// (they are, except while pans ramp after an algorithm change), and then exact, since the
// products would add zeros.
template <int Alg, int Op, int Groups, bool AllPans>
inline void operator_tick(Stack& s, const F4 (&m)[Groups], OpFrame& frame, F4& acc_l,
                          F4& acc_r) noexcept {
    for (int g = 0; g < Groups; ++g) {
        const int o = g * kLaneGroup;
        const U4 ph = simd4::load(&s.phase[Op][o]);
        const U4 x = modulated_phase<Alg, Op>(ph + simd4::load(&s.phase_offset[Op][o]), m[g]);
        const F4 out = simd4::load(&s.nyquist_gain[Op][o]) *
                       (simd4::load(&s.level_ramp[Op][o]) + simd4::load(&s.eg_level[Op][o])) *
                       poly_sine(x);
        simd4::store(&s.phase[Op][o], ph + simd4::load(&s.inc[Op][o]));
        const F4 lat = simd4::load(&s.latch[Op][o]);
        if constexpr (AllPans || ((algorithm_record(Alg).carrier_mask >> Op) & 1u) != 0) {
            acc_l += lat * simd4::load(&s.pan_left[Op][o]);
            acc_r += lat * simd4::load(&s.pan_right[Op][o]);
        }
        simd4::store(&s.latch[Op][o], out);
        simd4::store(&frame[Op][o], out);
    }
}

// One tick of every lane group; the stereo output stays per lane in acc_l and acc_r (added to
// what they hold), so callers that run independent voices in the lanes can keep them apart.
template <int Alg, int Groups, bool AllPans = true>
[[gnu::always_inline]] inline void stack_tick_lanes(Stack& s, F4& acc_l, F4& acc_r) noexcept {
    constexpr const Algorithm& a = algorithm_record(Alg);
    constexpr int c = a.fb_from - 1;
    constexpr int d = a.fb_to - 1;
    const unsigned w = s.write_index;
    const unsigned r = s.ticks_per_sample;
    const unsigned k = s.sub_tick;

    // Modulators act on the frame written one host sample (R ticks) ago.
    F4 m[kOperators][Groups];
    route_frame<routing_algorithm(Alg), Groups>(s.history[(w - r) & kHistMask], m);

    // Feedback: average of the source's outputs R and 2R ticks ago, blended toward an
    // interpolated value between host samples when oversampling.
    if (r >= 2 && k == 0) update_feedback_blend<Groups>(s, c);
    const bool interp = k != 0 && s.fb_interp != 0;
    for (int g = 0; g < Groups; ++g) {
        const int o = g * kLaneGroup;
        const F4 y_r = simd4::load(&s.history[(w - r) & kHistMask][c][o]);
        const F4 y_2r = simd4::load(&s.history[(w - 2 * r) & kHistMask][c][o]);
        F4 fb = (y_2r + y_r) * 0.5f;
        if (interp) {
            const float t = static_cast<float>(k) / static_cast<float>(r);
            const F4 alt =
                ((1.0f - t) * simd4::load(&s.history[(w - 2 * r - k) & kHistMask][c][o]) +
                 simd4::load(&s.history[(w - r - k) & kHistMask][c][o]) +
                 t * simd4::load(&s.history[(w - k) & kHistMask][c][o])) *
                0.5f;
            fb = fb + (alt - fb) * simd4::load(&s.fb_blend[o]);
        }
        m[d][g] += fb * simd4::load(&s.fb_gain[c][o]);
    }

    // Operators; the output is the previous tick's frame (the latch) through the pan gains.
    OpFrame& frame = s.history[w];
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (operator_tick<Alg, static_cast<int>(I), Groups, AllPans>(s, m[I], frame, acc_l, acc_r),
         ...);
    }
    (std::make_index_sequence<kOperators>{});
    s.write_index = static_cast<std::uint8_t>((w + 1) & kHistMask);
    s.sub_tick = static_cast<std::uint8_t>(k + 1 >= r ? 0 : k + 1);
}

template <int Alg, int Groups, bool AllPans = true>
StereoSample stack_tick(Stack& s) noexcept {
    F4 acc_l{}, acc_r{};
    stack_tick_lanes<Alg, Groups, AllPans>(s, acc_l, acc_r);
    return {simd4::sum_lanes(acc_l), simd4::sum_lanes(acc_r)};
}

// Lane 0 of every operator as two vectors: operators 1..4 and operators 5, 6 (then zeros).
inline F4 ops_lo(const OpFrame& a) noexcept {
    return F4{a[0][0], a[1][0], a[2][0], a[3][0]};
}
inline F4 ops_hi(const OpFrame& a) noexcept {
    return F4{a[4][0], a[5][0], 0.0f, 0.0f};
}
inline U4 ops_lo(const Stack::OpLanesU& a) noexcept {
    return U4{a[0][0], a[1][0], a[2][0], a[3][0]};
}
inline U4 ops_hi(const Stack::OpLanesU& a) noexcept {
    return U4{a[4][0], a[5][0], 0u, 0u};
}
inline void store_ops(OpFrame& a, F4 lo, F4 hi) noexcept {
    a[0][0] = lo[0];
    a[1][0] = lo[1];
    a[2][0] = lo[2];
    a[3][0] = lo[3];
    a[4][0] = hi[0];
    a[5][0] = hi[1];
}
inline void store_ops(Stack::OpLanesU& a, U4 lo, U4 hi) noexcept {
    a[0][0] = lo[0];
    a[1][0] = lo[1];
    a[2][0] = lo[2];
    a[3][0] = lo[3];
    a[4][0] = hi[0];
    a[5][0] = hi[1];
}

// Density 1: a single sounding lane, so the six operators of lane 0 share the vectors instead
// of four lanes of one operator (the other lanes are silent and never read). Same arithmetic
// per operator as stack_tick; the stereo sum adds the operators in a different order.
template <int Alg>
StereoSample stack_tick_single(Stack& s) noexcept {
    constexpr const Algorithm& a = algorithm_record(Alg);
    constexpr int c = a.fb_from - 1;
    constexpr int d = a.fb_to - 1;
    const unsigned w = s.write_index;
    const unsigned r = s.ticks_per_sample;
    const unsigned k = s.sub_tick;

    const OpFrame& prev = s.history[(w - r) & kHistMask];
    float m[8] = {};
    for (int p = 0; p < a.pair_count; ++p) m[a.pairs[p][1] - 1] += prev[a.pairs[p][0] - 1][0];

    auto y = [&](unsigned back) { return s.history[(w - back) & kHistMask][c][0]; };
    if (r >= 2 && k == 0) {
        const float b = feedback_blend(s.nyquist_gain[c][0] *
                                       (s.level_ramp[c][0] + s.eg_level[c][0]) * s.fb_gain[c][0]);
        s.fb_blend[0] = b;
        s.fb_interp = b > 0.0f ? 1 : 0;
    }
    float fb = (y(2 * r) + y(r)) * 0.5f;
    if (k != 0 && s.fb_interp != 0) {
        const float t = static_cast<float>(k) / static_cast<float>(r);
        const float alt = ((1.0f - t) * y(2 * r + k) + y(r + k) + t * y(k)) * 0.5f;
        fb = fb + (alt - fb) * s.fb_blend[0];
    }
    m[d] += fb * s.fb_gain[c][0];

    const U4 ph_lo = ops_lo(s.phase), ph_hi = ops_hi(s.phase);
    const U4 x_lo = ph_lo + ops_lo(s.phase_offset) +
                    reinterpret_cast<U4>(phase_mod(F4{m[0], m[1], m[2], m[3]}));
    const U4 x_hi = ph_hi + ops_hi(s.phase_offset) +
                    reinterpret_cast<U4>(phase_mod(F4{m[4], m[5], 0.0f, 0.0f}));
    const F4 out_lo =
        ops_lo(s.nyquist_gain) * (ops_lo(s.level_ramp) + ops_lo(s.eg_level)) * poly_sine(x_lo);
    const F4 out_hi =
        ops_hi(s.nyquist_gain) * (ops_hi(s.level_ramp) + ops_hi(s.eg_level)) * poly_sine(x_hi);
    store_ops(s.phase, ph_lo + ops_lo(s.inc), ph_hi + ops_hi(s.inc));

    const F4 lat_lo = ops_lo(s.latch), lat_hi = ops_hi(s.latch);
    const F4 acc_l = lat_lo * ops_lo(s.pan_left) + lat_hi * ops_hi(s.pan_left);
    const F4 acc_r = lat_lo * ops_lo(s.pan_right) + lat_hi * ops_hi(s.pan_right);
    store_ops(s.latch, out_lo, out_hi);
    store_ops(s.history[w], out_lo, out_hi);

    s.write_index = static_cast<std::uint8_t>((w + 1) & kHistMask);
    s.sub_tick = static_cast<std::uint8_t>(k + 1 >= r ? 0 : k + 1);
    return {simd4::sum_lanes(acc_l), simd4::sum_lanes(acc_r)};
}

}  // namespace ostrel::engine::kernel_detail
