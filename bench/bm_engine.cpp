// Whole engine through OstrelEngine's bridge interface, as the plug-in drives it: 256-sample
// host blocks at 48 kHz, cut by the adapter into 32-sample engine blocks.
//   plain: 16 held voices, density 1, Quality "Standard", filter and effects off.
//   rich:  20 notes, density 8, Quality "High", 4-pole filter on, every effect and the limiter on.

#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <array>
#include <memory>
#include <span>
#include <string_view>

#include "ostrel/engine/ostrel_engine.h"
#include "ostrel/engine/param_desc.h"
#include "ostrel/engine/param_index.h"

namespace {

using namespace ostrel::engine;

constexpr float kRate = 48000.0f;
constexpr std::size_t kHostBlock = 256;

class FtzScope {
  public:
    FtzScope() noexcept : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | 0x8040u); }
    ~FtzScope() { _mm_setcsr(saved_); }

  private:
    unsigned saved_;
};

// Engine-unit value by textual id, sent as the table value a host would send.
void set_id(quillet::bridge::Engine& e, std::string_view id, float engine_value) {
    const std::size_t i = param_index_of(id);
    const ParamDesc* d = param_desc(i);
    e.set_param(static_cast<std::uint32_t>(i),
                d->kind == DescKind::Integer ? engine_value - d->min : engine_value);
}

// The initial patch with sustaining envelopes (every operator's EG L3 at 90), so held notes
// keep every operator sounding.
std::unique_ptr<OstrelEngine> make_engine(bool rich) {
    auto e = std::make_unique<OstrelEngine>(kRate);
    for (std::size_t op = 0; op < kOperatorCount; ++op)
        e->set_param(static_cast<std::uint32_t>(op_param(op, OpField::EgL3)), 90.0f);
    if (rich) {
        set_id(*e, "stack-density", 8);
        e->set_param(static_cast<std::uint32_t>(idx::kQuality), 1.0f);
        set_id(*e, "filter-enable", 1);
        set_id(*e, "filter-slope", 1);
        set_id(*e, "filter-cutoff", 3000.0f);
        set_id(*e, "filter-resonance", 0.4f);
        for (const char* id : {"delay-on", "reverb-on", "phaser-on", "dyn-on", "limiter-on"})
            set_id(*e, id, 1);
        set_id(*e, "dyn-drive", 6.0f);
    } else {
        set_id(*e, "stack-density", 1);
    }
    e->reset();
    return e;
}

void run(benchmark::State& state, bool rich, int notes) {
    FtzScope ftz;
    auto e = make_engine(rich);
    for (int k = 0; k < notes; ++k)
        e->note(
            quillet::bridge::NoteEvent::note_on(0, static_cast<std::uint8_t>(40 + 2 * k), 0.8f));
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

BENCHMARK(BM_EnginePlain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineRich)->Unit(benchmark::kMicrosecond);

}  // namespace
