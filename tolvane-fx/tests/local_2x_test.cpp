// Local2x: the 2x path of a transparent kernel is flat and only slightly delayed, the crossfade
// follows hold and ramp, and the host-rate instance resumes when 2x is no longer wanted.
#include "tolvane-fx/local_2x.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/support/probe.h"
#include "tolvane-fx/dynamics_block.h"
#include "tolvane-fx/tests/fx_test_util.h"

namespace tolvane::fx {
namespace {

constexpr double kFs = 48000.0;

// Dynamics with ratio 1, no makeup and no drive: the identity at either rate.
Local2x<DynamicsBlock> transparent() {
    Local2x<DynamicsBlock> w(kFs);
    DynamicsParams p;
    p.on = true;
    p.ratio = 1.0f;
    p.drive_db = 0.0f;
    w.host().set_from(p);
    w.twice().set_from(p);
    return w;
}

TEST(Local2x, TwiceRatePathIsFlatAndShortlyDelayed) {
    for (double f : {100.0, 1000.0, 10000.0, 20000.0}) {
        auto w = transparent();
        w.set_want_2x(true);
        const auto x = probe::sine(8192, f, kFs, 0.5);
        std::vector<float> y(x.size());
        for (std::size_t i = 0; i < x.size(); ++i) y[i] = w.process({x[i], -x[i]}).l;
        ASSERT_EQ(w.crossfade(), 1.0f);
        const auto out = probe::fit_sine(std::span<const float>(y).subspan(4096), f / kFs);
        const auto in = probe::fit_sine(std::span<const float>(x).subspan(4096), f / kFs);
        EXPECT_NEAR(probe::db(out.amplitude / in.amplitude), 0.0, 0.01) << f;
        EXPECT_LT(out.residual_rms, 1e-3) << f;
        // Round trip through interpolator and decimator: (3.28 + 4.09) / 2 - 0.5 = 3.19 host
        // samples at low frequencies (the decimator's output stands for the later of its two
        // input samples; minimum-phase filters delay high frequencies a little more).
        const double lag = std::remainder(in.phase - out.phase, 2.0 * std::numbers::pi) /
                           (2.0 * std::numbers::pi * f / kFs);
        if (f <= 1000.0) {
            EXPECT_NEAR(lag, 3.19, 0.1) << f;
        }
    }
}

TEST(Local2x, HoldsThenCrossfadesBothWaysAndStops) {
    auto w = transparent();
    w.set_want_2x(true);
    w.process({0.1f, 0.1f});
    EXPECT_TRUE(w.running_2x());
    for (int i = 0; i < 42; ++i) w.process({0.1f, 0.1f});
    EXPECT_EQ(w.crossfade(), 0.0f);  // 42 samples of hold
    for (int i = 0; i < 240; ++i) w.process({0.1f, 0.1f});
    EXPECT_NEAR(w.crossfade(), 0.5f, 1e-3f);  // half of the 10 ms ramp
    for (int i = 0; i < 240; ++i) w.process({0.1f, 0.1f});
    EXPECT_EQ(w.crossfade(), 1.0f);
    w.set_want_2x(false);
    for (int i = 0; i < 479; ++i) w.process({0.1f, 0.1f});
    EXPECT_TRUE(w.running_2x());
    for (int i = 0; i < 2; ++i) w.process({0.1f, 0.1f});
    EXPECT_EQ(w.crossfade(), 0.0f);
    EXPECT_FALSE(w.running_2x());
    // Back on the host-rate instance: output is the input, undelayed.
    const Stereo y = w.process({0.3f, -0.2f});
    EXPECT_FLOAT_EQ(y.l, 0.3f);
    EXPECT_FLOAT_EQ(y.r, -0.2f);
}

TEST(Local2x, SettledSilentStageRestsAndKernelSwitchedOffGoesInactive) {
    auto w = transparent();
    for (int i = 0; i < 200; ++i) w.process({});
    EXPECT_TRUE(w.rest_if_settled(32));
    w.process({0.5f, 0.5f});
    EXPECT_FALSE(w.rest_if_settled(32));  // not idle for 128 samples
    DynamicsParams off;
    off.on = false;
    w.host().set_from(off);
    for (int i = 0; i < 48000 && !w.inactive(); ++i) w.process({});
    EXPECT_TRUE(w.inactive());
}

}  // namespace
}  // namespace tolvane::fx
