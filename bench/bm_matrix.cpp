// Modulation matrix cost per voice and engine block: route compilation, route evaluation
// (vector kernel and its scalar twin), stack-pitch sets and the pitch smoothing bank.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "ostrel/engine/matrix/cascade_bank.h"
#include "ostrel/engine/matrix/matrix_sources.h"
#include "ostrel/engine/matrix/route_eval.h"
#include "ostrel/engine/matrix/route_list.h"
#include "ostrel/engine/matrix/stack_pitch.h"

namespace {

using namespace ostrel::engine;

// n slots on, spread over sources, destinations, curves and scale set-ups.
std::array<MatrixSlot, MatrixConfig::slots> busy_slots(int n) {
    // Every slot starts value-initialized, and only the first n are overwritten. n is not checked
    // against MatrixConfig::slots.
    std::array<MatrixSlot, MatrixConfig::slots> slots{};
    for (int i = 0; i < n; ++i) {
        // For example, i = 3 gives the arguments 4, 22, 3, 0, 9 and 0.25. Every third slot (i % 3
        // == 0) passes 0 as the fifth argument, and the amounts rise by 0.05 per slot.
        slots[i] =
            make_matrix_slot(true, 1 + i % 11, 1 + (i * 7) % 51, i % 12,
                             i % 3 == 0 ? 0 : 1 + (i * 5) % 11, (i * 7) % 12, 0.1f + 0.05f * i);
    }
    return slots;
}

// Builds the sources once from fixed inputs, so every timed evaluation reads the same values.
MatrixSources busy_sources() {
    MatrixSourceInputs in;
    in.lfo1 = 0.3f;
    in.mod_env = 0.6f;
    in.mod_wheel = 0.2f;
    in.velocity = 100;
    in.note = 60;
    in.density = 8;
    in.peg_depth = 12.0f;
    in.pitch_eg_semitones = 3.0f;
    in.stack_spread = 0.5f;
    for (int j = 0; j < 8; ++j) {
        in.lfo2[j] = 0.2f * j - 0.7f;
        // Spreads the offsets evenly from -1 at j = 0 to +1 at j = 7. For example, j = 3 gives -1
        // + 6/7 ≈ -0.143.
        in.lane_offset[j] = -1.0f + 2.0f * j / 7.0f;
        in.lane_random[j] = 0.1f * j;
    }
    MatrixSources s;
    fill_matrix_sources(in, s);
    return s;
}

void BM_MatrixFromSlots(benchmark::State& state) {
    const auto slots = busy_slots(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Each iteration compiles the route list from scratch, so only from_slots is timed.
        RouteList list = RouteList::from_slots(slots);
        benchmark::DoNotOptimize(list);
    }
}
BENCHMARK(BM_MatrixFromSlots)->Arg(4)->Arg(16);

// Taking the evaluator as a template argument lets the vector and scalar versions share one body.
// The noexcept is part of the pointer type, so both functions must be declared noexcept.
template <void (*Eval)(const RouteList&, const MatrixSources&, MatrixRows&) noexcept>
void BM_MatrixEvaluate(benchmark::State& state) {
    const auto slots = busy_slots(static_cast<int>(state.range(0)));
    const RouteList list = RouteList::from_slots(slots);
    const MatrixSources sources = busy_sources();
    MatrixRows rows;
    for (auto _ : state) {
        // Hides the sources from the optimiser, so the evaluation cannot be hoisted out of the
        // loop as loop-invariant.
        benchmark::DoNotOptimize(&sources);
        Eval(list, sources, rows);
        benchmark::DoNotOptimize(&rows);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MatrixEvaluate<&evaluate_routes>)->Name("BM_MatrixEvaluate/vector")->Arg(4)->Arg(16);
BENCHMARK(BM_MatrixEvaluate<&evaluate_routes_scalar>)
    ->Name("BM_MatrixEvaluate/scalar")
    ->Arg(4)
    ->Arg(16);

template <bool Vector>
void BM_CascadeTick(benchmark::State& state) {
    MatrixRows targets = {};
    // Gives each bank source row its own constant target (1, 2, 3, ...), so the rows differ from
    // one another and from the default-built bank.
    for (int b = 0; b < MatrixConfig::bank_rows; ++b) {
        targets.row[CascadeBank::source_rows[b]].fill(1.0f + b);
    }
    CascadeBank bank;
    for (auto _ : state) {
        if constexpr (Vector) {
            bank.tick_rows(targets);
        } else {
            bank.tick_rows_scalar(targets);
        }
        benchmark::DoNotOptimize(&bank);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CascadeTick<true>)->Name("BM_CascadeTick/vector");
BENCHMARK(BM_CascadeTick<false>)->Name("BM_CascadeTick/scalar");

// Whole matrix share of one block for 20 voices: compile once, then per voice fill the
// sources, evaluate, add stack pitch and update the smoothing bank.
void BM_MatrixBlock20Voices(benchmark::State& state) {
    const auto slots = busy_slots(static_cast<int>(state.range(0)));
    const std::array<OpEdge, 5> alg1{{{2, 1}, {4, 3}, {5, 4}, {6, 5}, {0, 0}}};
    // Computed once outside the loop, so stack_pitch_sets is not timed.
    const StackPitchSets sets = stack_pitch_sets(alg1, 0);
    MatrixSourceInputs in;
    in.density = 8;
    in.velocity = 90;
    in.note = 64;
    std::array<MatrixRows, 20> rows{};
    std::array<CascadeBank, 20> banks{};
    MatrixSources sources;
    float phase = 0.0f;
    for (auto _ : state) {
        // Compiled once per block and shared by all 20 voices, matching the description above.
        const RouteList list = RouteList::from_slots(slots);
        phase += 0.01f;
        for (int v = 0; v < 20; ++v) {
            // lfo1 is the fractional part of a phase that rises 0.01 per block. For example, phase
            // 1.23 gives 0.23. The phase stays positive, so truncation acts as floor.
            in.lfo1 = phase - static_cast<int>(phase);
            in.lfo2.fill(in.lfo1 * 0.5f);
            fill_matrix_sources(in, sources);
            evaluate_routes(list, sources, rows[v]);
            apply_stack_pitch(sets, list, rows[v]);
            banks[v].update(rows[v]);
        }
        benchmark::DoNotOptimize(&banks);
        benchmark::ClobberMemory();
    }
    // One item is one voice's block, so throughput counts voice-blocks per second.
    state.SetItemsProcessed(state.iterations() * 20);
}
BENCHMARK(BM_MatrixBlock20Voices)->Arg(6)->Arg(16);

}  // namespace
