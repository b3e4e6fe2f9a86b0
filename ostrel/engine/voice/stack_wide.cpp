// The 8-lane operator stack kernels as one 8-wide vector: the AVX2 kernel set. Compiled with
// -mavx2 -mfma -ffp-contract=off (this file only). The operator arithmetic matches the baseline
// kernels exactly, lane for lane, so phases, operator outputs and history are bit-identical
// between kernel sets and feedback loops cannot amplify a difference; only the stereo sum
// differs, by float rounding: the pan products are accumulated with FMA and the eight lanes are
// folded in another order.
//
// Every kernel sits in an anonymous namespace and only the tables are exported, so no inline
// function compiled for AVX2 here can be picked by the linker for baseline code.

#include <utility>

#include "ostrel/engine/voice/algorithms.h"
#include "ostrel/engine/voice/simd_wide.h"
#include "ostrel/engine/voice/stack.h"

namespace ostrel::engine {
namespace {

using wide::F8;
using wide::U8;

using Frame = float[kOperators][kLanes];  // operator outputs of one tick, per lane
constexpr unsigned kHistMask = kHistoryFrames - 1;

constexpr bool is_modulated(int alg, int op) noexcept {
    const Algorithm& a = algorithm_record(alg);
    if (a.fb_to - 1 == op) return true;
    for (int p = 0; p < a.pair_count; ++p)
        if (a.pairs[p][1] - 1 == op) return true;
    return false;
}

// Modulation inputs from the frame one host sample ago, pairs added in the algorithm's order.
template <int Alg, std::size_t... P>
[[gnu::always_inline]] inline void route_wide(const Frame& frame, F8 (&m)[kOperators],
                                              std::index_sequence<P...>) noexcept {
    constexpr const Algorithm& a = algorithm_record(Alg);
    (
        [&] {
            if constexpr (static_cast<int>(P) < a.pair_count)
                m[a.pairs[P][1] - 1] += wide::load_f8(frame[a.pairs[P][0] - 1]);
        }(),
        ...);
}

template <int Alg, int Op, bool AllPans>
[[gnu::always_inline]] inline void operator_tick(Stack& s, F8 m, Frame& frame, F8& acc_l,
                                                 F8& acc_r) noexcept {
    const U8 ph = wide::load_u8(s.phase[Op]);
    U8 x = ph + wide::load_u8(s.phase_offset[Op]);
    if constexpr (is_modulated(Alg, Op)) x += reinterpret_cast<U8>(wide::phase_mod(m));
    const F8 out = wide::load_f8(s.nyquist_gain[Op]) *
                   (wide::load_f8(s.level_ramp[Op]) + wide::load_f8(s.eg_level[Op])) *
                   wide::poly_sine(x);
    wide::store_u8(s.phase[Op], ph + wide::load_u8(s.inc[Op]));
    const F8 lat = wide::load_f8(s.latch[Op]);
    if constexpr (AllPans || ((algorithm_record(Alg).carrier_mask >> Op) & 1u) != 0) {
        acc_l = wide::fma8(lat, wide::load_f8(s.pan_left[Op]), acc_l);
        acc_r = wide::fma8(lat, wide::load_f8(s.pan_right[Op]), acc_r);
    }
    wide::store_f8(s.latch[Op], out);
    wide::store_f8(frame[Op], out);
}

template <int Alg, bool AllPans>
StereoSample stack_tick_wide(Stack& s) noexcept {
    constexpr const Algorithm& a = algorithm_record(Alg);
    constexpr int c = a.fb_from - 1;
    constexpr int d = a.fb_to - 1;
    const unsigned w = s.write_index;
    const unsigned r = s.ticks_per_sample;
    const unsigned k = s.sub_tick;

    F8 m[kOperators] = {};
    route_wide<Alg>(s.history[(w - r) & kHistMask], m, std::make_index_sequence<5>{});

    // Feedback, as the baseline kernels compute it.
    if (r >= 2 && k == 0) {
        const F8 b =
            wide::feedback_blend(wide::load_f8(s.nyquist_gain[c]) *
                                 (wide::load_f8(s.level_ramp[c]) + wide::load_f8(s.eg_level[c])) *
                                 wide::load_f8(s.fb_gain[c]));
        wide::store_f8(s.fb_blend, b);
        s.fb_interp = static_cast<std::uint8_t>(wide::any_lane(b > 0.0f));
    }
    const F8 y_r = wide::load_f8(s.history[(w - r) & kHistMask][c]);
    const F8 y_2r = wide::load_f8(s.history[(w - 2 * r) & kHistMask][c]);
    F8 fb = (y_2r + y_r) * 0.5f;
    if (k != 0 && s.fb_interp != 0) {
        const float t = static_cast<float>(k) / static_cast<float>(r);
        const F8 alt = ((1.0f - t) * wide::load_f8(s.history[(w - 2 * r - k) & kHistMask][c]) +
                        wide::load_f8(s.history[(w - r - k) & kHistMask][c]) +
                        t * wide::load_f8(s.history[(w - k) & kHistMask][c])) *
                       0.5f;
        fb = fb + (alt - fb) * wide::load_f8(s.fb_blend);
    }
    m[d] += fb * wide::load_f8(s.fb_gain[c]);

    F8 acc_l{}, acc_r{};
    Frame& frame = s.history[w];
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (operator_tick<Alg, static_cast<int>(I), AllPans>(s, m[I], frame, acc_l, acc_r), ...);
    }
    (std::make_index_sequence<kOperators>{});
    s.write_index = static_cast<std::uint8_t>((w + 1) & kHistMask);
    s.sub_tick = static_cast<std::uint8_t>(k + 1 >= r ? 0 : k + 1);
    return {wide::hsum_f8(acc_l), wide::hsum_f8(acc_r)};
}

template <bool AllPans, std::size_t... I>
constexpr std::array<StackTickFn, kAlgorithms> make_wide_table(std::index_sequence<I...>) {
    return {&stack_tick_wide<static_cast<int>(I) + 1, AllPans>...};
}

}  // namespace

const std::array<StackTickFn, kAlgorithms> kStackTick8Wide =
    make_wide_table<true>(std::make_index_sequence<kAlgorithms>{});
const std::array<StackTickFn, kAlgorithms> kStackTick8WideCarriers =
    make_wide_table<false>(std::make_index_sequence<kAlgorithms>{});

}  // namespace ostrel::engine
