// Voice filter and output stage cost: filter_chunk per voice-sample at 8 voices (4-wide vector
// kernel, the AVX2 set's 8-wide kernel and their scalar twin, with and without the self-oscillation
// gain ramp), and decimate_block per host sample at each oversampling factor.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

#include "ostrel/engine/filter_chunk.h"
#include "ostrel/engine/filter_coeffs.h"
#include "ostrel/engine/output_stage.h"
#include "tolvane-dsp/denormal_guard.h"

namespace {

using namespace ostrel::engine;

constexpr std::size_t kBlock = 64;  // stack samples: a 32-sample host block at 2x

struct ChunkFixture {
    std::array<VoiceFilter, kFilterVoicesPerChunk> filters{};
    std::vector<std::vector<float>> left, right;
    std::array<FilterVoiceBlock, kFilterVoicesPerChunk> blocks{};
    std::array<float, kBlock> bus_l{}, bus_r{};
    OtaLadderLanes lanes;

    // driven: drive 64 and loud input, so the stages saturate past the clip point of their
    // gains every block.
    explicit ChunkFixture(bool gain_ramp, bool driven = false) {
        const float drive = driven ? 64.0f : 2.0f;
        const float level = driven ? 8.0f : 0.5f;
        for (std::size_t v = 0; v < kFilterVoicesPerChunk; ++v) {
            const FilterBlockParams p{800.0f + 300.0f * v, 0.2f + 0.09f * v,     drive, 0.5f,
                                      FilterMode::Lp,      FilterSlope::FourPole};
            FilterVoiceInputs in;
            in.note = 48.0f + 3.0f * v;
            in.carrier_env = 1.0f;
            set_stack_filter_coeffs(filters[v], p, in, 96000.0f);
            if (gain_ramp) filters[v].gain_target = 0.5f;
            left.emplace_back(kBlock);
            right.emplace_back(kBlock);
            for (std::size_t t = 0; t < kBlock; ++t) {
                left[v][t] = level * std::sin(0.05f * (v + 1) * t);
                right[v][t] = level * std::cos(0.04f * (v + 1) * t);
            }
            blocks[v] = {&filters[v], left[v].data(), right[v].data()};
        }
    }
};

enum Kind { kScalar, kVector, kWide };

template <Kind K, bool Gain, bool Driven = false>
void BM_FilterChunk8(benchmark::State& state) {
    if (K == kWide && !cpu_runs_avx2_fma()) {
        state.SkipWithError("this CPU does not run AVX2 with FMA");
        return;
    }
    tolvane::dsp::DenormalGuard denormals;  // as on the audio thread
    ChunkFixture fx(Gain, Driven);
    for (auto _ : state) {
        if constexpr (Gain) {
            for (VoiceFilter& f : fx.filters) f.gain_target = f.gain > 0.75f ? 0.5f : 1.0f;
        }
        if constexpr (K == kScalar) {
            filter_chunk_scalar(fx.lanes, fx.blocks, kBlock, FilterMode::Lp, FilterSlope::FourPole,
                                fx.bus_l.data(), fx.bus_r.data());
        } else {
            filter_chunk(fx.lanes, fx.blocks, kBlock, FilterMode::Lp, FilterSlope::FourPole,
                         fx.bus_l.data(), fx.bus_r.data(),
                         K == kWide ? KernelSet::Avx2Fma : KernelSet::Baseline);
        }
        benchmark::DoNotOptimize(fx.bus_l.data());
        benchmark::ClobberMemory();
    }
    // One item is one voice-sample (both channels of one voice at the stack rate).
    state.SetItemsProcessed(state.iterations() * kBlock * kFilterVoicesPerChunk);
}
BENCHMARK(BM_FilterChunk8<kVector, false>)->Name("BM_FilterChunk8/vector");
BENCHMARK(BM_FilterChunk8<kWide, false>)->Name("BM_FilterChunk8/wide");
BENCHMARK(BM_FilterChunk8<kScalar, false>)->Name("BM_FilterChunk8/scalar");
BENCHMARK(BM_FilterChunk8<kVector, true>)->Name("BM_FilterChunk8/vector_gain_ramp");
BENCHMARK(BM_FilterChunk8<kWide, true>)->Name("BM_FilterChunk8/wide_gain_ramp");
BENCHMARK(BM_FilterChunk8<kScalar, true>)->Name("BM_FilterChunk8/scalar_gain_ramp");
BENCHMARK(BM_FilterChunk8<kVector, false, true>)->Name("BM_FilterChunk8/vector_driven");
BENCHMARK(BM_FilterChunk8<kWide, false, true>)->Name("BM_FilterChunk8/wide_driven");
BENCHMARK(BM_FilterChunk8<kScalar, false, true>)->Name("BM_FilterChunk8/scalar_driven");

void BM_DecimateBlock(benchmark::State& state) {
    tolvane::dsp::DenormalGuard denormals;  // as on the audio thread
    const int factor = static_cast<int>(state.range(0));
    constexpr std::size_t kHostBlock = kMaxBlock;
    std::vector<float> in_l(kHostBlock * factor), in_r(kHostBlock * factor);
    for (std::size_t i = 0; i < in_l.size(); ++i) {
        in_l[i] = 0.5f * std::sin(0.01f * i);
        in_r[i] = 0.5f * std::cos(0.013f * i);
    }
    std::array<float, kHostBlock> out_l{}, out_r{};
    OutputStage stage;
    stage.on_os_change(factor);
    for (auto _ : state) {
        stage.decimate_block(in_l, in_r, out_l, out_r, factor, false);
        benchmark::DoNotOptimize(out_l.data());
        benchmark::ClobberMemory();
    }
    // One item is one host sample (both channels).
    state.SetItemsProcessed(state.iterations() * kHostBlock);
}
BENCHMARK(BM_DecimateBlock)->Arg(1)->Arg(2)->Arg(4);

}  // namespace
