// The AVX-512 kernel set's render of eight packed density-1 voices (VoiceQuad at capacity 8):
// the operator-pair kernel of stack_kernel_avx512.h with the members' outputs kept per lane,
// and the members' ramp steps as 16-wide additions. Compiled with -mavx512f -mavx512vl
// -mavx512dq -mavx2 -mfma -ffp-contract=off (files named *_avx512.cpp); only the tables leave
// this object file.

#include "ostrel/engine/voice/stack_kernel_avx512.h"
#include "ostrel/engine/voice/voice_quad.h"

namespace ostrel::engine {
namespace {

template <int Alg, bool AllPans, bool OneTick>
[[gnu::always_inline]] inline void render_ticks(Stack& s, const QuadRamps& r, std::size_t n,
                                                float* out_l, float* out_r) noexcept {
    const bool level = r.level_active, pan = r.pan_active, phase = r.phase_active;
    PairRegs g;
    load_regs(s, g);
    for (std::size_t t = 0; t < n; ++t) {
        F8 acc_l{}, acc_r{};
        stack_tick_pairs_lanes<Alg, AllPans, OneTick>(s, g, acc_l, acc_r);
        simd8::store(out_l + kLanes * t, acc_l);
        simd8::store(out_r + kLanes * t, acc_r);
        // The ramps step after the tick, as for a voice rendered on its own.
        step_ramps_avx512(s, g, r, level, pan, phase);
    }
    store_regs(s, g);
}

// A host sample of one tick (no oversampling) lets the modulation read the previous tick's
// outputs from registers.
template <int Alg, bool AllPans>
void octet_render_avx512(Stack& s, const QuadRamps& r, std::size_t n, float* out_l,
                         float* out_r) noexcept {
    if (s.ticks_per_sample == 1)
        render_ticks<Alg, AllPans, true>(s, r, n, out_l, out_r);
    else
        render_ticks<Alg, AllPans, false>(s, r, n, out_l, out_r);
}

template <bool AllPans, std::size_t... I>
constexpr std::array<QuadRenderFn, kAlgorithms> make_octet_table(std::index_sequence<I...>) {
    return {&octet_render_avx512<static_cast<int>(I) + 1, AllPans>...};
}

// Two packs in one loop, tick for tick: each pack's tick waits on its previous tick (at one
// tick per host sample the modulation reads the outputs just computed), so alone a pack leaves
// the vector units idle for much of that chain; the other pack's independent tick fills them.
// Each pack's arithmetic is exactly its own render's.
template <int Alg, bool AllPans, bool OneTick>
[[gnu::always_inline]] inline void render_pair_ticks(Stack& a, const QuadRamps& ra, Stack& b,
                                                     const QuadRamps& rb, std::size_t n, float* a_l,
                                                     float* a_r, float* b_l, float* b_r) noexcept {
    PairRegs ga, gb;
    load_regs(a, ga);
    load_regs(b, gb);
    for (std::size_t t = 0; t < n; ++t) {
        F8 al{}, ar{}, bl{}, br{};
        stack_tick_pairs_lanes<Alg, AllPans, OneTick>(a, ga, al, ar);
        stack_tick_pairs_lanes<Alg, AllPans, OneTick>(b, gb, bl, br);
        simd8::store(a_l + kLanes * t, al);
        simd8::store(a_r + kLanes * t, ar);
        simd8::store(b_l + kLanes * t, bl);
        simd8::store(b_r + kLanes * t, br);
        step_ramps_avx512(a, ga, ra, ra.level_active, ra.pan_active, ra.phase_active);
        step_ramps_avx512(b, gb, rb, rb.level_active, rb.pan_active, rb.phase_active);
    }
    store_regs(a, ga);
    store_regs(b, gb);
}

template <int Alg, bool AllPans>
void octet_pair_render_avx512(Stack& a, const QuadRamps& ra, Stack& b, const QuadRamps& rb,
                              std::size_t n, float* a_l, float* a_r, float* b_l,
                              float* b_r) noexcept {
    if (a.ticks_per_sample == 1)
        render_pair_ticks<Alg, AllPans, true>(a, ra, b, rb, n, a_l, a_r, b_l, b_r);
    else
        render_pair_ticks<Alg, AllPans, false>(a, ra, b, rb, n, a_l, a_r, b_l, b_r);
}

template <bool AllPans, std::size_t... I>
constexpr std::array<QuadPairRenderFn, kAlgorithms> make_pair_table(std::index_sequence<I...>) {
    return {&octet_pair_render_avx512<static_cast<int>(I) + 1, AllPans>...};
}

}  // namespace

const std::array<QuadRenderFn, kAlgorithms> kOctetRenderAvx512 =
    make_octet_table<true>(std::make_index_sequence<kAlgorithms>{});
const std::array<QuadRenderFn, kAlgorithms> kOctetRenderAvx512Carriers =
    make_octet_table<false>(std::make_index_sequence<kAlgorithms>{});
const std::array<QuadPairRenderFn, kAlgorithms> kOctetPairRenderAvx512 =
    make_pair_table<true>(std::make_index_sequence<kAlgorithms>{});
const std::array<QuadPairRenderFn, kAlgorithms> kOctetPairRenderAvx512Carriers =
    make_pair_table<false>(std::make_index_sequence<kAlgorithms>{});

}  // namespace ostrel::engine
