// Voice core: the per-sample operator kernel (tick_stereo) at densities 1, 4 and 8, its scalar
// twin, the 8-lane kernel of the AVX2 set beside the baseline's, and the per-block envelope
// tick. Figures are per voice and stack-rate sample.

#include <benchmark/benchmark.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "ostrel/engine/cook_stacks.h"
#include "ostrel/engine/voice/cook_op.h"
#include "ostrel/engine/voice/kernel_set.h"
#include "ostrel/engine/voice/stack.h"
#include "ostrel/engine/voice/voice_quad.h"

namespace {

using namespace ostrel::engine;

constexpr double kRate = 48000.0;
constexpr int kBlock = 32;

// A sounding voice: algorithm 5 (three modulator-carrier pairs), all operators audible, strong
// feedback, levels as after the attack.
std::unique_ptr<Stack> make_voice(int density, int factor) {
    auto s = std::make_unique<Stack>();
    NoteStartParams p;
    p.algorithm = 5;
    p.feedback = 6.0f;
    for (int i = 0; i < kOperators; ++i) {
        p.ops[static_cast<std::size_t>(i)].num = i + 1;
        p.ops[static_cast<std::size_t>(i)].level = 80 + i;
    }
    StackParams sp;
    sp.density = density;
    sp.detune_cents = 12.0f;
    sp.phase = 1.0f;
    s->note_on(sp, p, 60, 100, 1, kRate * factor);
    if (factor > 1) s->rescale_rate(1, factor);
    for (int n = 0; n < 200; ++n) s->tick_envelopes(kBlock / static_cast<float>(kRate));
    for (int i = 0; i < kOperators; ++i)
        for (int j = 0; j < kLanes; ++j) s->eg_level[i][j] = s->eg[i][j].level;
    apply_pitch_mult(*s);
    return s;
}

void set_counters(benchmark::State& state, std::int64_t samples) {
    // Seconds per voice-sample (printed with an SI prefix: "12.3n" is 12.3 ns).
    state.counters["per_voice_sample"] = benchmark::Counter(
        static_cast<double>(samples),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_TickStereo(benchmark::State& state) {
    const int density = static_cast<int>(state.range(0));
    const int factor = static_cast<int>(state.range(1));
    auto s = make_voice(density, factor);
    for (auto _ : state) {
        float l = 0.0f, r = 0.0f;
        for (int t = 0; t < kBlock; ++t) {
            const StereoSample o = s->tick_stereo();
            l += o.left;
            r += o.right;
        }
        benchmark::DoNotOptimize(l);
        benchmark::DoNotOptimize(r);
    }
    set_counters(state, kBlock);
}
BENCHMARK(BM_TickStereo)
    ->ArgNames({"density", "os"})
    ->Args({1, 1})
    ->Args({4, 1})
    ->Args({8, 1})
    ->Args({4, 4})
    ->Args({8, 4});

// The engine's direct path: per stack sample, every one of 20 sounding voices is ticked in
// turn, so the voices' dependency chains (each operator waits for the previous tick's
// outputs) overlap. Figure per voice and sample.
void BM_TickStereo20Voices(benchmark::State& state) {
    const int density = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<Stack>> voices;
    for (int v = 0; v < 20; ++v) voices.push_back(make_voice(density, 1));
    for (auto _ : state) {
        float l = 0.0f, r = 0.0f;
        for (int t = 0; t < kBlock; ++t) {
            for (auto& v : voices) {
                const StereoSample o = v->tick_stereo();
                l += o.left;
                r += o.right;
            }
        }
        benchmark::DoNotOptimize(l);
        benchmark::DoNotOptimize(r);
    }
    set_counters(state, kBlock * 20);
}
BENCHMARK(BM_TickStereo20Voices)->ArgNames({"density"})->Arg(1)->Arg(4)->Arg(8);

// Density 8 through a wider set's 8-lane kernel (argument set: 1 the AVX2 set's 8-wide kernel,
// 2 the AVX-512 set's operator pairs; skipped where the CPU does not run it): one voice (latency
// bound) and 20 voices ticked in turn, as above.
void BM_TickStereoWide(benchmark::State& state) {
    const int voice_count = static_cast<int>(state.range(0));
    const int factor = static_cast<int>(state.range(1));
    const auto set = static_cast<KernelSet>(state.range(2));
    if (runnable_kernel_set(set, cpu_kernel_set()) != set) {
        state.SkipWithError("the CPU does not run this kernel set");
        return;
    }
    std::vector<std::unique_ptr<Stack>> voices;
    for (int v = 0; v < voice_count; ++v) {
        voices.push_back(make_voice(8, factor));
        voices.back()->set_kernel_set(set);
    }
    for (auto _ : state) {
        float l = 0.0f, r = 0.0f;
        for (int t = 0; t < kBlock; ++t) {
            for (auto& v : voices) {
                const StereoSample o = v->tick_stereo();
                l += o.left;
                r += o.right;
            }
        }
        benchmark::DoNotOptimize(l);
        benchmark::DoNotOptimize(r);
    }
    state.SetLabel(std::string(kernel_set_name(set)));
    set_counters(state, kBlock * voice_count);
}
BENCHMARK(BM_TickStereoWide)
    ->ArgNames({"voices", "os", "set"})
    ->ArgsProduct({{1, 20}, {1, 4}, {1, 2}});

// The 8-lane render as the engine calls it on a wider set: 20 voices of density 8 at factor 4,
// each rendering its block in 16-tick intervals through the set's render loop (kernel plus the
// level and pan ramp steps). Argument set as for BM_TickStereoWide.
void BM_StackRenderWide(benchmark::State& state) {
    const auto set = static_cast<KernelSet>(state.range(0));
    if (runnable_kernel_set(set, cpu_kernel_set()) != set) {
        state.SkipWithError("the CPU does not run this kernel set");
        return;
    }
    constexpr int kVoiceCount = 20, kFactor = 4;
    constexpr std::size_t kTicks = static_cast<std::size_t>(kBlock) * kFactor;
    std::vector<std::unique_ptr<Stack>> voices;
    for (int v = 0; v < kVoiceCount; ++v) {
        voices.push_back(make_voice(8, kFactor));
        voices.back()->set_kernel_set(set);
    }
    // Increments small enough that the ramped values stay sensible over the run.
    auto ramps = std::make_unique<RampRecord>();
    for (int i = 0; i < kOperators; ++i)
        for (int j = 0; j < kLanes; ++j) {
            ramps->level[i][j] = (i + j) % 2 == 0 ? 1e-9f : -1e-9f;
            ramps->pan_left[i][j] = ramps->pan_right[i][j] = 0.0f;
        }
    const MemberRamps view{
        ramps->level, ramps->pan_left, ramps->pan_right, ramps->phase, true, false, false};
    std::vector<float> out_l(kTicks), out_r(kTicks);
    for (auto _ : state) {
        for (auto& v : voices) {
            const StackRenderFn render = v->wide_render_fn(false);
            for (std::size_t start = 0; start < kTicks; start += 16)
                render(*v, view, 16, out_l.data() + start, out_r.data() + start, true);
        }
        benchmark::DoNotOptimize(out_l.data());
        benchmark::DoNotOptimize(out_r.data());
    }
    state.SetLabel(std::string(kernel_set_name(set)));
    set_counters(state, static_cast<int>(kTicks) * kVoiceCount);
}
BENCHMARK(BM_StackRenderWide)->ArgNames({"set"})->Arg(1)->Arg(2);

// Density 1 as the engine renders it: 16 voices of one algorithm in packs (four of four on the
// baseline set, two of eight on the wider sets; argument set: 0 baseline, 1 AVX2, 2 AVX-512). Per
// block each pack takes its voices, runs two 16-sample intervals of the 4-lane (8-wide) kernel with
// the voices side by side in the lanes, sums the lanes into the mix and hands the state back.
// Figure per voice and sample, packing included.
void BM_QuadRender(benchmark::State& state) {
    const auto set = static_cast<KernelSet>(state.range(0));
    if (runnable_kernel_set(set, cpu_kernel_set()) != set) {
        state.SkipWithError("the CPU does not run this kernel set");
        return;
    }
    constexpr int kVoiceCount = 16;
    std::vector<std::unique_ptr<Stack>> voices;
    for (int v = 0; v < kVoiceCount; ++v) voices.push_back(make_voice(1, 1));
    auto quad = std::make_unique<VoiceQuad>();
    quad->set_kernel_set(set);
    const int cap = quad->capacity();
    const std::size_t stride = static_cast<std::size_t>(cap);
    std::vector<float> lanes_l(stride * kBlock), lanes_r(stride * kBlock), mix_l(kBlock),
        mix_r(kBlock);
    for (auto _ : state) {
        for (int q = 0; q < kVoiceCount; q += cap) {
            Stack* members[VoiceQuad::kMaxMembers];
            for (int j = 0; j < cap; ++j)
                members[j] = voices[static_cast<std::size_t>(q + j)].get();
            quad->pack(std::span<Stack* const>(members, stride));
            for (int start = 0; start < kBlock; start += 16) {
                quad->render(16, lanes_l.data(), lanes_r.data());
                for (std::size_t t = 0; t < 16; ++t) {
                    float l = 0.0f, r = 0.0f;
                    for (std::size_t j = 0; j < stride; ++j) {
                        l += lanes_l[stride * t + j];
                        r += lanes_r[stride * t + j];
                    }
                    mix_l[static_cast<std::size_t>(start) + t] += l;
                    mix_r[static_cast<std::size_t>(start) + t] += r;
                }
            }
            quad->unpack();
        }
        benchmark::DoNotOptimize(mix_l.data());
        benchmark::DoNotOptimize(mix_r.data());
    }
    state.SetLabel(std::string(kernel_set_name(set)) + ", packs of " + std::to_string(cap));
    set_counters(state, kBlock * kVoiceCount);
}
BENCHMARK(BM_QuadRender)->ArgNames({"set"})->Arg(0)->Arg(1)->Arg(2);

// The same 16 voices as two packs of eight rendered in one loop, tick for tick
// (VoiceQuad::render_with), as the engine runs them on the wider sets (1 AVX2, 2 AVX-512).
void BM_QuadPairRender(benchmark::State& state) {
    const auto set = static_cast<KernelSet>(state.range(0));
    if (runnable_kernel_set(set, cpu_kernel_set()) != set) {
        state.SkipWithError("the CPU does not run this kernel set");
        return;
    }
    constexpr int kVoiceCount = 16;
    std::vector<std::unique_ptr<Stack>> voices;
    for (int v = 0; v < kVoiceCount; ++v) voices.push_back(make_voice(1, 1));
    auto a = std::make_unique<VoiceQuad>();
    auto b = std::make_unique<VoiceQuad>();
    a->set_kernel_set(set);
    b->set_kernel_set(set);
    constexpr std::size_t stride = VoiceQuad::kMaxMembers;
    std::vector<float> a_l(stride * kBlock), a_r(stride * kBlock), b_l(stride * kBlock),
        b_r(stride * kBlock), mix_l(kBlock), mix_r(kBlock);
    for (auto _ : state) {
        Stack* members[kVoiceCount];
        for (int j = 0; j < kVoiceCount; ++j)
            members[j] = voices[static_cast<std::size_t>(j)].get();
        a->pack(std::span<Stack* const>(members, stride));
        b->pack(std::span<Stack* const>(members + stride, stride));
        for (int start = 0; start < kBlock; start += 16) {
            a->render_with(*b, 16, a_l.data(), a_r.data(), b_l.data(), b_r.data());
            for (std::size_t t = 0; t < 16; ++t) {
                float l = 0.0f, r = 0.0f;
                for (std::size_t j = 0; j < stride; ++j) {
                    l += a_l[stride * t + j] + b_l[stride * t + j];
                    r += a_r[stride * t + j] + b_r[stride * t + j];
                }
                mix_l[static_cast<std::size_t>(start) + t] += l;
                mix_r[static_cast<std::size_t>(start) + t] += r;
            }
        }
        a->unpack();
        b->unpack();
        benchmark::DoNotOptimize(mix_l.data());
        benchmark::DoNotOptimize(mix_r.data());
    }
    state.SetLabel(std::string(kernel_set_name(set)) + ", two packs of 8 in one loop");
    set_counters(state, kBlock * kVoiceCount);
}
BENCHMARK(BM_QuadPairRender)->ArgNames({"set"})->Arg(1)->Arg(2);

void BM_TickStereoScalar(benchmark::State& state) {
    auto s = make_voice(static_cast<int>(state.range(0)), 1);
    for (auto _ : state) {
        float l = 0.0f;
        for (int t = 0; t < kBlock; ++t) l += s->tick_stereo_scalar().left;
        benchmark::DoNotOptimize(l);
    }
    set_counters(state, kBlock);
}
BENCHMARK(BM_TickStereoScalar)->ArgNames({"density"})->Arg(1)->Arg(4)->Arg(8);

// One block's envelope work for a voice: 6 x density operator envelopes, density pitch
// envelopes and the mod envelope. The counter is per voice-block.
void BM_TickEnvelopes(benchmark::State& state) {
    const int density = static_cast<int>(state.range(0));
    auto s = make_voice(density, 1);
    NoteStartParams p;
    for (auto& op : p.ops)
        op.eg.rates[0] = op.eg.rates[1] = op.eg.rates[2] = 20;  // slow: stays moving
    int n = 0;
    for (auto _ : state) {
        if (++n == 2000) {  // restart now and then so the envelopes keep moving in the "Exp" stages
            state.PauseTiming();
            s->note_on(StackParams{.density = density}, p, 60, 100, 1, kRate);
            n = 0;
            state.ResumeTiming();
        }
        s->tick_envelopes(kBlock / static_cast<float>(kRate));
        benchmark::DoNotOptimize(s->eg[0][0].level);
    }
    state.counters["per_voice_block"] = benchmark::Counter(
        1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TickEnvelopes)->ArgNames({"density"})->Arg(1)->Arg(8);

}  // namespace
