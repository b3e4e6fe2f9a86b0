// Whole-engine renders through each kernel set agree to float rounding.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "ostrel/engine/tests/engine_test_support.h"
#include "ostrel/engine/voice/kernel_set.h"

namespace ostrel::engine::test {
namespace {

// The rich patch: eight unison lanes, Quality "High", 4-pole filter, every effect and the
// limiter on, strong feedback; notes held, then released, with an algorithm change between.
Stereo render_rich(KernelSet set) {
    Driver d(48000.0f);
    d.set_kernel_set(set);
    EXPECT_EQ(d.ostrel().core().kernel_set(), set);
    for (int op = 0; op < 6; ++op) d.set_op(op, OpField::EgL3, 90.0f);
    d.set_id("stack-density", 8);
    d.set_id("stack-detune", 30.0f);
    d.set_id("feedback", 6.0f);
    d.set(idx::kQuality, 1.0f);
    d.set_id("filter-enable", 1);
    d.set_id("filter-slope", 1);
    d.set_id("filter-cutoff", 3000.0f);
    d.set_id("filter-resonance", 0.4f);
    for (const char* id : {"delay-on", "reverb-on", "phaser-on", "dyn-on", "limiter-on"})
        d.set_id(id, 1);
    d.set_id("dyn-drive", 6.0f);
    tolvane::dsp::DenormalGuard denormals;
    for (int k = 0; k < 6; ++k) d.note_on(40 + 5 * k, 0.8f);
    Stereo out = d.render(9000);
    d.set_id("algo", 7);
    d.render_into(out, 4001);
    for (int k = 0; k < 6; ++k) d.note_off(40 + 5 * k);
    d.render_into(out, 6003);
    return out;
}

// The plain patch: sixteen one-lane voices (two packs of eight on the AVX2 set, four of four
// on the baseline), held, then released.
Stereo render_plain(KernelSet set) {
    Driver d(48000.0f);
    d.set_kernel_set(set);
    for (int op = 0; op < 6; ++op) d.set_op(op, OpField::EgL3, 90.0f);
    d.set_id("stack-density", 1);
    d.set_id("feedback", 6.0f);
    tolvane::dsp::DenormalGuard denormals;
    for (int k = 0; k < 16; ++k) d.note_on(40 + 2 * k, 0.8f);
    Stereo out = d.render(6001);
    for (int k = 0; k < 16; ++k) d.note_off(40 + 2 * k);
    d.render_into(out, 4003);
    return out;
}

// Three unison lanes (one lane group: operator pairs on the AVX2 set), Quality "High", strong
// feedback, an algorithm change, then release.
Stereo render_trio(KernelSet set) {
    Driver d(48000.0f);
    d.set_kernel_set(set);
    for (int op = 0; op < 6; ++op) d.set_op(op, OpField::EgL3, 90.0f);
    d.set_id("stack-density", 3);
    d.set_id("stack-detune", 20.0f);
    d.set_id("feedback", 6.0f);
    d.set(idx::kQuality, 1.0f);
    tolvane::dsp::DenormalGuard denormals;
    for (int k = 0; k < 5; ++k) d.note_on(45 + 4 * k, 0.8f);
    Stereo out = d.render(5001);
    d.set_id("algo", 4);
    d.render_into(out, 3001);
    for (int k = 0; k < 5; ++k) d.note_off(45 + 4 * k);
    d.render_into(out, 4003);
    return out;
}

// Renders a patch through both kernel sets and checks every sample agrees to float rounding.
// (the baseline and `set`; the AVX-512 set agrees as closely as the AVX2 set).
void expect_sets_agree(Stereo (*render)(KernelSet), const char* what,
                       KernelSet set = KernelSet::Avx2Fma) {
    const Stereo base = render(KernelSet::Baseline);
    const Stereo wide = render(set);
    ASSERT_EQ(base.left.size(), wide.left.size());
    float peak = 0.0f, diff = 0.0f;
    for (std::size_t i = 0; i < base.left.size(); ++i) {
        ASSERT_TRUE(std::isfinite(wide.left[i]) && std::isfinite(wide.right[i]));
        peak = std::max({peak, std::fabs(base.left[i]), std::fabs(base.right[i])});
        diff = std::max({diff, std::fabs(base.left[i] - wide.left[i]),
                         std::fabs(base.right[i] - wide.right[i])});
    }
    std::printf("%s, %s: peak %.4f, largest difference %.3g (%.1f dB below peak)\n", what,
                std::string(kernel_set_name(set)).c_str(), peak, diff,
                20.0 * std::log10(std::max(diff, 1e-30f) / peak));
    EXPECT_GT(peak, 0.05f);
    EXPECT_LE(diff, 1e-5f * peak) << kernel_set_name(set);
}

TEST(KernelSets, RichRendersAgreeToFloatRounding) {
    if (!cpu_runs_avx2_fma()) GTEST_SKIP() << "this CPU does not run AVX2 with FMA";
    expect_sets_agree(render_rich, "rich");
    if (cpu_runs_avx512()) expect_sets_agree(render_rich, "rich", KernelSet::Avx512);
}

TEST(KernelSets, PlainRendersAgreeToFloatRounding) {
    if (!cpu_runs_avx2_fma()) GTEST_SKIP() << "this CPU does not run AVX2 with FMA";
    expect_sets_agree(render_plain, "plain");
    if (cpu_runs_avx512()) expect_sets_agree(render_plain, "plain", KernelSet::Avx512);
}

TEST(KernelSets, OneLaneGroupRendersAgreeToFloatRounding) {
    if (!cpu_runs_avx2_fma()) GTEST_SKIP() << "this CPU does not run AVX2 with FMA";
    expect_sets_agree(render_trio, "three lanes");
    if (cpu_runs_avx512()) expect_sets_agree(render_trio, "three lanes", KernelSet::Avx512);
}

TEST(KernelSets, AvxSetFallsBackWhereTheCpuLacksIt) {
    Driver d(48000.0f);
    d.set_kernel_set(KernelSet::Avx2Fma);
    EXPECT_EQ(d.ostrel().core().kernel_set(),
              cpu_runs_avx2_fma() ? KernelSet::Avx2Fma : KernelSet::Baseline);
    d.set_kernel_set(KernelSet::Baseline);
    EXPECT_EQ(d.ostrel().core().kernel_set(), KernelSet::Baseline);
    d.engine().reset();
    EXPECT_EQ(d.ostrel().core().voice(0).kernels, KernelSet::Baseline) << "kept across resets";
}

TEST(KernelSets, Avx512SetFallsBackToTheWidestSetTheCpuRuns) {
    Driver d(48000.0f);
    d.set_kernel_set(KernelSet::Avx512);
    EXPECT_EQ(d.ostrel().core().kernel_set(), cpu_kernel_set());
    EXPECT_EQ(d.ostrel().core().voice(0).kernels, cpu_kernel_set());
}

}  // namespace
}  // namespace ostrel::engine::test
