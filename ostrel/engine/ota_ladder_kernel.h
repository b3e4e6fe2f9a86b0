#pragma once
// The OTA ladder's per-sample kernel, written once over the lane type: a plain float (the
// scalar twin), a pair of 4-wide groups (the baseline set) or one 8-wide vector holding the
// same two groups (the AVX2 set). Each lane evaluates the same IEEE operations in the same
// order in every form, so their results are bit-identical. Included only by the ladder's
// sources (ota_ladder.cpp and, compiled for AVX2, ota_ladder_wide.cpp); everything sits in an
// anonymous namespace so that no function compiled for AVX2 leaves its object file.

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "ostrel/engine/ota_ladder.h"
#include "tolvane-dsp/fast_tanh.h"
#include "tolvane-dsp/simd4.h"
#if defined(__AVX2__) && defined(__FMA__)
#include "tolvane-dsp/simd8.h"
#endif

namespace ostrel::engine {

// A ladder kernel for one output tap, with or without the self-oscillation gain: runs `groups`
// 4-wide lane groups (2 or 4) over n samples and adds them into the buses.
using LadderKernel = void (*)(OtaLadderLanes&, const std::array<const float*, kFilterLanes>&,
                              std::size_t groups, std::size_t n, float* __restrict,
                              float* __restrict) noexcept;
inline constexpr std::size_t kLadderTaps = 7;

// The AVX2 set's kernels (ota_ladder_wide.cpp), indexed by tap * 2 + (gain ? 1 : 0). Only for a
// CPU that runs AVX2 and FMA.
extern const std::array<LadderKernel, kLadderTaps * 2> kLadderKernelsWide;

namespace {  // NOLINT(google-build-namespaces): internal linkage per including source, on purpose

using tolvane::dsp::simd4::F4;
using tolvane::dsp::simd4::I4;

// Output taps: which combination of u, y1..y4 a mode and slope read.
enum Tap : int { kLp2, kLp4, kHp2, kHp4, kBp2, kBp4, kNotch };

// Per-lane helpers with one overload for a plain float and one for a 4-wide group; both
// evaluate the same IEEE operations in the same order.
inline float abs_of(float v) noexcept {
    return std::fabs(v);
}
inline F4 abs_of(F4 v) noexcept {
    return tolvane::dsp::simd4::abs(v);
}

template <class T>
inline T splat(float x) noexcept {
    if constexpr (sizeof(T) == sizeof(float)) {
        return x;
    } else {
        return tolvane::dsp::simd4::splat(x);
    }
}

// Comparisons and selection, spelled as functions so that the pair of groups below can
// provide them too.
inline bool greater_eq(float a, float b) noexcept {
    return a >= b;
}
inline I4 greater_eq(F4 a, F4 b) noexcept {
    return a >= b;
}
inline bool greater(float a, float b) noexcept {
    return a > b;
}
inline I4 greater(F4 a, F4 b) noexcept {
    return a > b;
}
inline float max_of(float a, float b) noexcept {
    return a > b ? a : b;
}
inline F4 max_of(F4 a, F4 b) noexcept {
    return __builtin_ia32_maxps(a, b);
}
inline float select(bool m, float a, float b) noexcept {
    return m ? a : b;
}
inline F4 select(I4 m, F4 a, F4 b) noexcept {
    return m ? a : b;
}

// Two 4-wide groups as one value of the pair type V, and the groups back.
template <class V>
V join_groups(F4 a, F4 b) noexcept;

#if defined(__AVX2__) && defined(__FMA__)
// One 8-wide vector holds the same two 4-wide groups as the pair below (lanes 0..3 the first,
// 4..7 the second), with the same per-lane operations.
using tolvane::dsp::simd8::F8;
using tolvane::dsp::simd8::I8;
[[gnu::always_inline]] inline F8 abs_of(F8 v) noexcept {
    return tolvane::dsp::simd8::abs(v);
}
template <>
[[gnu::always_inline]] inline F8 splat<F8>(float x) noexcept {
    return tolvane::dsp::simd8::splat(x);
}
[[gnu::always_inline]] inline I8 greater_eq(F8 a, F8 b) noexcept {
    return a >= b;
}
[[gnu::always_inline]] inline I8 greater(F8 a, F8 b) noexcept {
    return a > b;
}
[[gnu::always_inline]] inline F8 max_of(F8 a, F8 b) noexcept {
    return tolvane::dsp::simd8::max(a, b);
}
[[gnu::always_inline]] inline F8 select(I8 m, F8 a, F8 b) noexcept {
    return m ? a : b;
}
template <>
[[gnu::always_inline]] inline F8 join_groups<F8>(F4 a, F4 b) noexcept {
    return tolvane::dsp::simd8::join(a, b);
}
[[gnu::always_inline]] inline F4 first_group(F8 v) noexcept {
    return tolvane::dsp::simd8::low(v);
}
[[gnu::always_inline]] inline F4 second_group(F8 v) noexcept {
    return tolvane::dsp::simd8::high(v);
}
#endif

// Two groups side by side: the kernel is written once and, instantiated on this pair, the
// compiler interleaves the two groups' independent chains instruction by instruction.
struct F4x2 {
    F4 a, b;
};
struct I4x2 {
    I4 a, b;
};
inline F4x2 operator+(F4x2 x, F4x2 y) noexcept {
    return {x.a + y.a, x.b + y.b};
}
inline F4x2 operator-(F4x2 x, F4x2 y) noexcept {
    return {x.a - y.a, x.b - y.b};
}
inline F4x2 operator*(F4x2 x, F4x2 y) noexcept {
    return {x.a * y.a, x.b * y.b};
}
inline F4x2 operator/(F4x2 x, F4x2 y) noexcept {
    return {x.a / y.a, x.b / y.b};
}
inline F4x2 operator+(float x, F4x2 y) noexcept {
    return {x + y.a, x + y.b};
}
inline F4x2 operator-(float x, F4x2 y) noexcept {
    return {x - y.a, x - y.b};
}
inline F4x2 operator*(float x, F4x2 y) noexcept {
    return {x * y.a, x * y.b};
}
inline F4x2 operator+(F4x2 x, float y) noexcept {
    return {x.a + y, x.b + y};
}
inline F4x2 abs_of(F4x2 v) noexcept {
    return {abs_of(v.a), abs_of(v.b)};
}
inline I4x2 greater_eq(F4x2 x, F4x2 y) noexcept {
    return {x.a >= y.a, x.b >= y.b};
}
inline F4x2 max_of(F4x2 x, F4x2 y) noexcept {
    return {max_of(x.a, y.a), max_of(x.b, y.b)};
}
inline I4x2 greater(F4x2 x, F4x2 y) noexcept {
    return {x.a > y.a, x.b > y.b};
}
inline F4x2 select(I4x2 m, F4x2 x, F4x2 y) noexcept {
    return {m.a ? x.a : y.a, m.b ? x.b : y.b};
}
template <>
inline F4x2 join_groups<F4x2>(F4 a, F4 b) noexcept {
    return {a, b};
}
inline F4 first_group(F4x2 v) noexcept {
    return v.a;
}
inline F4 second_group(F4x2 v) noexcept {
    return v.b;
}
template <>
inline F4x2 splat<F4x2>(float x) noexcept {
    return {F4{x, x, x, x}, F4{x, x, x, x}};
}

// Non-finite input becomes 0; the rest is clamped to +-kLadderInputLimit. The vector form
// uses the SSE min/max instructions, which equal the scalar comparisons for non-NaN input.
inline float sanitize(float x) noexcept {
    x = x == x ? x : 0.0f;
    x = x < kLadderInputLimit ? x : kLadderInputLimit;
    return x > -kLadderInputLimit ? x : -kLadderInputLimit;
}
inline F4 sanitize(F4 x) noexcept {
    x = std::bit_cast<F4>(std::bit_cast<I4>(x) & (x == x));
    x = __builtin_ia32_minps(x, splat<F4>(kLadderInputLimit));
    return __builtin_ia32_maxps(x, splat<F4>(-kLadderInputLimit));
}

// Square of the stage gain's clip point, rounded as v * v is: every v >= kFastTanhClip has
// v * v >= kClipSquared.
constexpr float kClipSquared = tolvane::dsp::kFastTanhClip * tolvane::dsp::kFastTanhClip;

// Stage gain tanh(v) / v for v = |d y|: the rational tanh divided by v below the clip point,
// 1 / v above it. One division either way. Both polynomials are evaluated in Estrin form on
// v^2 and v^4, which shortens the dependency chain through the ladder's stages. peak keeps
// the largest v^2 seen. Without Clip the clip point is not tested: the result equals the
// clipping form's wherever v stays below it, which the caller checks on peak.
template <bool Clip, class T>
[[gnu::always_inline]] inline T stage_gain(T dy, T& peak) noexcept {
    const T v2 = dy * dy;
    peak = max_of(peak, v2);
    const T v4 = v2 * v2;
    const T num = (10395.0f + 1260.0f * v2) + 21.0f * v4;
    const T den = (10395.0f + 4725.0f * v2) + v4 * (210.0f + v2);
    if constexpr (Clip) {
        const T v = abs_of(dy);
        const auto big = greater_eq(v, splat<T>(tolvane::dsp::kFastTanhClip));
        const T one = splat<T>(1.0f);
        return select(big, one, num) / select(big, v, den);
    } else {
        return num / den;
    }
}

template <class T>
struct LadderRegs {
    T s1, s2, s3, s4;  // integrator states
    T q1, q2, q3, q4;  // stage gains of the previous sample
    T g, k, d;
    T omg;  // 1 - G
    T kg;   // k G
    T ko;   // k (1 - G)
    T kg4;  // k G^4
    T gain, step;
    T peak;  // largest (d y)^2 at a stage input since it was last set to 0
};

// One stage: gain from the drive argument d y_in, output G q y_in + (1 - G) s, state update.
template <bool Clip, class T>
[[gnu::always_inline]] inline T ladder_stage(LadderRegs<T>& r, T& q, T& s, T os, T y_in) noexcept {
    q = stage_gain<Clip>(r.d * y_in, r.peak);
    const T y = q * (r.g * y_in) + os;
    s = 2.0f * y - s;
    return y;
}

// One sample of one lane or lane group; x is a sanitised input sample.
//
// The feedback solve u = (x - k S) / (1 + k G^4 q1 q2 q3 q4) uses S, the fourth stage's output
// for zero input, split as S = G q4 C + (1 - G) s4 with C the third stage's output for zero
// input. C, the gain products and k G q4 C are ready before the previous sample's last stage
// has finished, so only k (1 - G) s4 and the division wait for it.
template <int Out, bool Gain, bool Clip, class T>
[[gnu::always_inline]] inline T ladder_tick(LadderRegs<T>& r, T x) noexcept {
    if constexpr (Gain) {
        r.gain = r.gain + r.step;
        const T floor = splat<T>(0.001f);
        x = x / select(greater(r.gain, floor), r.gain, floor);
    }
    const T os1 = r.omg * r.s1;
    const T os2 = r.omg * r.s2;
    const T os3 = r.omg * r.s3;
    const T os4 = r.omg * r.s4;
    const T c = r.g * r.q3 * (r.g * r.q2 * os1 + os2) + os3;
    const T num = (x - r.kg * r.q4 * c) - r.ko * r.s4;
    const T u = num / (1.0f + r.kg4 * r.q1 * r.q2 * r.q3 * r.q4);
    const T y1 = ladder_stage<Clip>(r, r.q1, r.s1, os1, u);
    const T y2 = ladder_stage<Clip>(r, r.q2, r.s2, os2, y1);
    T out;
    if constexpr (Out == kLp2) {
        out = y2;
    } else if constexpr (Out == kHp2) {
        out = u - 2.0f * y1 + y2;
    } else if constexpr (Out == kBp2) {
        out = 2.0f * (y1 - y2);
    } else if constexpr (Out == kNotch) {
        out = u - 2.0f * y1 + 2.0f * y2;
    }
    // Stages 3 and 4 always run: the feedback comes from stage 4 at either slope.
    const T y3 = ladder_stage<Clip>(r, r.q3, r.s3, os3, y2);
    const T y4 = ladder_stage<Clip>(r, r.q4, r.s4, os4, y3);
    if constexpr (Out == kLp4) {
        out = y4;
    } else if constexpr (Out == kHp4) {
        out = u - 4.0f * y1 + 6.0f * y2 - 4.0f * y3 + y4;
    } else if constexpr (Out == kBp4) {
        out = 4.0f * (y2 - 2.0f * y3 + y4);
    }
    if constexpr (Gain) {
        out = out * r.gain;
    }
    return out;
}

template <class T>
LadderRegs<T> load_regs(const OtaLadderLanes& l, std::size_t i) noexcept {
    LadderRegs<T> r;
    auto get = [i](const std::array<float, kFilterLanes>& a) {
        if constexpr (sizeof(T) == sizeof(float)) {
            return a[i];
        } else {
            return tolvane::dsp::simd4::load(a.data() + i);
        }
    };
    r.s1 = get(l.s[0]);
    r.s2 = get(l.s[1]);
    r.s3 = get(l.s[2]);
    r.s4 = get(l.s[3]);
    r.q1 = get(l.sigma[0]);
    r.q2 = get(l.sigma[1]);
    r.q3 = get(l.sigma[2]);
    r.q4 = get(l.sigma[3]);
    r.g = get(l.g);
    r.k = get(l.k);
    r.d = get(l.d);
    r.gain = get(l.gain);
    r.step = get(l.gain_step);
    r.peak = splat<T>(0.0f);
    r.omg = 1.0f - r.g;
    r.kg = r.k * r.g;
    r.ko = r.k * r.omg;
    const T g2 = r.g * r.g;
    r.kg4 = r.k * (g2 * g2);
    return r;
}

template <class T>
void store_regs(OtaLadderLanes& l, std::size_t i, const LadderRegs<T>& r) noexcept {
    auto put = [i](std::array<float, kFilterLanes>& a, T v) {
        if constexpr (sizeof(T) == sizeof(float)) {
            a[i] = v;
        } else {
            tolvane::dsp::simd4::store(a.data() + i, v);
        }
    };
    put(l.s[0], r.s1);
    put(l.s[1], r.s2);
    put(l.s[2], r.s3);
    put(l.s[3], r.s4);
    put(l.sigma[0], r.q1);
    put(l.sigma[1], r.q2);
    put(l.sigma[2], r.q3);
    put(l.sigma[3], r.q4);
    put(l.gain, r.gain);
}

[[maybe_unused]] std::size_t groups_for(std::size_t slots) noexcept {
    return slots > kFilterLaneWidth ? kFilterGroups : kFilterGroups / 2;
}

// Samples per pass of the vector kernel: inputs are gathered and outputs summed in passes of
// this many samples, around the recursion that runs them sample by sample.
constexpr std::size_t kPass = 32;

// Gathers group samples t0..t0+n of the group's four lanes into one vector per sample,
// sanitised, four samples at a time with a 4x4 transpose.
[[gnu::always_inline]] inline void gather_group(const float* const* p, std::size_t t0,
                                                std::size_t n, F4* x) noexcept {
    std::size_t t = 0;
    for (; t + 4 <= n; t += 4) {
        const F4 a = tolvane::dsp::simd4::load(p[0] + t0 + t);
        const F4 b = tolvane::dsp::simd4::load(p[1] + t0 + t);
        const F4 c = tolvane::dsp::simd4::load(p[2] + t0 + t);
        const F4 d = tolvane::dsp::simd4::load(p[3] + t0 + t);
        const F4 ab_lo = __builtin_shuffle(a, b, I4{0, 4, 1, 5});
        const F4 ab_hi = __builtin_shuffle(a, b, I4{2, 6, 3, 7});
        const F4 cd_lo = __builtin_shuffle(c, d, I4{0, 4, 1, 5});
        const F4 cd_hi = __builtin_shuffle(c, d, I4{2, 6, 3, 7});
        x[t] = sanitize(__builtin_shuffle(ab_lo, cd_lo, I4{0, 1, 4, 5}));
        x[t + 1] = sanitize(__builtin_shuffle(ab_lo, cd_lo, I4{2, 3, 6, 7}));
        x[t + 2] = sanitize(__builtin_shuffle(ab_hi, cd_hi, I4{0, 1, 4, 5}));
        x[t + 3] = sanitize(__builtin_shuffle(ab_hi, cd_hi, I4{2, 3, 6, 7}));
    }
    for (; t < n; ++t) {
        const std::size_t i = t0 + t;
        x[t] = sanitize(F4{p[0][i], p[1][i], p[2][i], p[3][i]});
    }
}

// bus[t] += (y[t][0] + y[t][1]) + (y[t][2] + y[t][3]) for t < n, four samples at a time.
inline void add_group(const F4* y, std::size_t n, float* __restrict bus) noexcept {
    std::size_t t = 0;
    for (; t + 4 <= n; t += 4) {
        const F4 p01 = __builtin_shuffle(y[t], y[t + 1], I4{0, 2, 4, 6}) +
                       __builtin_shuffle(y[t], y[t + 1], I4{1, 3, 5, 7});
        const F4 p23 = __builtin_shuffle(y[t + 2], y[t + 3], I4{0, 2, 4, 6}) +
                       __builtin_shuffle(y[t + 2], y[t + 3], I4{1, 3, 5, 7});
        const F4 sum = __builtin_shuffle(p01, p23, I4{0, 2, 4, 6}) +
                       __builtin_shuffle(p01, p23, I4{1, 3, 5, 7});
        tolvane::dsp::simd4::store(bus + t, tolvane::dsp::simd4::load(bus + t) + sum);
    }
    for (; t < n; ++t) bus[t] += (y[t][0] + y[t][1]) + (y[t][2] + y[t][3]);
}

// Moves two groups' registers into one pair (V: F4x2 or F8) and back.
template <class V>
[[gnu::always_inline]] inline LadderRegs<V> pair_regs(const LadderRegs<F4>& a,
                                                      const LadderRegs<F4>& b) noexcept {
    LadderRegs<V> r;
    r.s1 = join_groups<V>(a.s1, b.s1);
    r.s2 = join_groups<V>(a.s2, b.s2);
    r.s3 = join_groups<V>(a.s3, b.s3);
    r.s4 = join_groups<V>(a.s4, b.s4);
    r.q1 = join_groups<V>(a.q1, b.q1);
    r.q2 = join_groups<V>(a.q2, b.q2);
    r.q3 = join_groups<V>(a.q3, b.q3);
    r.q4 = join_groups<V>(a.q4, b.q4);
    r.g = join_groups<V>(a.g, b.g);
    r.k = join_groups<V>(a.k, b.k);
    r.d = join_groups<V>(a.d, b.d);
    r.omg = join_groups<V>(a.omg, b.omg);
    r.kg = join_groups<V>(a.kg, b.kg);
    r.ko = join_groups<V>(a.ko, b.ko);
    r.kg4 = join_groups<V>(a.kg4, b.kg4);
    r.gain = join_groups<V>(a.gain, b.gain);
    r.step = join_groups<V>(a.step, b.step);
    r.peak = join_groups<V>(a.peak, b.peak);
    return r;
}
template <class V>
[[gnu::always_inline]] inline void unpair_regs(const LadderRegs<V>& r, LadderRegs<F4>& a,
                                               LadderRegs<F4>& b) noexcept {
    a.s1 = first_group(r.s1);
    a.s2 = first_group(r.s2);
    a.s3 = first_group(r.s3);
    a.s4 = first_group(r.s4);
    a.q1 = first_group(r.q1);
    a.q2 = first_group(r.q2);
    a.q3 = first_group(r.q3);
    a.q4 = first_group(r.q4);
    a.gain = first_group(r.gain);
    b.s1 = second_group(r.s1);
    b.s2 = second_group(r.s2);
    b.s3 = second_group(r.s3);
    b.s4 = second_group(r.s4);
    b.q1 = second_group(r.q1);
    b.q2 = second_group(r.q2);
    b.q3 = second_group(r.q3);
    b.q4 = second_group(r.q4);
    b.gain = second_group(r.gain);
}

// One pass of m samples of every pair, the pairs advancing together sample by sample: their
// chains are independent, so one pair's divisions overlap the other's.
template <int Out, bool Gain, bool Clip, class V, std::size_t Pairs>
inline void run_pass(LadderRegs<V> (&r)[Pairs], const F4 (*x)[kPass], F4 (*y)[kPass],
                     std::size_t m) noexcept {
    for (std::size_t t = 0; t < m; ++t) {
        for (std::size_t p = 0; p < Pairs; ++p) {
            const V v =
                ladder_tick<Out, Gain, Clip>(r[p], join_groups<V>(x[2 * p][t], x[2 * p + 1][t]));
            y[2 * p][t] = first_group(v);
            y[2 * p + 1][t] = second_group(v);
        }
    }
}

inline bool any_at_clip(F4 peak) noexcept {
    return __builtin_ia32_movmskps(std::bit_cast<F4>(peak >= kClipSquared)) != 0;
}
template <class V>
[[gnu::always_inline]] inline bool any_at_clip(V peak) noexcept {
    return any_at_clip(first_group(peak)) || any_at_clip(second_group(peak));
}

// The groups in use run two at a time as a pair (0 with 1, 2 with 3), so the two groups'
// independent chains interleave instruction by instruction. Groups 0 and 2 feed the left bus,
// 1 and 3 the right bus.
//
// Stages seldom reach the clip point of their gains (only with strong drive or resonance), so
// a pass first runs without the clip test; if any stage input reached it, the pass is run
// again from the same start with the test, and so are the rest of the call's passes. A voice
// whose lanes reached it is marked (saturating) so that its next block starts with the test.
// Either way the output is exactly that of the clipping kernel.
template <int Out, bool Gain, class V, std::size_t Groups>
void run_groups(OtaLadderLanes& lanes, const std::array<const float*, kFilterLanes>& in,
                std::size_t n, float* __restrict bus_left, float* __restrict bus_right) noexcept {
    constexpr std::size_t Pairs = Groups / 2;
    constexpr std::size_t Slots = Pairs * kFilterLaneWidth;
    LadderRegs<F4> r4[Groups];
    for (std::size_t g = 0; g < Groups; ++g) r4[g] = load_regs<F4>(lanes, g * kFilterLaneWidth);
    LadderRegs<V> r[Pairs];
    for (std::size_t p = 0; p < Pairs; ++p) r[p] = pair_regs<V>(r4[2 * p], r4[2 * p + 1]);
    bool clip = false;
    for (std::size_t slot = 0; slot < Slots; ++slot) clip = clip || lanes.saturating[slot];
    V peak[Pairs];
    for (V& pk : peak) pk = splat<V>(0.0f);
    F4 x[Groups][kPass];
    F4 y[Groups][kPass];
    for (std::size_t t0 = 0; t0 < n; t0 += kPass) {
        const std::size_t m = n - t0 < kPass ? n - t0 : kPass;
        for (std::size_t g = 0; g < Groups; ++g) {
            gather_group(in.data() + g * kFilterLaneWidth, t0, m, x[g]);
        }
        if (!clip) {
            LadderRegs<V> start[Pairs];
            for (std::size_t p = 0; p < Pairs; ++p) start[p] = r[p];
            run_pass<Out, Gain, false>(r, x, y, m);
            for (std::size_t p = 0; p < Pairs; ++p) {
                clip = clip || any_at_clip(r[p].peak);
            }
            if (clip) {
                for (std::size_t p = 0; p < Pairs; ++p) r[p] = start[p];
            }
        }
        if (clip) run_pass<Out, Gain, true>(r, x, y, m);
        for (std::size_t p = 0; p < Pairs; ++p) {
            peak[p] = max_of(peak[p], r[p].peak);
            r[p].peak = splat<V>(0.0f);
        }
        for (std::size_t g = 0; g < Groups; ++g) {
            add_group(y[g], m, (g % kFilterChannels == 0 ? bus_left : bus_right) + t0);
        }
    }
    for (std::size_t p = 0; p < Pairs; ++p) unpair_regs(r[p], r4[2 * p], r4[2 * p + 1]);
    for (std::size_t g = 0; g < Groups; ++g) store_regs(lanes, g * kFilterLaneWidth, r4[g]);
    for (std::size_t slot = 0; slot < Slots; ++slot) {
        const V& pk = peak[slot / kFilterLaneWidth];
        const std::size_t j = slot % kFilterLaneWidth;
        lanes.saturating[slot] =
            first_group(pk)[j] >= kClipSquared || second_group(pk)[j] >= kClipSquared;
    }
}

template <int Out, bool Gain, class V>
void run_vector(OtaLadderLanes& lanes, const std::array<const float*, kFilterLanes>& in,
                std::size_t groups, std::size_t n, float* __restrict bus_left,
                float* __restrict bus_right) noexcept {
    if (groups > kFilterChannels) {
        run_groups<Out, Gain, V, kFilterGroups>(lanes, in, n, bus_left, bus_right);
    } else {
        run_groups<Out, Gain, V, kFilterChannels>(lanes, in, n, bus_left, bus_right);
    }
}

template <int Out, bool Gain>
void run_scalar(OtaLadderLanes& lanes, const std::array<const float*, kFilterLanes>& in,
                std::size_t groups, std::size_t n, float* __restrict bus_left,
                float* __restrict bus_right) noexcept {
    float out[kFilterLaneWidth][kMaxStackBlock];
    for (std::size_t grp = 0; grp < groups; ++grp) {
        for (std::size_t j = 0; j < kFilterLaneWidth; ++j) {
            const std::size_t lane = grp * kFilterLaneWidth + j;
            LadderRegs<float> r = load_regs<float>(lanes, lane);
            for (std::size_t t = 0; t < n; ++t) {
                out[j][t] = ladder_tick<Out, Gain, true>(r, sanitize(in[lane][t]));
            }
            store_regs(lanes, lane, r);
        }
        float* bus = (grp % kFilterChannels == 0) ? bus_left : bus_right;
        for (std::size_t t = 0; t < n; ++t) {
            bus[t] += (out[0][t] + out[1][t]) + (out[2][t] + out[3][t]);
        }
    }
}

}  // namespace
}  // namespace ostrel::engine
