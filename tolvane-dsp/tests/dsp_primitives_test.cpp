// Fast tanh, anti-aliased tanh, the vector dot product and the delay ring.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "tolvane-dsp/adaa_tanh.h"
#include "tolvane-dsp/delay_ring.h"
#include "tolvane-dsp/dot.h"
#include "tolvane-dsp/fast_tanh.h"
#include "tolvane-dsp/smoothing.h"

namespace tolvane::dsp {
namespace {

TEST(FastTanh, CloseToTanhOddBoundedAndClipped) {
    float prev = -2.0f;
    for (int i = -6000; i <= 6000; ++i) {
        const float x = i * 0.001f;
        const float y = fast_tanh(x);
        EXPECT_NEAR(y, std::tanh(x), 8e-4f) << x;
        EXPECT_EQ(y, -fast_tanh(-x)) << x;
        EXPECT_LE(std::fabs(y), 1.0f);
        EXPECT_GE(y, prev - 1e-6f) << x;  // monotonic to float rounding
        prev = y;
    }
    EXPECT_EQ(fast_tanh(4.3731f), 1.0f);
    EXPECT_EQ(fast_tanh(-100.0f), -1.0f);
    EXPECT_EQ(fast_tanh(std::numeric_limits<float>::infinity()), 1.0f);
    EXPECT_EQ(fast_tanh(std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

// Exact mean of tanh between a and b, in double.
double tanh_mean(double a, double b) {
    if (std::fabs(a - b) < 1e-9) return std::tanh(a);
    auto logcosh = [](double v) {
        return std::fabs(v) + std::log1p(std::exp(-2.0 * std::fabs(v))) - std::log(2.0);
    };
    return (logcosh(b) - logcosh(a)) / (b - a);
}

TEST(AdaaTanh, EqualInputsGiveTanhInEveryBranch) {
    for (float x : {0.0f, 0.1f, -0.3f, 0.49f, 0.7f, -2.0f, 3.5f, 10.0f}) {
        AdaaTanh a;
        a.reset(x);
        EXPECT_NEAR(a.process(x), std::tanh(x), 5e-6f) << x;
    }
}

TEST(AdaaTanh, MatchesExactDividedDifferenceAcrossBranches) {
    // Pairs chosen to hit the series, the close-sample and the log branches (cached and not).
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> small(-0.49f, 0.49f);
    std::uniform_real_distribution<float> wide(-8.0f, 8.0f);
    AdaaTanh a;
    double prev = 0.0;
    for (int i = 0; i < 4000; ++i) {
        const float x = (i / 500) % 2 == 0
                            ? small(rng)
                            : (i % 7 == 0 ? static_cast<float>(prev) + 0.0005f : wide(rng));
        const float y = a.process(x);
        EXPECT_NEAR(y, tanh_mean(prev, x), 2e-4) << prev << " -> " << x;
        prev = x;
    }
}

TEST(AdaaTanh, SmallInputsAverageAndHugeInputsStayFinite) {
    AdaaTanh a;
    a.reset(0.001f);
    EXPECT_NEAR(a.process(0.003f), 0.002f, 1e-7f);
    AdaaTanh b;
    for (float x : {1e30f, -1e30f, std::numeric_limits<float>::infinity(),
                    std::numeric_limits<float>::quiet_NaN(), 5.0f}) {
        const float y = b.process(x);
        EXPECT_TRUE(std::isfinite(y));
        EXPECT_LE(std::fabs(y), 1.0f);
    }
}

// Two channels at once equal two single calls bit for bit, through the series range, the
// other branches, switches between them and hostile input.
TEST(AdaaTanh, PairEqualsTwoSingleCalls) {
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> small(-0.45f, 0.45f);
    std::uniform_real_distribution<float> wide(-6.0f, 6.0f);
    AdaaTanh pa, pb, sa, sb;
    for (int i = 0; i < 20000; ++i) {
        const bool loud = (i / 300) % 3 == 2;
        float xa = loud ? wide(rng) : small(rng);
        float xb = (i / 170) % 4 == 3 ? wide(rng) : small(rng);
        if (i % 997 == 0) xa = std::numeric_limits<float>::quiet_NaN();
        if (i % 1499 == 0) xb = 1e30f;
        const AdaaTanh::Pair p = AdaaTanh::process_pair(pa, pb, xa, xb);
        const float ya = sa.process(xa);
        const float yb = sb.process(xb);
        ASSERT_EQ(std::bit_cast<std::uint32_t>(p.a), std::bit_cast<std::uint32_t>(ya)) << i;
        ASSERT_EQ(std::bit_cast<std::uint32_t>(p.b), std::bit_cast<std::uint32_t>(yb)) << i;
    }
}

TEST(Dot, VectorKernelMatchesScalarTwinOnOddLengths) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> a(101);
    std::vector<float> b(101);
    for (auto& v : a) v = d(rng);
    for (auto& v : b) v = d(rng);
    for (std::size_t n : {0u, 1u, 3u, 4u, 5u, 7u, 8u, 9u, 13u, 48u, 85u, 88u, 100u}) {
        for (std::size_t offset : {0u, 1u}) {  // offset 1 makes every load unaligned
            EXPECT_NEAR(dot_f32(a.data() + offset, b.data() + offset, n),
                        dot_f32_scalar(a.data() + offset, b.data() + offset, n), 1e-5f)
                << n << " at offset " << offset;
        }
    }
}

// The fixed-length kernels of the FIR filters against sums of the scalar twin, with the
// samples at every alignment and their first four also in a ring head.
template <std::size_t N>
void check_fixed_dot_kernels(const std::vector<float>& a, const std::vector<float>& b) {
    alignas(16) std::array<float, N> t0{};
    alignas(16) std::array<float, N> t1{};
    for (std::size_t i = 0; i < N; ++i) {
        t0[i] = a[i];
        t1[i] = a[N + i];
    }
    const bool wide = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    for (std::size_t off = 0; off < 4; ++off) {
        const float* x0 = b.data() + off;
        const float* x1 = b.data() + N + 3 * off + 1;
        RingHead h0, h1;
        for (int k = 3; k >= 0; --k) {
            h0.push(x0[k]);
            h1.push(x1[k]);
        }
        const float want0 = dot_f32_scalar(t0.data(), x0, N);
        const float want1 = dot_f32_scalar(t1.data(), x1, N);
        const float want_shared1 = dot_f32_scalar(t1.data(), x0, N);
        EXPECT_NEAR(dot_taps<N>(t0.data(), h0.v, x0), want0, 1e-5f) << N << " " << off;
        EXPECT_NEAR(dot_taps2<N>(t0.data(), h0.v, x0, t1.data(), h1.v, x1), want0 + want1, 1e-5f)
            << N << " " << off;
        const DotPair p = dot_taps_shared<N>(t0.data(), t1.data(), h0.v, x0);
        EXPECT_NEAR(p.first, want0, 1e-5f) << N << " " << off;
        EXPECT_NEAR(p.second, want_shared1, 1e-5f) << N << " " << off;
        // The AVX2 forms the steep filters run on that kernel set, where the CPU has it.
        if constexpr (N == 88) {
            if (wide) {
                EXPECT_NEAR(kDotTaps2Wide88(t0.data(), h0.v, x0, t1.data(), h1.v, x1),
                            want0 + want1, 1e-5f)
                    << off;
            }
        }
        if constexpr (N == 48) {
            if (wide) {
                const DotPair w = kDotSharedWide48(t0.data(), t1.data(), h0.v, x0);
                EXPECT_NEAR(w.first, want0, 1e-5f) << off;
                EXPECT_NEAR(w.second, want_shared1, 1e-5f) << off;
            }
        }
    }
}

TEST(Dot, FixedLengthKernelsMatchScalarTwin) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> a(200);
    std::vector<float> b(200);
    for (auto& v : a) v = d(rng);
    for (auto& v : b) v = d(rng);
    check_fixed_dot_kernels<16>(a, b);
    check_fixed_dot_kernels<48>(a, b);
    check_fixed_dot_kernels<88>(a, b);
}

TEST(Ring, SizedToPowerOfTwoAndReadsWholeAndFractionalDelays) {
    EXPECT_EQ(Ring(192000).size(), 262144u);
    EXPECT_EQ(Ring(0).size(), 2u);
    Ring r(64);
    for (int i = 0; i < 100; ++i) r.push(static_cast<float>(i));  // a ramp: newest is 99
    EXPECT_EQ(r.at(0), 99.0f);
    EXPECT_EQ(r.read_cubic(0.0), 99.0f);
    EXPECT_EQ(r.read_cubic(10.0), 89.0f);
    // Catmull-Rom reproduces a straight line exactly.
    EXPECT_NEAR(r.read_cubic(10.25), 88.75f, 1e-4f);
    EXPECT_NEAR(r.read_cubic(30.5), 68.5f, 1e-4f);
    r.clear();
    EXPECT_EQ(r.read_cubic(5.5), 0.0f);
}

}  // namespace
}  // namespace tolvane::dsp

namespace tolvane::dsp {
namespace {

TEST(Smoothing, ReachesItsTargetExactlyInBothDirections) {
    // Small coefficients stall a float one-pole short of a target near 1; the smoother must
    // still arrive exactly.
    for (double seconds : {0.005, 0.03, 0.5}) {
        for (float target : {1.0f, 0.5f, 0.0f, 1.9952624f}) {
            const float k = one_pole_coeff(seconds, 192000.0);
            float v = target == 0.0f ? 1.0f : 0.0f;
            long steps = 0;
            while (v != target && steps < 100000000) {
                smooth_toward(v, target, k);
                ++steps;
            }
            EXPECT_EQ(v, target) << seconds << " " << target;
        }
    }
    EXPECT_NEAR(one_pole_coeff(0.01, 48000.0), 1.0 - std::exp(-1.0 / 480.0), 1e-9);
    EXPECT_NEAR(one_pole_coeff(0.0, 48000.0), 1.0 - std::exp(-1.0),
                1e-7);  // time floored at one sample
}

}  // namespace
}  // namespace tolvane::dsp
