// The AVX2 kernel set's render of eight packed density-1 voices (VoiceQuad at capacity 8): the
// 8-wide stack kernel with the members' outputs kept per lane, and the members' ramp steps as
// 8-wide additions. Compiled with -mavx2 -mfma -ffp-contract=off (files named *_wide.cpp); only
// the tables leave this object file.

#include "ostrel/engine/voice/stack_kernel_wide.h"
#include "ostrel/engine/voice/voice_quad.h"

namespace ostrel::engine {
namespace {

template <int Alg, bool AllPans>
void octet_render(Stack& s, const QuadRamps& r, std::size_t n, float* out_l,
                  float* out_r) noexcept {
    const bool level = r.level_active, pan = r.pan_active, phase = r.phase_active;
    for (std::size_t t = 0; t < n; ++t) {
        F8 acc_l{}, acc_r{};
        stack_tick_wide_lanes<Alg, AllPans>(s, acc_l, acc_r);
        simd8::store(out_l + kLanes * t, acc_l);
        simd8::store(out_r + kLanes * t, acc_r);
        // The ramps step after the tick, as for a voice rendered on its own.
        step_ramps_wide(s, r, level, pan, phase);
    }
}

template <bool AllPans, std::size_t... I>
constexpr std::array<QuadRenderFn, kAlgorithms> make_octet_table(std::index_sequence<I...>) {
    return {&octet_render<static_cast<int>(I) + 1, AllPans>...};
}

// Two packs in one loop, tick for tick, so one pack's independent tick fills the vector units
// while the other's waits on its previous tick. Each pack's arithmetic is exactly its own
// render's.
template <int Alg, bool AllPans>
void octet_pair_render(Stack& a, const QuadRamps& ra, Stack& b, const QuadRamps& rb, std::size_t n,
                       float* a_l, float* a_r, float* b_l, float* b_r) noexcept {
    for (std::size_t t = 0; t < n; ++t) {
        F8 al{}, ar{}, bl{}, br{};
        stack_tick_wide_lanes<Alg, AllPans>(a, al, ar);
        stack_tick_wide_lanes<Alg, AllPans>(b, bl, br);
        simd8::store(a_l + kLanes * t, al);
        simd8::store(a_r + kLanes * t, ar);
        simd8::store(b_l + kLanes * t, bl);
        simd8::store(b_r + kLanes * t, br);
        step_ramps_wide(a, ra, ra.level_active, ra.pan_active, ra.phase_active);
        step_ramps_wide(b, rb, rb.level_active, rb.pan_active, rb.phase_active);
    }
}

template <bool AllPans, std::size_t... I>
constexpr std::array<QuadPairRenderFn, kAlgorithms> make_pair_table(std::index_sequence<I...>) {
    return {&octet_pair_render<static_cast<int>(I) + 1, AllPans>...};
}

}  // namespace

const std::array<QuadRenderFn, kAlgorithms> kOctetRenderWide =
    make_octet_table<true>(std::make_index_sequence<kAlgorithms>{});
const std::array<QuadRenderFn, kAlgorithms> kOctetRenderWideCarriers =
    make_octet_table<false>(std::make_index_sequence<kAlgorithms>{});
const std::array<QuadPairRenderFn, kAlgorithms> kOctetPairRenderWide =
    make_pair_table<true>(std::make_index_sequence<kAlgorithms>{});
const std::array<QuadPairRenderFn, kAlgorithms> kOctetPairRenderWideCarriers =
    make_pair_table<false>(std::make_index_sequence<kAlgorithms>{});

}  // namespace ostrel::engine
