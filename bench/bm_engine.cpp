// Whole engine through OstrelEngine's bridge interface, as the plug-in drives it: 256-sample
// host blocks at 48 kHz, cut by the adapter into 32-sample engine blocks.
//   plain: 16 held voices, density 1, Quality "Standard", filter and effects off.
//   rich:  20 notes, density 8, Quality "High", 4-pole filter on, every effect and the limiter on.
// Each scenario runs through the kernel set this process chose (named in the label) and through
// the baseline set (the *Baseline benchmarks).

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "bench/engine_scenarios.h"
#include "tolvane-dsp/denormal_guard.h"

namespace {

using namespace ostrel::engine;
using namespace ostrel::bench;

void run(benchmark::State& state, bool rich, int notes, bool force_baseline = false) {
    tolvane::dsp::DenormalGuard denormals;  // as on the audio thread
    auto e = make_scenario_engine(rich);
    if (force_baseline) e->set_kernel_set(KernelSet::Baseline);
    state.SetLabel(std::string(kernel_set_name(e->core().kernel_set())));
    hold_notes(*e, notes);
    std::array<float, kHostBlock> l{}, r{};
    std::span<float> chans[2] = {l, r};
    const std::span<const std::span<float>> out(chans, 2);
    for (int warm = 0; warm < 100; ++warm) e->process(out);  // attacks, fades and crossfades done
    const int voices = e->core().sounding_voices();
    for (auto _ : state) {
        e->process(out);
        benchmark::DoNotOptimize(l.data());
        benchmark::DoNotOptimize(r.data());
    }
    state.counters["voices"] = voices;
    // Seconds per voice and host sample (printed with an SI prefix: "40n" is 40 ns).
    state.counters["per_voice_sample"] = benchmark::Counter(
        static_cast<double>(kHostBlock) * voices,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // Seconds of audio rendered per second of CPU time on one core.
    state.counters["realtime_factor"] = benchmark::Counter(
        static_cast<double>(kHostBlock) / kRate, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_EnginePlain(benchmark::State& state) {
    run(state, false, 16);
}
void BM_EngineRich(benchmark::State& state) {
    run(state, true, 20);
}

void BM_EnginePlainBaseline(benchmark::State& state) {
    run(state, false, 16, true);
}
void BM_EngineRichBaseline(benchmark::State& state) {
    run(state, true, 20, true);
}

BENCHMARK(BM_EnginePlain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineRich)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnginePlainBaseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineRichBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
