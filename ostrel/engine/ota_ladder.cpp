#include "ostrel/engine/ota_ladder.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "ostrel/engine/voice/simd.h"
#include "tolvane-dsp/fast_tanh.h"

namespace ostrel::engine {

namespace {

// Output taps: which combination of u, y1..y4 a mode and slope read.
enum Tap : int { kLp2, kLp4, kHp2, kHp4, kBp2, kBp4, kNotch };

Tap tap_of(FilterMode mode, FilterSlope slope) noexcept {
    const bool four = slope == FilterSlope::FourPole;
    switch (mode) {
        case FilterMode::Hp:
            return four ? kHp4 : kHp2;
        case FilterMode::Bp:
            return four ? kBp4 : kBp2;
        case FilterMode::Notch:
            return kNotch;
        case FilterMode::Lp:
        default:
            return four ? kLp4 : kLp2;
    }
}

// Per-lane helpers with one overload for a plain float and one for a 4-wide group; both
// evaluate the same IEEE operations in the same order.
inline float abs_of(float v) noexcept {
    return std::fabs(v);
}
inline F4 abs_of(F4 v) noexcept {
    return std::bit_cast<F4>(std::bit_cast<I4>(v) & 0x7fffffff);
}

template <class T>
inline T splat(float x) noexcept {
    if constexpr (sizeof(T) == sizeof(float)) {
        return x;
    } else {
        return T{x, x, x, x};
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
            return load_f4(a.data() + i);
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
            store_f4(a.data() + i, v);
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

std::size_t groups_for(std::size_t slots) noexcept {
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
        const F4 a = load_f4(p[0] + t0 + t);
        const F4 b = load_f4(p[1] + t0 + t);
        const F4 c = load_f4(p[2] + t0 + t);
        const F4 d = load_f4(p[3] + t0 + t);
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
        store_f4(bus + t, load_f4(bus + t) + sum);
    }
    for (; t < n; ++t) bus[t] += (y[t][0] + y[t][1]) + (y[t][2] + y[t][3]);
}

// Moves two groups' registers into one pair and back.
inline LadderRegs<F4x2> pair_regs(const LadderRegs<F4>& a, const LadderRegs<F4>& b) noexcept {
    LadderRegs<F4x2> r;
    r.s1 = {a.s1, b.s1};
    r.s2 = {a.s2, b.s2};
    r.s3 = {a.s3, b.s3};
    r.s4 = {a.s4, b.s4};
    r.q1 = {a.q1, b.q1};
    r.q2 = {a.q2, b.q2};
    r.q3 = {a.q3, b.q3};
    r.q4 = {a.q4, b.q4};
    r.g = {a.g, b.g};
    r.k = {a.k, b.k};
    r.d = {a.d, b.d};
    r.omg = {a.omg, b.omg};
    r.kg = {a.kg, b.kg};
    r.ko = {a.ko, b.ko};
    r.kg4 = {a.kg4, b.kg4};
    r.gain = {a.gain, b.gain};
    r.step = {a.step, b.step};
    r.peak = {a.peak, b.peak};
    return r;
}
inline void unpair_regs(const LadderRegs<F4x2>& r, LadderRegs<F4>& a, LadderRegs<F4>& b) noexcept {
    a.s1 = r.s1.a;
    a.s2 = r.s2.a;
    a.s3 = r.s3.a;
    a.s4 = r.s4.a;
    a.q1 = r.q1.a;
    a.q2 = r.q2.a;
    a.q3 = r.q3.a;
    a.q4 = r.q4.a;
    a.gain = r.gain.a;
    b.s1 = r.s1.b;
    b.s2 = r.s2.b;
    b.s3 = r.s3.b;
    b.s4 = r.s4.b;
    b.q1 = r.q1.b;
    b.q2 = r.q2.b;
    b.q3 = r.q3.b;
    b.q4 = r.q4.b;
    b.gain = r.gain.b;
}

// One pass of m samples of every pair, the pairs advancing together sample by sample: their
// chains are independent, so one pair's divisions overlap the other's.
template <int Out, bool Gain, bool Clip, std::size_t Pairs>
inline void run_pass(LadderRegs<F4x2> (&r)[Pairs], const F4 (*x)[kPass], F4 (*y)[kPass],
                     std::size_t m) noexcept {
    for (std::size_t t = 0; t < m; ++t) {
        for (std::size_t p = 0; p < Pairs; ++p) {
            const F4x2 v = ladder_tick<Out, Gain, Clip>(r[p], F4x2{x[2 * p][t], x[2 * p + 1][t]});
            y[2 * p][t] = v.a;
            y[2 * p + 1][t] = v.b;
        }
    }
}

inline bool any_at_clip(F4 peak) noexcept {
    return __builtin_ia32_movmskps(std::bit_cast<F4>(peak >= kClipSquared)) != 0;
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
template <int Out, bool Gain, std::size_t Groups>
void run_groups(OtaLadderLanes& lanes, const std::array<const float*, kFilterLanes>& in,
                std::size_t n, float* __restrict bus_left, float* __restrict bus_right) noexcept {
    constexpr std::size_t Pairs = Groups / 2;
    constexpr std::size_t Slots = Pairs * kFilterLaneWidth;
    LadderRegs<F4> r4[Groups];
    for (std::size_t g = 0; g < Groups; ++g) r4[g] = load_regs<F4>(lanes, g * kFilterLaneWidth);
    LadderRegs<F4x2> r[Pairs];
    for (std::size_t p = 0; p < Pairs; ++p) r[p] = pair_regs(r4[2 * p], r4[2 * p + 1]);
    bool clip = false;
    for (std::size_t slot = 0; slot < Slots; ++slot) clip = clip || lanes.saturating[slot];
    F4x2 peak[Pairs];
    for (F4x2& pk : peak) pk = splat<F4x2>(0.0f);
    F4 x[Groups][kPass];
    F4 y[Groups][kPass];
    for (std::size_t t0 = 0; t0 < n; t0 += kPass) {
        const std::size_t m = n - t0 < kPass ? n - t0 : kPass;
        for (std::size_t g = 0; g < Groups; ++g) {
            gather_group(in.data() + g * kFilterLaneWidth, t0, m, x[g]);
        }
        if (!clip) {
            LadderRegs<F4x2> start[Pairs];
            for (std::size_t p = 0; p < Pairs; ++p) start[p] = r[p];
            run_pass<Out, Gain, false>(r, x, y, m);
            for (std::size_t p = 0; p < Pairs; ++p) {
                clip = clip || any_at_clip(r[p].peak.a) || any_at_clip(r[p].peak.b);
            }
            if (clip) {
                for (std::size_t p = 0; p < Pairs; ++p) r[p] = start[p];
            }
        }
        if (clip) run_pass<Out, Gain, true>(r, x, y, m);
        for (std::size_t p = 0; p < Pairs; ++p) {
            peak[p] = max_of(peak[p], r[p].peak);
            r[p].peak = splat<F4x2>(0.0f);
        }
        for (std::size_t g = 0; g < Groups; ++g) {
            add_group(y[g], m, (g % kFilterChannels == 0 ? bus_left : bus_right) + t0);
        }
    }
    for (std::size_t p = 0; p < Pairs; ++p) unpair_regs(r[p], r4[2 * p], r4[2 * p + 1]);
    for (std::size_t g = 0; g < Groups; ++g) store_regs(lanes, g * kFilterLaneWidth, r4[g]);
    for (std::size_t slot = 0; slot < Slots; ++slot) {
        const F4x2& pk = peak[slot / kFilterLaneWidth];
        const std::size_t j = slot % kFilterLaneWidth;
        lanes.saturating[slot] = pk.a[j] >= kClipSquared || pk.b[j] >= kClipSquared;
    }
}

template <int Out, bool Gain>
void run_vector(OtaLadderLanes& lanes, const std::array<const float*, kFilterLanes>& in,
                std::size_t groups, std::size_t n, float* __restrict bus_left,
                float* __restrict bus_right) noexcept {
    if (groups > kFilterChannels) {
        run_groups<Out, Gain, kFilterGroups>(lanes, in, n, bus_left, bus_right);
    } else {
        run_groups<Out, Gain, kFilterChannels>(lanes, in, n, bus_left, bus_right);
    }
}

template <int Out, bool Gain>
void run_scalar(OtaLadderLanes& lanes, const std::array<const float*, kFilterLanes>& in,
                std::size_t groups, std::size_t n, float* __restrict bus_left,
                float* __restrict bus_right) noexcept {
    float out[kFilterLaneWidth][kFilterMaxStackBlock];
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

using Kernel = void (*)(OtaLadderLanes&, const std::array<const float*, kFilterLanes>&, std::size_t,
                        std::size_t, float* __restrict, float* __restrict) noexcept;

template <template <int, bool> class Pick>
Kernel pick_kernel(Tap tap, bool gain) noexcept {
    switch (tap) {
        case kLp2:
            return gain ? Pick<kLp2, true>::fn : Pick<kLp2, false>::fn;
        case kHp2:
            return gain ? Pick<kHp2, true>::fn : Pick<kHp2, false>::fn;
        case kHp4:
            return gain ? Pick<kHp4, true>::fn : Pick<kHp4, false>::fn;
        case kBp2:
            return gain ? Pick<kBp2, true>::fn : Pick<kBp2, false>::fn;
        case kBp4:
            return gain ? Pick<kBp4, true>::fn : Pick<kBp4, false>::fn;
        case kNotch:
            return gain ? Pick<kNotch, true>::fn : Pick<kNotch, false>::fn;
        case kLp4:
        default:
            return gain ? Pick<kLp4, true>::fn : Pick<kLp4, false>::fn;
    }
}

template <int Out, bool Gain>
struct VectorKernel {
    static constexpr Kernel fn = &run_vector<Out, Gain>;
};
template <int Out, bool Gain>
struct ScalarKernel {
    static constexpr Kernel fn = &run_scalar<Out, Gain>;
};

}  // namespace

float ota_stage_gain(float x) noexcept {
    float peak = 0.0f;
    return stage_gain<true>(x, peak);
}

bool VoiceFilter::ringing() const noexcept {
    for (const LadderChannel& c : channels) {
        for (float v : c.s) {
            // A non-finite state also counts as ringing so it is run (and sanitised) rather
            // than silently kept.
            if (!(std::fabs(v) < kFilterTailThreshold)) return true;
        }
    }
    return false;
}

void VoiceFilter::clear() noexcept {
    for (LadderChannel& c : channels) c = LadderChannel{};
    gain = 1.0f;
    gain_target = 1.0f;
    env_peak = 0.0f;
    saturating = false;
}

OtaLadderLanes::OtaLadderLanes() noexcept {
    for (std::size_t i = 0; i < kFilterLanes; ++i) clear_lane(i);
}

void OtaLadderLanes::clear_lane(std::size_t lane) noexcept {
    for (std::size_t st = 0; st < kLadderStages; ++st) {
        s[st][lane] = 0.0f;
        sigma[st][lane] = 1.0f;
    }
    g[lane] = 0.5f;
    k[lane] = 0.0f;
    d[lane] = 1.0f;
    gain[lane] = 1.0f;
    gain_step[lane] = 0.0f;
}

void OtaLadderLanes::clear_slot(std::size_t slot) noexcept {
    clear_lane(lane_of(slot, 0));
    clear_lane(lane_of(slot, 1));
    saturating[slot] = false;
}

void OtaLadderLanes::load_voice(std::size_t slot, const VoiceFilter& vf, std::size_t n) noexcept {
    const float step = n > 0 ? (vf.gain_target - vf.gain) / static_cast<float>(n) : 0.0f;
    for (std::size_t c = 0; c < kFilterChannels; ++c) {
        const std::size_t lane = lane_of(slot, c);
        for (std::size_t st = 0; st < kLadderStages; ++st) {
            s[st][lane] = vf.channels[c].s[st];
            sigma[st][lane] = vf.channels[c].sigma[st];
        }
        g[lane] = vf.coeffs.g;
        k[lane] = vf.coeffs.k;
        d[lane] = vf.coeffs.d;
        gain[lane] = vf.gain;
        gain_step[lane] = step;
    }
    saturating[slot] = vf.saturating;
}

void OtaLadderLanes::store_voice(std::size_t slot, VoiceFilter& vf) const noexcept {
    for (std::size_t c = 0; c < kFilterChannels; ++c) {
        const std::size_t lane = lane_of(slot, c);
        for (std::size_t st = 0; st < kLadderStages; ++st) {
            vf.channels[c].s[st] = s[st][lane];
            vf.channels[c].sigma[st] = sigma[st][lane];
        }
    }
    vf.gain = vf.gain_target;
    vf.saturating = saturating[slot];
}

void run_ladder(OtaLadderLanes& lanes, const std::array<const float*, kFilterLanes>& in,
                std::size_t slots, std::size_t n, FilterMode mode, FilterSlope slope, bool use_gain,
                float* __restrict bus_left, float* __restrict bus_right) noexcept {
    if (n > kFilterMaxStackBlock) n = kFilterMaxStackBlock;
    if (slots == 0 || n == 0) return;
    pick_kernel<VectorKernel>(tap_of(mode, slope), use_gain)(lanes, in, groups_for(slots), n,
                                                             bus_left, bus_right);
}

void run_ladder_scalar(OtaLadderLanes& lanes, const std::array<const float*, kFilterLanes>& in,
                       std::size_t slots, std::size_t n, FilterMode mode, FilterSlope slope,
                       bool use_gain, float* __restrict bus_left,
                       float* __restrict bus_right) noexcept {
    if (n > kFilterMaxStackBlock) n = kFilterMaxStackBlock;
    if (slots == 0 || n == 0) return;
    pick_kernel<ScalarKernel>(tap_of(mode, slope), use_gain)(lanes, in, groups_for(slots), n,
                                                             bus_left, bus_right);
}

}  // namespace ostrel::engine
