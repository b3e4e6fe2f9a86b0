/*
 * Tests how a SIMD kernel set (Baseline, Avx2Fma, Avx512) is chosen and how that choice reaches
 * Stack and VoiceQuad. choose_kernel_set combines the CPU's best set with an override string from
 * the environment. The CPU feature checks must nest. Stack re-picks its tick and render function
 * pointers when set_kernel_set or set_algorithm runs. VoiceQuad's capacity follows the set the CPU
 * can actually run.
 */
#include "ostrel/engine/voice/kernel_set.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "ostrel/engine/voice/stack.h"
#include "ostrel/engine/voice/voice_quad.h"

namespace ostrel::engine {
namespace {

TEST(KernelSet, ChoiceFollowsCpuAndEnvironment) {
    using enum KernelSet;
    struct Case {
        KernelSet cpu;
        const char* env;
        KernelSet want;
    };
    // The override can only lower the choice, never raise it above the CPU. Strings that do not
    // match exactly ("", "AVX2-FMA", "avx2") are ignored and keep the CPU's set; for example,
    // Avx2Fma with "avx512" stays Avx2Fma.
    const Case cases[] = {
        {Avx512, nullptr, Avx512},
        {Avx512, "baseline", Baseline},
        {Avx512, "avx2-fma", Avx2Fma},
        {Avx512, "avx512", Avx512},
        {Avx512, "", Avx512},
        {Avx512, "AVX2-FMA", Avx512},
        {Avx2Fma, nullptr, Avx2Fma},
        {Avx2Fma, "avx2-fma", Avx2Fma},
        {Avx2Fma, "avx512", Avx2Fma},
        {Avx2Fma, "baseline", Baseline},
        {Avx2Fma, "avx2", Avx2Fma},
        {Baseline, nullptr, Baseline},
        {Baseline, "avx2-fma", Baseline},
        {Baseline, "avx512", Baseline},
    };
    for (const Case& c : cases)
        EXPECT_EQ(choose_kernel_set(c.cpu, c.env), c.want)
            << kernel_set_name(c.cpu) << " " << (c.env ? c.env : "-");
    EXPECT_EQ(kernel_set_name(Baseline), "baseline");
    EXPECT_EQ(kernel_set_name(Avx2Fma), "avx2-fma");
    EXPECT_EQ(kernel_set_name(Avx512), "avx512");
    EXPECT_TRUE(at_least(Avx512, Avx2Fma));
    EXPECT_TRUE(at_least(Avx2Fma, Avx2Fma));
    EXPECT_FALSE(at_least(Baseline, Avx2Fma));
    // Compares against the live environment variable, so the check holds whatever the variable is
    // set to.
    const char* env = std::getenv(kKernelSetEnv);
    EXPECT_EQ(process_kernel_set(), choose_kernel_set(cpu_kernel_set(), env));
}

TEST(KernelSet, CpuChecksNest) {
    // AVX-512 implies the AVX2 set's checks; the best set names what the checks found.
    if (cpu_runs_avx512()) {
        EXPECT_TRUE(cpu_runs_avx2_fma());
    }
    const KernelSet best = cpu_kernel_set();
    EXPECT_EQ(best == KernelSet::Avx512, cpu_runs_avx512());
    EXPECT_EQ(at_least(best, KernelSet::Avx2Fma), cpu_runs_avx2_fma());
    for (KernelSet want : {KernelSet::Baseline, KernelSet::Avx2Fma, KernelSet::Avx512}) {
        // runnable_kernel_set must never exceed either the requested set or the CPU's best.
        const KernelSet got = runnable_kernel_set(want, best);
        EXPECT_TRUE(at_least(want, got) && at_least(best, got)) << kernel_set_name(want);
    }
}

TEST(KernelSet, StackPicksTheWideKernelAboveFourLanes) {
    auto s = std::make_unique<Stack>();
    // Density 8 selects the 8-lane kernel tables; index 4 in each table is algorithm 5 (alg - 1).
    s->density = 8;
    s->set_algorithm(5);
    EXPECT_EQ(s->tick_fn, kStackTick8[4]);
    EXPECT_EQ(s->wide_render_fn(false), nullptr) << "the baseline ticks one sample per call";
    // set_kernel_set re-picks tick_fn and the render functions for the current algorithm without
    // another set_algorithm call.
    s->set_kernel_set(KernelSet::Avx2Fma);
    EXPECT_EQ(s->tick_fn, kStackTick8Wide[4]);
    EXPECT_EQ(s->carrier_pan_tick_fn(), kStackTick8WideCarriers[4]);
    EXPECT_EQ(s->wide_render_fn(false), kStackRender8Wide[4]);
    EXPECT_EQ(s->wide_render_fn(true), kStackRender8WideCarriers[4]);
    s->set_kernel_set(KernelSet::Avx512);
    EXPECT_EQ(s->tick_fn, kStackTick8Avx512[4]);
    EXPECT_EQ(s->carrier_pan_tick_fn(), kStackTick8Avx512Carriers[4]);
    EXPECT_EQ(s->wide_render_fn(false), kStackRender8Avx512[4]);
    EXPECT_EQ(s->wide_render_fn(true), kStackRender8Avx512Carriers[4]);
    // After density changes, set_algorithm must run again for the 4-lane tables to be picked.
    s->density = 4;
    s->set_algorithm(5);
    EXPECT_EQ(s->tick_fn, kStackTick4[4]) << "four lanes and fewer keep the 4-wide kernels";
    s->density = 1;
    s->set_algorithm(5);
    EXPECT_EQ(s->tick_fn, kStackTick1[4]);
    EXPECT_EQ(s->wide_render_fn(false), nullptr) << "one lane renders in packs or tick by tick";
}

TEST(KernelSet, QuadFallsBackToTheWidestSetTheCpuRuns) {
    auto quad = std::make_unique<VoiceQuad>();
    quad->set_kernel_set(KernelSet::Avx512);
    // An Avx512 request falls back to what the CPU runs: capacity is 8 when AVX2-FMA is available,
    // otherwise 4.
    EXPECT_EQ(quad->capacity(), cpu_runs_avx2_fma() ? 8 : 4);
    quad->set_kernel_set(KernelSet::Baseline);
    EXPECT_EQ(quad->capacity(), 4);
}

}  // namespace
}  // namespace ostrel::engine
