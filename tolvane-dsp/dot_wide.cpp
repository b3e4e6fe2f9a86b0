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

// The first eight samples of a ring read: the head's four (the newest) and the ring's next four.
[[gnu::always_inline]] inline F8 first_eight(const float* head, const float* x) noexcept {
    return simd8::join(simd4::load(head), simd4::load(x + 4));
}

// Sum of taps0[i] x0[i] + taps1[i] x1[i] over N taps (head0, head1: x0[0..3], x1[0..3]): even
// and odd blocks of eight taps of each branch in their own accumulators (four FMA chains).
template <std::size_t N>
float dot_taps2_wide(const float* __restrict taps0, const float* __restrict head0,
                     const float* __restrict x0, const float* __restrict taps1,
                     const float* __restrict head1, const float* __restrict x1) noexcept {
    static_assert(N % 8 == 0 && N >= 16, "whole vectors of eight taps");
    F8 acc0 = simd8::load(taps0) * first_eight(head0, x0);
    F8 acc1 = simd8::load(taps1) * first_eight(head1, x1);
    F8 acc2 = simd8::load(taps0 + 8) * simd8::load(x0 + 8);
    F8 acc3 = simd8::load(taps1 + 8) * simd8::load(x1 + 8);
    std::size_t i = 16;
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

// {sum of taps0[i] x[i], sum of taps1[i] x[i]} over N taps (head: x[0..3]), one history read
// for both.
template <std::size_t N>
DotPair dot_taps_shared_wide(const float* __restrict taps0, const float* __restrict taps1,
                             const float* __restrict head, const float* __restrict x) noexcept {
    static_assert(N % 8 == 0 && N >= 16, "whole vectors of eight taps");
    const F8 v0 = first_eight(head, x);
    const F8 w0 = simd8::load(x + 8);
    F8 acc0 = simd8::load(taps0) * v0;
    F8 acc1 = simd8::load(taps1) * v0;
    F8 acc2 = simd8::load(taps0 + 8) * w0;
    F8 acc3 = simd8::load(taps1 + 8) * w0;
    std::size_t i = 16;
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
