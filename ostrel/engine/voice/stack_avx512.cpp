// The AVX-512 kernel set's tables of 8-lane operator stack kernels: two operators per 16-wide
// vector (stack_kernel_avx512.h). Compiled with -mavx512f -mavx512vl -mavx512dq -mavx2 -mfma
// -ffp-contract=off (files named *_avx512.cpp); only the tables leave this object file, so no
// inline function compiled for AVX-512 here can be picked by the linker for other code.

#include "ostrel/engine/voice/stack_kernel_avx512.h"

namespace ostrel::engine {
namespace {

template <bool AllPans, std::size_t... I>
constexpr std::array<StackTickFn, kAlgorithms> make_avx512_table(std::index_sequence<I...>) {
    return {&stack_tick_avx512<static_cast<int>(I) + 1, AllPans>...};
}

// The ramps step after each tick (step_ramps_avx512).
template <int Alg, bool AllPans>
void stack_render_avx512(Stack& s, const MemberRamps& r, std::size_t n, float* out_l, float* out_r,
                         bool add) noexcept {
    const bool level = r.level_active, pan = r.pan_active, phase = r.phase_active;
    for (std::size_t t = 0; t < n; ++t) {
        F8 acc_l{}, acc_r{};
        stack_tick_pairs_lanes<Alg, AllPans>(s, acc_l, acc_r);
        const float l = simd8::sum_lanes(acc_l), rr = simd8::sum_lanes(acc_r);
        out_l[t] = add ? out_l[t] + l : l;
        out_r[t] = add ? out_r[t] + rr : rr;
        step_ramps_avx512(s, r, level, pan, phase);
    }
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
