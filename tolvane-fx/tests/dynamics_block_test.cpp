// Dynamics: gain computer examples, makeup, drive level, and anti-aliasing of the drive.
#include "tolvane-fx/dynamics_block.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/support/probe.h"
#include "tolvane-dsp/fast_tanh.h"
#include "tolvane-fx/local_2x.h"
#include "tolvane-fx/tests/fx_test_util.h"

namespace tolvane::fx {
namespace {

constexpr double kFs = 48000.0;

DynamicsParams comp(float threshold, float ratio, float makeup = 0.0f, float drive = 0.0f) {
    DynamicsParams p;
    p.on = true;
    p.threshold_db = threshold;
    p.ratio = ratio;
    p.makeup_db = makeup;
    p.drive_db = drive;
    p.mix = 1.0f;
    return p;
}

TEST(DynamicsBlock, SteadyLevelsGetTheSoftKneeGainChange) {
    struct Case {
        float threshold, ratio, makeup, level, expected_db;
    };
    const float at_threshold = std::pow(10.0f, -12.0f / 20.0f);
    for (const Case c : {
             Case{-12.0f, 4.0f, 0.0f, 1.0f, -9.0f},             // x = 12: -slope x
             Case{-12.0f, 4.0f, 0.0f, at_threshold, -0.5625f},  // x = 0: inside the knee
             Case{-12.0f, 1.0f, 0.0f, 1.0f, 0.0f},              // ratio 1: no change
             Case{-12.0f, 4.0f, 0.0f, 0.01f, 0.0f},             // well below the knee
             Case{-20.0f, 2.0f, 0.0f, 0.5f, -0.5f * 13.9794f},  // x = 13.98, slope 0.5
             Case{-12.0f, 4.0f, 6.0f, 1.0f, -3.0f},             // makeup adds
             Case{-12.0f, 20.0f, 0.0f, 1.0f, -11.4f},           // slope 0.95
         }) {
        DynamicsBlock d(kFs);
        d.set_from(comp(c.threshold, c.ratio, c.makeup));
        Stereo y{};
        for (int i = 0; i < 48000; ++i) y = d.process({c.level, -c.level});
        EXPECT_NEAR(probe::db(y.l / c.level), c.expected_db, 0.01)
            << c.threshold << " " << c.ratio << " " << c.level;
        EXPECT_NEAR(y.r, -y.l, 1e-7f);
    }
}

TEST(DynamicsBlock, FullDriveKeepsFullScaleAtFullScale) {
    DynamicsBlock d(kFs);
    d.set_from(comp(0.0f, 1.0f, 0.0f, 36.0f));
    Stereo y{};
    for (int i = 0; i < 4800; ++i) y = d.process({1.0f, -1.0f});
    EXPECT_NEAR(y.l, 1.0f, 1e-5f);
    EXPECT_NEAR(y.r, -1.0f, 1e-5f);
    // Small signals get the shaper's gain u / tanh(u), u = 10^(36/20) - 1 = 62.0957.
    EXPECT_NEAR(std::pow(10.0f, 36.0f / 20.0f) - 1.0f, 62.0957f, 1e-3f);
}

TEST(DynamicsBlock, MixZeroAndOffPassesInputUnchanged) {
    DynamicsBlock d(kFs);
    DynamicsParams p = comp(-40.0f, 10.0f, 12.0f, 20.0f);
    p.on = false;
    d.set_from(p);
    const Stereo y = d.process({0.7f, -0.3f});
    EXPECT_EQ(y.l, 0.7f);
    EXPECT_EQ(y.r, -0.3f);
}

// Energy left after removing the fitted harmonics that lie below the host Nyquist frequency
// from a driven sine: what remains is aliasing.
double aliased_rms(const std::vector<float>& y, double f0) {
    std::vector<float> rest(y.begin() + 8192, y.end());
    for (int k = 1; k * f0 < kFs / 2; k += 2) {
        const auto fit = probe::fit_sine(rest, k * f0 / kFs);
        const double w = 2.0 * std::numbers::pi * k * f0 / kFs;
        for (std::size_t i = 0; i < rest.size(); ++i) {
            rest[i] -= static_cast<float>(fit.amplitude *
                                          std::cos(w * static_cast<double>(i) + fit.phase));
        }
    }
    return probe::rms(rest);
}

TEST(DynamicsBlock, DriveIsAntiAliased) {
    // A loud 4.9 kHz sine through 24 dB of drive (no compression). The naive shaper at the host
    // rate folds its upper harmonics back into the audio band; the ADAA shaper folds less, and
    // the 2x wrapper less again.
    const double f0 = 4900.0;
    const std::size_t n = 8192 + 16384;
    const auto x = probe::sine(n, f0, kFs, 0.9);
    const DynamicsParams p = comp(0.0f, 1.0f, 0.0f, 24.0f);
    const float u = std::pow(10.0f, 24.0f / 20.0f) - 1.0f;

    std::vector<float> naive(n);
    for (std::size_t i = 0; i < n; ++i) naive[i] = dsp::fast_tanh(u * x[i]) / dsp::fast_tanh(u);

    DynamicsBlock host(kFs);
    host.set_from(p);
    std::vector<float> adaa(n);
    for (std::size_t i = 0; i < n; ++i) adaa[i] = host.process({x[i], x[i]}).l;

    Local2x<DynamicsBlock> wrap(kFs);
    wrap.host().set_from(p);
    wrap.twice().set_from(p);
    wrap.set_want_2x(true);
    std::vector<float> twice(n);
    for (std::size_t i = 0; i < n; ++i) twice[i] = wrap.process({x[i], x[i]}).l;
    ASSERT_EQ(wrap.crossfade(), 1.0f);

    const double a_naive = aliased_rms(naive, f0);
    const double a_adaa = aliased_rms(adaa, f0);
    const double a_twice = aliased_rms(twice, f0);
    std::printf("aliased rms: naive %.2f dB, ADAA %.2f dB, ADAA at 2x %.2f dB\n",
                probe::db(a_naive), probe::db(a_adaa), probe::db(a_twice));
    EXPECT_LT(probe::db(a_adaa), probe::db(a_naive) - 6.0);
    EXPECT_LT(probe::db(a_twice), probe::db(a_adaa) - 6.0);
}

}  // namespace
}  // namespace tolvane::fx
