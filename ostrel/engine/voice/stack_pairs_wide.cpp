// The AVX2 kernel set's render of a voice with one lane group (density 2 to 4): the six
// operators run as three pairs, each pair's four lanes side by side in one 8-wide vector
// (operator a in lanes 0..3, operator b in lanes 4..7), instead of six 4-wide operators. Within a
// tick the operators do not depend on each other (modulation reads the frame of one host sample
// ago), so pairing them changes no result: the operator arithmetic is the baseline's, operation
// for operation (no contraction), and phases, outputs and history stay bit-identical; only the
// stereo sum differs by rounding (pan products accumulated with FMA, halves folded at the end).
// The sample loop and the ramp steps run inside, one call per interval.
//
// Compiled with -mavx2 -mfma -ffp-contract=off (files named *_wide.cpp); everything sits in an
// anonymous namespace and only the tables leave this object file.

#include <utility>

#include "ostrel/engine/voice/algorithms.h"
#include "ostrel/engine/voice/routing.h"
#include "ostrel/engine/voice/stack_kernel_wide.h"

namespace ostrel::engine {
namespace {

using wide::F8;
using wide::U8;
namespace simd8 = tolvane::dsp::simd8;

constexpr unsigned kMask = kHistoryFrames - 1;

#define OSTREL_PAIRS_INLINE [[gnu::always_inline]] inline

// Lanes 0..3 of rows a and b as one vector.
OSTREL_PAIRS_INLINE F8 pair(const float* a, const float* b) noexcept {
    return simd8::join(simd4::load(a), simd4::load(b));
}
OSTREL_PAIRS_INLINE U8 pair(const std::uint32_t* a, const std::uint32_t* b) noexcept {
    return __builtin_shufflevector(simd4::load(a), simd4::load(b), 0, 1, 2, 3, 4, 5, 6, 7);
}
OSTREL_PAIRS_INLINE void unpair(float* a, float* b, F8 v) noexcept {
    simd4::store(a, simd8::low(v));
    simd4::store(b, simd8::high(v));
}
OSTREL_PAIRS_INLINE void unpair(std::uint32_t* a, std::uint32_t* b, U8 v) noexcept {
    simd4::store(a, __builtin_shufflevector(v, v, 0, 1, 2, 3));
    simd4::store(b, __builtin_shufflevector(v, v, 4, 5, 6, 7));
}

// Operators A and A + 1, four lanes each. An operator without modulation has an input of exactly
// 0, whose phase modulation is 0, so a pair with one modulated operator modulates both.
template <int Alg, int A, bool AllPans>
OSTREL_PAIRS_INLINE void pair_tick(Stack& s, simd4::F4 m_a, simd4::F4 m_b, OpFrame& frame,
                                   F8& acc_l, F8& acc_r) noexcept {
    constexpr int B = A + 1;
    const U8 ph = pair(s.phase[A], s.phase[B]);
    U8 x = ph + pair(s.phase_offset[A], s.phase_offset[B]);
    if constexpr (is_modulated(Alg, A) || is_modulated(Alg, B))
        x += reinterpret_cast<U8>(wide::phase_mod(simd8::join(m_a, m_b)));
    const F8 out = pair(s.nyquist_gain[A], s.nyquist_gain[B]) *
                   (pair(s.level_ramp[A], s.level_ramp[B]) + pair(s.eg_level[A], s.eg_level[B])) *
                   wide::poly_sine(x);
    unpair(s.phase[A], s.phase[B], ph + pair(s.inc[A], s.inc[B]));
    const F8 lat = pair(s.latch[A], s.latch[B]);
    constexpr unsigned carriers = algorithm_record(Alg).carrier_mask;
    // Without AllPans a modulator's pan gains are exactly 0, so its products add nothing.
    if constexpr (AllPans || ((carriers >> A) & 1u) != 0 || ((carriers >> B) & 1u) != 0) {
        acc_l = simd8::fma(lat, pair(s.pan_left[A], s.pan_left[B]), acc_l);
        acc_r = simd8::fma(lat, pair(s.pan_right[A], s.pan_right[B]), acc_r);
    }
    unpair(s.latch[A], s.latch[B], out);
    unpair(frame[A], frame[B], out);
}

// Modulation inputs from the frame one host sample ago, pairs added in the algorithm's order.
template <int Alg, std::size_t... P>
OSTREL_PAIRS_INLINE void route(const OpFrame& frame, simd4::F4 (&m)[kOperators],
                               std::index_sequence<P...>) noexcept {
    constexpr const Algorithm& a = algorithm_record(Alg);
    (
        [&] {
            if constexpr (static_cast<int>(P) < a.pair_count)
                m[a.pairs[P][1] - 1] += simd4::load(frame[a.pairs[P][0] - 1]);
        }(),
        ...);
}

// One tick of the lane group; the stereo outputs of operators a (lanes 0..3 of the
// accumulators) and b (lanes 4..7) are added to acc_l and acc_r.
template <int Alg, bool AllPans>
OSTREL_PAIRS_INLINE void tick(Stack& s, F8& acc_l, F8& acc_r) noexcept {
    using simd4::F4;
    constexpr const Algorithm& a = algorithm_record(Alg);
    constexpr int c = a.fb_from - 1;
    constexpr int d = a.fb_to - 1;
    const unsigned w = s.write_index;
    const unsigned r = s.ticks_per_sample;
    const unsigned k = s.sub_tick;

    F4 m[kOperators] = {};
    route<Alg>(s.history[(w - r) & kMask], m, std::make_index_sequence<5>{});

    // Feedback, as the baseline's one-group kernel computes it.
    if (r >= 2 && k == 0) {
        const F4 b = feedback_blend(simd4::load(s.nyquist_gain[c]) *
                                    (simd4::load(s.level_ramp[c]) + simd4::load(s.eg_level[c])) *
                                    simd4::load(s.fb_gain[c]));
        simd4::store(s.fb_blend, b);
        int any = 0;
        for (int l = 0; l < kLaneGroup; ++l) any |= b[l] > 0.0f;
        s.fb_interp = static_cast<std::uint8_t>(any);
    }
    const F4 y_r = simd4::load(s.history[(w - r) & kMask][c]);
    const F4 y_2r = simd4::load(s.history[(w - 2 * r) & kMask][c]);
    F4 fb = (y_2r + y_r) * 0.5f;
    if (k != 0 && s.fb_interp != 0) {
        const float t = static_cast<float>(k) / static_cast<float>(r);
        const F4 alt = ((1.0f - t) * simd4::load(s.history[(w - 2 * r - k) & kMask][c]) +
                        simd4::load(s.history[(w - r - k) & kMask][c]) +
                        t * simd4::load(s.history[(w - k) & kMask][c])) *
                       0.5f;
        fb = fb + (alt - fb) * simd4::load(s.fb_blend);
    }
    m[d] += fb * simd4::load(s.fb_gain[c]);

    OpFrame& frame = s.history[w];
    pair_tick<Alg, 0, AllPans>(s, m[0], m[1], frame, acc_l, acc_r);
    pair_tick<Alg, 2, AllPans>(s, m[2], m[3], frame, acc_l, acc_r);
    pair_tick<Alg, 4, AllPans>(s, m[4], m[5], frame, acc_l, acc_r);
    s.write_index = static_cast<std::uint8_t>((w + 1) & kMask);
    s.sub_tick = static_cast<std::uint8_t>(k + 1 >= r ? 0 : k + 1);
}

// The armed ramp steps of the lane group, operator pairs as 8-wide additions (the same sums as
// advance_ramps gives).
OSTREL_PAIRS_INLINE void step_ramps(Stack& s, const MemberRamps& r, bool level, bool pan,
                                    bool phase) noexcept {
    for (int i = 0; i < kOperators; i += 2) {
        if (level)
            unpair(s.level_ramp[i], s.level_ramp[i + 1],
                   pair(s.level_ramp[i], s.level_ramp[i + 1]) + pair(r.level[i], r.level[i + 1]));
        if (pan) {
            unpair(s.pan_left[i], s.pan_left[i + 1],
                   pair(s.pan_left[i], s.pan_left[i + 1]) + pair(r.pan_left[i], r.pan_left[i + 1]));
            unpair(s.pan_right[i], s.pan_right[i + 1],
                   pair(s.pan_right[i], s.pan_right[i + 1]) +
                       pair(r.pan_right[i], r.pan_right[i + 1]));
        }
        if (phase) {
            const auto* p0 = reinterpret_cast<const std::uint32_t*>(r.phase[i]);
            const auto* p1 = reinterpret_cast<const std::uint32_t*>(r.phase[i + 1]);
            unpair(s.phase_offset[i], s.phase_offset[i + 1],
                   pair(s.phase_offset[i], s.phase_offset[i + 1]) + pair(p0, p1));
        }
    }
}

template <int Alg, bool AllPans>
void render_pairs(Stack& s, const MemberRamps& r, std::size_t n, float* out_l, float* out_r,
                  bool add) noexcept {
    const bool level = r.level_active, pan = r.pan_active, phase = r.phase_active;
    for (std::size_t t = 0; t < n; ++t) {
        F8 acc_l{}, acc_r{};
        tick<Alg, AllPans>(s, acc_l, acc_r);
        const float l = simd8::sum_lanes(acc_l), rr = simd8::sum_lanes(acc_r);
        out_l[t] = add ? out_l[t] + l : l;
        out_r[t] = add ? out_r[t] + rr : rr;
        step_ramps(s, r, level, pan, phase);
    }
}

template <bool AllPans, std::size_t... I>
constexpr std::array<StackRenderFn, kAlgorithms> make_table(std::index_sequence<I...>) {
    return {&render_pairs<static_cast<int>(I) + 1, AllPans>...};
}

#undef OSTREL_PAIRS_INLINE

}  // namespace

const std::array<StackRenderFn, kAlgorithms> kStackRender4Pairs =
    make_table<true>(std::make_index_sequence<kAlgorithms>{});
const std::array<StackRenderFn, kAlgorithms> kStackRender4PairsCarriers =
    make_table<false>(std::make_index_sequence<kAlgorithms>{});

}  // namespace ostrel::engine
