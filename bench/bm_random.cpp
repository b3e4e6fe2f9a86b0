// The Random command on the main thread: one press draws a seed, builds the patch of a random
// flavour (recipe, extras, safety pass, name and comment) and loads it into the editor state as
// a preset (one undo group, value events through the real editor-to-engine link). The engine
// side of the link is emptied between presses with the timer paused, as the audio thread would.
//
// Run: build/bench/ostrel_bench --benchmark_filter=Random

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "ostrel/src/param_table.h"
#include "ostrel/src/random/random_sound.h"
#include "quillet-bridge/bridge.h"
#include "quillet/random_preset.h"

namespace {

using namespace ostrel;

std::vector<float> table_defaults() {
    std::vector<float> d(kParamCount);
    for (std::size_t i = 0; i < kParamCount; ++i) d[i] = PARAMS[i].default_value;
    return d;
}

// Building the patch alone: flavour, recipe, extras, safe, name, comment.
void BM_RandomSound(benchmark::State& state) {
    const std::vector<float> d = table_defaults();
    uint64_t word = 0;
    for (auto _ : state) {
        const quillet::SeedDraw draw = quillet::draw_seed(word);
        word = draw.next_word;
        quillet::Rng rng = draw.seed.rng();
        benchmark::DoNotOptimize(randomiser::random_sound(rng, d, d));
    }
}
BENCHMARK(BM_RandomSound)->Unit(benchmark::kMicrosecond);

// A whole press: randomise_preset on an editor state with the plug-in's hooks and link.
void BM_RandomPress(benchmark::State& state) {
    const std::vector<float> d = table_defaults();
    auto pair = quillet::bridge::bridge_with_frame(d, kParamCount, 1024, 4096);
    if (!pair) {
        state.SkipWithError(pair.error().c_str());
        return;
    }
    auto ui = std::make_unique<quillet::bridge::UiLink>(std::move(pair->ui));
    quillet::bridge::EngineEnd& engine = pair->engine;
    quillet::EditorState editor(std::move(ui), PARAMS, "ostrel", "0.1.7");
    editor.set_random_hooks(randomiser::random_hooks());
    for (auto _ : state) {
        benchmark::DoNotOptimize(quillet::randomise_preset(editor));
        state.PauseTiming();
        engine.discard_events();
        engine.take_load();
        engine.take_overflow();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RandomPress)->Unit(benchmark::kMicrosecond);

}  // namespace
