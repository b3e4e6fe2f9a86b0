// Effects benchmarks: the whole chain with every stage on, each stage alone, and the FIR
// kernels (vector and scalar twin). Figures are per stereo sample at 48 kHz, in 32-sample
// blocks as the engine calls the chain.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "tolvane-dsp/adaa_tanh.h"
#include "tolvane-dsp/denormal_guard.h"
#include "tolvane-dsp/dot.h"
#include "tolvane-dsp/steep_decimator.h"
#include "tolvane-dsp/steep_interpolator.h"
#include "tolvane-fx/fdn_reverb.h"
#include "tolvane-fx/tail_fx.h"

namespace {

using namespace tolvane;

constexpr double kFs = 48000.0;
constexpr std::size_t kBlock = 32;

std::vector<float> noise(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<float> d(0.0f, 0.2f);
    std::vector<float> v(n);
    for (auto& x : v) x = d(rng);
    return v;
}

// Runs the chain in blocks of 32 over a 4096-sample noise loop; reports ns per stereo sample.
void run_chain(benchmark::State& state, const fx::FxParams& params) {
    tolvane::dsp::DenormalGuard denormals;  // as on the audio thread
    fx::TailFx chain(kFs);
    chain.reset();
    const auto src_l = noise(4096, 1);
    const auto src_r = noise(4096, 2);
    std::vector<float> in_l(kBlock), in_r(kBlock), out_l(kBlock), out_r(kBlock);
    std::size_t pos = 0;
    auto block = [&] {
        std::copy_n(src_l.begin() + static_cast<std::ptrdiff_t>(pos), kBlock, in_l.begin());
        std::copy_n(src_r.begin() + static_cast<std::ptrdiff_t>(pos), kBlock, in_r.begin());
        pos = (pos + kBlock) % src_l.size();
        chain.set_params(params);
        chain.process(in_l, in_r, out_l, out_r);
        chain.limit(params.limiter_on, out_l, out_r);
        benchmark::DoNotOptimize(out_l.data());
        benchmark::DoNotOptimize(out_r.data());
    };
    for (int i = 0; i < 2000; ++i) block();  // settle fades and 2x crossfades
    for (auto _ : state) block();
    state.SetItemsProcessed(state.iterations() * static_cast<long>(kBlock));
    state.counters["ns_per_sample"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBlock,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

fx::FxParams all_off() {
    fx::FxParams p;
    p.master_volume_db = 0.0f;
    return p;
}

void BM_ChainAllOn(benchmark::State& state) {
    fx::FxParams p = all_off();
    p.dynamics.on = p.phaser.on = p.delay.on = p.reverb.on = true;
    p.dynamics.drive_db = 12.0f;  // dynamics at 2x
    p.quality_high = true;        // phaser at 2x
    p.limiter_on = true;
    p.delay.colour = 0.4f;
    run_chain(state, p);
}
BENCHMARK(BM_ChainAllOn);

void BM_ChainAllOnHostRate(benchmark::State& state) {
    fx::FxParams p = all_off();
    p.dynamics.on = p.phaser.on = p.delay.on = p.reverb.on = true;
    p.limiter_on = true;
    run_chain(state, p);
}
BENCHMARK(BM_ChainAllOnHostRate);

void BM_ChainAllOff(benchmark::State& state) {
    run_chain(state, all_off());
}
BENCHMARK(BM_ChainAllOff);

// Each stage alone in the chain (the all-off figure is the shared high-pass and master gain).
void BM_Stage(benchmark::State& state) {
    fx::FxParams p = all_off();
    switch (state.range(0)) {
        case 0:
            p.dynamics.on = true;
            break;
        case 1:
            p.dynamics.on = true;
            p.dynamics.drive_db = 12.0f;
            break;
        case 2:
            p.phaser.on = true;
            break;
        case 3:
            p.phaser.on = true;
            p.quality_high = true;
            break;
        case 4:
            p.delay.on = true;
            break;
        case 5:
            p.delay.on = true;
            p.delay.colour = 0.5f;
            break;
        case 6:
            p.reverb.on = true;
            break;
        default:
            p.limiter_on = true;
            break;
    }
    static const char* const names[] = {
        "dynamics", "dynamics 2x (drive)", "phaser", "phaser 2x (High)",
        "delay",    "delay with colour",   "reverb", "limiter"};
    state.SetLabel(names[state.range(0)]);
    run_chain(state, p);
}
BENCHMARK(BM_Stage)->DenseRange(0, 7);

void BM_Decimator(benchmark::State& state) {
    dsp::SteepDecimatorF32 dec;
    const auto x = noise(4096, 3);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(dec.process(x[i], x[i + 1]));
        i = (i + 2) & 4095;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Decimator);

void BM_Interpolator(benchmark::State& state) {
    dsp::SteepInterpolatorF32 itp;
    const auto x = noise(4096, 4);
    std::size_t i = 0;
    for (auto _ : state) {
        const auto y = itp.process(x[i]);
        benchmark::DoNotOptimize(y);
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Interpolator);

template <bool Vector>
void BM_Dot85(benchmark::State& state) {
    const auto a = noise(88, 5);
    const auto b = noise(88, 6);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Vector ? dsp::dot_f32(a.data(), b.data(), 88)
                                        : dsp::dot_f32_scalar(a.data(), b.data(), 88));
    }
}
BENCHMARK(BM_Dot85<true>)->Name("BM_Dot88_vector");
BENCHMARK(BM_Dot85<false>)->Name("BM_Dot88_scalar");

// The steep decimator's kernel: both 88-tap branches in one pass, against two scalar dots.
template <bool Vector>
void BM_DotTaps2(benchmark::State& state) {
    alignas(16) std::array<float, 88> t0{}, t1{};
    const auto a = noise(176, 5);
    for (std::size_t i = 0; i < 88; ++i) {
        t0[i] = a[i];
        t1[i] = a[88 + i];
    }
    const auto x = noise(180, 6);
    const float* x0 = x.data() + 1;  // the rings are read at any alignment
    const float* x1 = x.data() + 90;
    dsp::RingHead h0, h1;
    for (int k = 3; k >= 0; --k) {
        h0.push(x0[k]);
        h1.push(x1[k]);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(Vector
                                     ? dsp::dot_taps2<88>(t0.data(), h0.v, x0, t1.data(), h1.v, x1)
                                     : dsp::dot_f32_scalar(t0.data(), x0, 88) +
                                           dsp::dot_f32_scalar(t1.data(), x1, 88));
    }
}
BENCHMARK(BM_DotTaps2<true>)->Name("BM_DotTaps2x88_vector");
BENCHMARK(BM_DotTaps2<false>)->Name("BM_DotTaps2x88_scalar");

// The steep decimator as the output stage runs it: two channels, one output sample each per
// iteration, each call writing its ring and reading it back at once. wide: the AVX2 kernel.
void BM_SteepDecimator(benchmark::State& state) {
    const bool wide = state.range(0) != 0;
    if (wide && !(__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))) {
        state.SkipWithError("this CPU does not run AVX2 with FMA");
        return;
    }
    dsp::SteepDecimatorF32 left, right;
    left.use_wide_kernels(wide);
    right.use_wide_kernels(wide);
    const auto x = noise(1024, 7);
    std::size_t i = 0;
    for (auto _ : state) {
        const float a = x[i], b = x[i + 1];
        i = (i + 2) & 1023;
        benchmark::DoNotOptimize(left.process(a, b));
        benchmark::DoNotOptimize(right.process(b, a));
    }
}
BENCHMARK(BM_SteepDecimator)->ArgName("wide")->Arg(0)->Arg(1);

// The reverb's 4-wide process against its scalar twin, one stereo sample per iteration.
template <bool Vector>
void BM_ReverbProcess(benchmark::State& state) {
    tolvane::dsp::DenormalGuard denormals;  // as on the audio thread
    fx::FdnReverb r(kFs);
    fx::ReverbParams p;
    p.on = true;
    p.mix = 0.3f;
    p.size = 0.6f;
    p.decay_s = 3.0f;
    p.damping = 0.4f;
    r.set_params(p);
    const auto x = noise(4096, 8);
    std::size_t i = 0;
    for (auto _ : state) {
        const fx::Stereo in{x[i], x[i + 1]};
        benchmark::DoNotOptimize(Vector ? r.process(in) : r.process_scalar(in));
        i = (i + 2) & 4094;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReverbProcess<true>)->Name("BM_ReverbProcess_vector");
BENCHMARK(BM_ReverbProcess<false>)->Name("BM_ReverbProcess_scalar");

void BM_AdaaTanh(benchmark::State& state) {
    dsp::AdaaTanh t;
    const auto x = noise(4096, 7);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(t.process(8.0f * x[i]));
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AdaaTanh);

}  // namespace
