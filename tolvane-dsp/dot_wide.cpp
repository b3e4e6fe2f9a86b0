// The steep FIR filters' dot products on 8-wide vectors with FMA, for the AVX2 kernel set.
// Compiled with -mavx2 -mfma -ffp-contract=off (files named *_wide.cpp); the kernels sit in an
// anonymous namespace and only the function pointers leave this object file, so no function
// compiled for AVX2 here can be picked by the linker for baseline code.

#include "tolvane-dsp/dot.h"
#include "tolvane-dsp/simd8.h"

namespace tolvane::dsp {
namespace {

namespace simd8 = tolvane::dsp::simd8;
using simd8::F8;

// Sum of taps0[i] x0[i] + taps1[i] x1[i] over N taps: even and odd blocks of eight taps of each
// branch in their own accumulators (four independent FMA chains).
template <std::size_t N>
float dot_taps2_wide(const float* __restrict taps0, const float* __restrict x0,
                     const float* __restrict taps1, const float* __restrict x1) noexcept {
    static_assert(N % 8 == 0, "whole vectors of eight taps");
    F8 acc0{}, acc1{}, acc2{}, acc3{};
    std::size_t i = 0;
#pragma GCC unroll 16
    for (; i + 16 <= N; i += 16) {
        acc0 = simd8::fma(simd8::load(taps0 + i), simd8::load(x0 + i), acc0);
        acc1 = simd8::fma(simd8::load(taps1 + i), simd8::load(x1 + i), acc1);
        acc2 = simd8::fma(simd8::load(taps0 + i + 8), simd8::load(x0 + i + 8), acc2);
        acc3 = simd8::fma(simd8::load(taps1 + i + 8), simd8::load(x1 + i + 8), acc3);
    }
    if constexpr (N % 16 != 0) {
        acc0 = simd8::fma(simd8::load(taps0 + i), simd8::load(x0 + i), acc0);
        acc1 = simd8::fma(simd8::load(taps1 + i), simd8::load(x1 + i), acc1);
    }
    return simd8::sum_lanes((acc0 + acc2) + (acc1 + acc3));
}

// {sum of taps0[i] x[i], sum of taps1[i] x[i]} over N taps, one history read for both.
template <std::size_t N>
DotPair dot_taps_shared_wide(const float* __restrict taps0, const float* __restrict taps1,
                             const float* __restrict x) noexcept {
    static_assert(N % 8 == 0, "whole vectors of eight taps");
    F8 acc0{}, acc1{}, acc2{}, acc3{};
    std::size_t i = 0;
#pragma GCC unroll 16
    for (; i + 16 <= N; i += 16) {
        const F8 v = simd8::load(x + i);
        const F8 w = simd8::load(x + i + 8);
        acc0 = simd8::fma(simd8::load(taps0 + i), v, acc0);
        acc1 = simd8::fma(simd8::load(taps1 + i), v, acc1);
        acc2 = simd8::fma(simd8::load(taps0 + i + 8), w, acc2);
        acc3 = simd8::fma(simd8::load(taps1 + i + 8), w, acc3);
    }
    if constexpr (N % 16 != 0) {
        const F8 v = simd8::load(x + i);
        acc0 = simd8::fma(simd8::load(taps0 + i), v, acc0);
        acc1 = simd8::fma(simd8::load(taps1 + i), v, acc1);
    }
    return {simd8::sum_lanes(acc0 + acc2), simd8::sum_lanes(acc1 + acc3)};
}

}  // namespace

const DotTaps2Fn kDotTaps2Wide88 = &dot_taps2_wide<88>;
const DotSharedFn kDotSharedWide48 = &dot_taps_shared_wide<48>;

}  // namespace tolvane::dsp
