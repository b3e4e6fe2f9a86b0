// The AVX-512 kernel set's tables of 8-lane operator stack kernels: two operators per 16-wide
// vector (stack_kernel_avx512.h). Compiled with -mavx512f -mavx512vl -mavx512dq -mavx2 -mfma
// -ffp-contract=off (files named *_avx512.cpp); only the tables leave this object file, so no
// inline function compiled for AVX-512 here can be picked by the linker for other code.

#include <algorithm>

#include "ostrel/engine/voice/stack_kernel_avx512.h"

namespace ostrel::engine {
namespace {

template <bool AllPans, std::size_t... I>
constexpr std::array<StackTickFn, kAlgorithms> make_avx512_table(std::index_sequence<I...>) {
    return {&stack_tick_avx512<static_cast<int>(I) + 1, AllPans>...};
}

// The lane sums of eight vectors at once: lane t of the result is simd8::sum_lanes(v[t]), the
// same additions in the same order ((l0 + l4) + (l1 + l5)) + ((l2 + l6) + (l3 + l7)), with the
// vectors transposed on the way instead of one horizontal sum per vector.
[[gnu::always_inline]] inline F8 sum_lanes8(const F8 (&v)[8]) noexcept {
    F8 s[4];
    for (int t = 0; t < 4; ++t) {
        const F8 lo = __builtin_shufflevector(v[t], v[t + 4], 0, 1, 2, 3, 8, 9, 10, 11);
        const F8 hi = __builtin_shufflevector(v[t], v[t + 4], 4, 5, 6, 7, 12, 13, 14, 15);
        s[t] = lo + hi;
    }
    F8 u[2];
    for (int t = 0; t < 2; ++t) {
        const F8 even = __builtin_shufflevector(s[2 * t], s[2 * t + 1], 0, 2, 8, 10, 4, 6, 12, 14);
        const F8 odd = __builtin_shufflevector(s[2 * t], s[2 * t + 1], 1, 3, 9, 11, 5, 7, 13, 15);
        u[t] = even + odd;
    }
    const F8 even = __builtin_shufflevector(u[0], u[1], 0, 2, 8, 10, 4, 6, 12, 14);
    const F8 odd = __builtin_shufflevector(u[0], u[1], 1, 3, 9, 11, 5, 7, 13, 15);
    return even + odd;
}

// The ramps step after each tick (step_ramps_avx512); the rows they and the ticks change stay in
// registers until the end of the call. The stereo sums of eight ticks are taken
// together (sum_lanes8): the values stack_tick_avx512 returns, bit for bit.
template <int Alg, bool AllPans, bool OneTick>
[[gnu::always_inline]] inline void render_ticks(Stack& s, const MemberRamps& r, std::size_t n,
                                                float* out_l, float* out_r, bool add) noexcept {
    const bool level = r.level_active, pan = r.pan_active, phase = r.phase_active;
    PairRegs g;
    load_regs(s, g);
    for (std::size_t t0 = 0; t0 < n; t0 += 8) {
        const std::size_t len = std::min<std::size_t>(8, n - t0);
        F8 acc_l[8] = {}, acc_r[8] = {};
        for (std::size_t t = 0; t < len; ++t) {
            stack_tick_pairs_lanes<Alg, AllPans, OneTick>(s, g, acc_l[t], acc_r[t]);
            step_ramps_avx512(s, g, r, level, pan, phase);
        }
        const F8 l = sum_lanes8(acc_l), rr = sum_lanes8(acc_r);
        if (len == 8) {
            simd8::store(out_l + t0, add ? simd8::load(out_l + t0) + l : l);
            simd8::store(out_r + t0, add ? simd8::load(out_r + t0) + rr : rr);
        } else {
            for (std::size_t t = 0; t < len; ++t) {
                out_l[t0 + t] = add ? out_l[t0 + t] + l[t] : l[t];
                out_r[t0 + t] = add ? out_r[t0 + t] + rr[t] : rr[t];
            }
        }
    }
    store_regs(s, g);
}

template <int Alg, bool AllPans>
void stack_render_avx512(Stack& s, const MemberRamps& r, std::size_t n, float* out_l, float* out_r,
                         bool add) noexcept {
    if (s.ticks_per_sample == 1)
        render_ticks<Alg, AllPans, true>(s, r, n, out_l, out_r, add);
    else
        render_ticks<Alg, AllPans, false>(s, r, n, out_l, out_r, add);
}

template <bool AllPans, std::size_t... I>
constexpr std::array<StackRenderFn, kAlgorithms> make_render_table(std::index_sequence<I...>) {
    return {&stack_render_avx512<static_cast<int>(I) + 1, AllPans>...};
}

}  // namespace

const std::array<StackTickFn, kAlgorithms> kStackTick8Avx512 =
    make_avx512_table<true>(std::make_index_sequence<kAlgorithms>{});
const std::array<StackTickFn, kAlgorithms> kStackTick8Avx512Carriers =
    make_avx512_table<false>(std::make_index_sequence<kAlgorithms>{});
const std::array<StackRenderFn, kAlgorithms> kStackRender8Avx512 =
    make_render_table<true>(std::make_index_sequence<kAlgorithms>{});
const std::array<StackRenderFn, kAlgorithms> kStackRender8Avx512Carriers =
    make_render_table<false>(std::make_index_sequence<kAlgorithms>{});

}  // namespace ostrel::engine
