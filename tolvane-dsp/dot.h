#pragma once
// Dot products of float buffers for the polyphase FIR filters.
//   dot_f32: any length, the 4-wide kernel (tail handled scalar-wise), and its scalar twin.
//   dot_taps, dot_taps2, dot_taps_shared: 4-wide kernels over a fixed number of taps N (a
//   multiple of 4), fully unrolled; the taps must be 16-byte aligned, the samples may sit at
//   any alignment. Their scalar twins are sums of dot_f32_scalar.
// Any thread; no state.

#include <cstddef>

#include "tolvane-dsp/simd4.h"

namespace tolvane::dsp {

float dot_f32(const float* __restrict a, const float* __restrict b, std::size_t n) noexcept;
float dot_f32_scalar(const float* __restrict a, const float* __restrict b, std::size_t n) noexcept;

struct DotPair {
    float first;
    float second;
};

namespace dot_detail {

using simd4::F4;
using simd4::load_aligned;
using simd4::sum_lanes;
inline F4 load_any(const float* p) noexcept {
    return simd4::load(p);
}

}  // namespace dot_detail

// The four newest samples of a FIR ring, newest first, kept as one 16-byte record beside the
// ring. A ring read that starts at the sample just written would load it with a wider load than
// the store that wrote it, which cannot be forwarded and waits for the store to reach the
// cache; the kernels below read those four samples from the head instead, stored whole and
// loaded whole. The ring keeps every sample as before.
struct alignas(16) RingHead {
    float v[4] = {};
    void push(float x) noexcept {
        simd4::F4 h = simd4::load_aligned(v);
        h = __builtin_shufflevector(h, h, 0, 0, 1, 2);
        h[0] = x;
        simd4::store(v, h);
    }
    void clear() noexcept { simd4::store(v, simd4::F4{}); }
};

// Every accumulator starts as +0 plus its first product, the sum a loop from zero forms.

// Sum of taps[i] x[i] over N taps, where head holds x[0..3] (the ring's newest samples).
template <std::size_t N>
[[gnu::noinline]] inline float dot_taps(const float* __restrict taps, const float* __restrict head,
                                        const float* __restrict x) noexcept {
    static_assert(N % 8 == 0, "two accumulators of 4 lanes");
    using namespace dot_detail;
    F4 acc0 = F4{} + load_aligned(taps) * load_aligned(head);
    F4 acc1 = F4{} + load_aligned(taps + 4) * load_any(x + 4);
#pragma GCC unroll 32
    for (std::size_t i = 8; i < N; i += 8) {
        acc0 += load_aligned(taps + i) * load_any(x + i);
        acc1 += load_aligned(taps + i + 4) * load_any(x + i + 4);
    }
    return sum_lanes(acc0 + acc1);
}

// Sum of taps0[i] x0[i] + taps1[i] x1[i] over N taps: two polyphase branches at once; head0 and
// head1 hold x0[0..3] and x1[0..3].
template <std::size_t N>
[[gnu::noinline]] inline float dot_taps2(const float* __restrict taps0,
                                         const float* __restrict head0, const float* __restrict x0,
                                         const float* __restrict taps1,
                                         const float* __restrict head1,
                                         const float* __restrict x1) noexcept {
    static_assert(N % 8 == 0, "two accumulators of 4 lanes per branch");
    using namespace dot_detail;
    F4 acc0 = F4{} + load_aligned(taps0) * load_aligned(head0);
    F4 acc1 = F4{} + load_aligned(taps1) * load_aligned(head1);
    F4 acc2 = F4{} + load_aligned(taps0 + 4) * load_any(x0 + 4);
    F4 acc3 = F4{} + load_aligned(taps1 + 4) * load_any(x1 + 4);
#pragma GCC unroll 32
    for (std::size_t i = 8; i < N; i += 8) {
        acc0 += load_aligned(taps0 + i) * load_any(x0 + i);
        acc1 += load_aligned(taps1 + i) * load_any(x1 + i);
        acc2 += load_aligned(taps0 + i + 4) * load_any(x0 + i + 4);
        acc3 += load_aligned(taps1 + i + 4) * load_any(x1 + i + 4);
    }
    return sum_lanes((acc0 + acc2) + (acc1 + acc3));
}

// {sum of taps0[i] x[i], sum of taps1[i] x[i]} over N taps: two phases reading one history;
// head holds x[0..3].
template <std::size_t N>
[[gnu::noinline]] inline DotPair dot_taps_shared(const float* __restrict taps0,
                                                 const float* __restrict taps1,
                                                 const float* __restrict head,
                                                 const float* __restrict x) noexcept {
    static_assert(N % 8 == 0, "two accumulators of 4 lanes per phase");
    using namespace dot_detail;
    const F4 h = load_aligned(head);
    const F4 w0 = load_any(x + 4);
    F4 acc0 = F4{} + load_aligned(taps0) * h;
    F4 acc1 = F4{} + load_aligned(taps1) * h;
    F4 acc2 = F4{} + load_aligned(taps0 + 4) * w0;
    F4 acc3 = F4{} + load_aligned(taps1 + 4) * w0;
#pragma GCC unroll 32
    for (std::size_t i = 8; i < N; i += 8) {
        const F4 v = load_any(x + i);
        const F4 w = load_any(x + i + 4);
        acc0 += load_aligned(taps0 + i) * v;
        acc1 += load_aligned(taps1 + i) * v;
        acc2 += load_aligned(taps0 + i + 4) * w;
        acc3 += load_aligned(taps1 + i + 4) * w;
    }
    return {sum_lanes(acc0 + acc2), sum_lanes(acc1 + acc3)};
}

// The fixed-length kernels the steep FIR filters call, as function pointers, so an instance can
// run the AVX2 forms (dot_wide.cpp) instead of the 4-wide ones.
using DotTaps2Fn = float (*)(const float* __restrict, const float* __restrict,
                             const float* __restrict, const float* __restrict,
                             const float* __restrict, const float* __restrict) noexcept;
using DotSharedFn = DotPair (*)(const float* __restrict, const float* __restrict,
                                const float* __restrict, const float* __restrict) noexcept;

// dot_taps2<88> and dot_taps_shared<48> on 8-wide vectors with FMA (two accumulators per sum;
// the sums differ from the 4-wide kernels' by float rounding). Only for a CPU that runs AVX2
// and FMA: the caller checks.
extern const DotTaps2Fn kDotTaps2Wide88;
extern const DotSharedFn kDotSharedWide48;

}  // namespace tolvane::dsp
