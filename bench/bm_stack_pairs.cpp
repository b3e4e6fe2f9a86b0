// One lane group (density 2 to 4): the baseline's 4-lane kernel ticked with advance_ramps after
// each tick, against the AVX2 set's render of operator pairs in 8-wide vectors (ramp steps
// inside, one call per interval). Figures per voice and stack-rate sample.

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

#include "ostrel/engine/cook_stacks.h"
#include "ostrel/engine/voice/cook_op.h"
#include "ostrel/engine/voice/kernel_set.h"
#include "ostrel/engine/voice/stack.h"

namespace {

using namespace ostrel::engine;

constexpr double kRate = 48000.0;
constexpr int kTicks = 128;  // one engine block at factor 4

// A sounding four-lane voice, algorithm 5, strong feedback, Quality High's factor, levels as
// after the attack; its levels ramp (as while an envelope moves).
std::unique_ptr<Stack> make_voice() {
    auto s = std::make_unique<Stack>();
    NoteStartParams p;
    p.algorithm = 5;
    p.feedback = 6.0f;
    for (int i = 0; i < kOperators; ++i) {
        p.ops[static_cast<std::size_t>(i)].num = i + 1;
        p.ops[static_cast<std::size_t>(i)].level = 80 + i;
    }
    StackParams sp;
    sp.density = 4;
    sp.detune_cents = 12.0f;
    s->note_on(sp, p, 60, 100, 1, kRate * 4);
    s->rescale_rate(1, 4);
    for (int n = 0; n < 200; ++n) s->tick_envelopes(32 / static_cast<float>(kRate));
    for (int i = 0; i < kOperators; ++i)
        for (int j = 0; j < kLanes; ++j) s->eg_level[i][j] = s->eg[i][j].level;
    apply_pitch_mult(*s);
    return s;
}

std::unique_ptr<RampRecord> level_ramps() {
    auto r = std::make_unique<RampRecord>();
    for (int i = 0; i < kOperators; ++i)
        for (int j = 0; j < kLaneGroup; ++j) r->level[i][j] = 1e-7f * static_cast<float>(i + 1);
    r->level_active = true;
    r->ramping = true;
    return r;
}

void BM_StackPairs(benchmark::State& state) {
    const bool wide = state.range(0) != 0;
    if (wide && !cpu_runs_avx2_fma()) {
        state.SkipWithError("this CPU does not run AVX2 with FMA");
        return;
    }
    auto s = make_voice();
    const auto r = level_ramps();
    const MemberRamps view = r->view();
    std::array<float, kTicks> l{}, rr{};
    for (auto _ : state) {
        if (wide) {
            kStackRender4Pairs[4](*s, view, kTicks, l.data(), rr.data(), false);
        } else {
            for (int t = 0; t < kTicks; ++t) {
                const StereoSample o = s->tick_fn(*s);
                advance_ramps(*s, *r);
                l[static_cast<std::size_t>(t)] = o.left;
                rr[static_cast<std::size_t>(t)] = o.right;
            }
        }
        benchmark::DoNotOptimize(l.data());
        benchmark::DoNotOptimize(rr.data());
    }
    // Seconds per voice and stack-rate sample (printed with an SI prefix: "12.3n" is 12.3 ns).
    state.counters["per_voice_sample"] = benchmark::Counter(
        kTicks, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StackPairs)->ArgName("wide")->Arg(0)->Arg(1);

}  // namespace
