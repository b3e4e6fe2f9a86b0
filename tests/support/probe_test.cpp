/*
 * Checks the probe helpers against signals whose answers are known in closed form. These are a
 * sine fit over an offset window, RMS, dB, the FFT peak bin, sine continuation from a start index,
 * and TempDir creation and removal.
 */
#include "tests/support/probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>

namespace probe {
namespace {

TEST(Probe, SineFitRecoversAmplitudePhaseAndOffsetInAWindow) {
    // 0.3·cos(w n + 1.1) + 0.05 over samples 1000..5095 of a longer signal, w = 2π·441/48000.
    const double cycles = 441.0 / 48000.0, w = 2.0 * std::numbers::pi * cycles;
    // 4096 samples at about 441 cycles per 48000 give roughly 37.6 periods, which is enough for
    // the fit.
    std::vector<float> x(4096);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(0.3 * std::cos(w * static_cast<double>(1000 + i) + 1.1) + 0.05);
    // first = 1000 makes the fitted phase refer to sample 1000's position in the longer signal, so
    // it should come out as 1.1.
    const SineFit fit = fit_sine(x, cycles, 1000);
    EXPECT_NEAR(fit.amplitude, 0.3, 1e-6);
    // remainder folds the difference into [-π, π], so a phase found 2π away still passes.
    EXPECT_NEAR(std::remainder(fit.phase - 1.1, 2.0 * std::numbers::pi), 0.0, 1e-5);
    EXPECT_LT(fit.residual_rms, 1e-6);
    // Another frequency explains almost nothing of it.
    EXPECT_LT(fit_sine(x, 3.0 * cycles, 1000).amplitude, 0.01);
}

TEST(Probe, SineLevelsAndSpectrum) {
    const std::vector<float> x = sine(4096, 1500.0, 48000.0, 0.5);
    // The RMS of a sine is amp/√2, about 0.3536 for an amplitude of 0.5.
    EXPECT_NEAR(rms(x), 0.5 / std::sqrt(2.0), 1e-3);
    // 20·log10(0.5) = -6.0206.
    EXPECT_NEAR(db(0.5), -6.0206, 1e-3);
    // The 1e-30 floor gives 20·log10(1e-30) = -600 exactly.
    EXPECT_EQ(db(0.0), -600.0);
    // 1500 Hz is bin 128 of a 4096-point spectrum at 48 kHz.
    const std::vector<double> p = power_spectrum(x, 0, 4096);
    ASSERT_EQ(p.size(), 2049u);
    // 1500 / 48000 · 4096 = 128, so the sine falls exactly on a bin.
    EXPECT_EQ(std::max_element(p.begin(), p.end()) - p.begin(), 128);
    // The Hann window keeps leakage into a bin far from the peak more than 100 dB down.
    EXPECT_LT(p[400], p[128] * 1e-10);
    // A start offset continues the same sine.
    const std::vector<float> later = sine(8, 1500.0, 48000.0, 0.5, 100);
    // The same double expression is evaluated for index 100, so the floats compare exactly equal.
    EXPECT_EQ(later[0], x[100]);
}

TEST(Probe, TempDirIsFreshAndGoesWithItsContent) {
    std::filesystem::path kept;
    {
        const TempDir a("probe-test"), b("probe-test");
        ASSERT_FALSE(a.path().empty());
        EXPECT_NE(a.path(), b.path());
        EXPECT_TRUE(std::filesystem::is_empty(a.path()));
        // rfind at position 0 returns 0 only when the name starts with the prefix.
        EXPECT_EQ(a.path().filename().string().rfind("probe-test-", 0), 0u);
        std::filesystem::create_directories(a.path() / "sub");
        std::ofstream(a.path() / "sub" / "file") << "x";
        // Removing owner write on the folder makes it read-only, which tests that the destructor
        // restores permissions before remove_all.
        std::filesystem::permissions(
            a.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        kept = a.path();
    }
    EXPECT_FALSE(std::filesystem::exists(kept));
}

}  // namespace
}  // namespace probe
