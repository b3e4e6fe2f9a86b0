// Limiter: output never beyond full scale, settling at the ceiling, look-ahead timing, the
// on/off crossfade and the gain-reduction readout (through TailFx::limit, the engine's entry).
#include "tolvane-fx/stereo_limiter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "tolvane-fx/tail_fx.h"
#include "tolvane-fx/tests/fx_test_util.h"

namespace tolvane::fx {
namespace {

constexpr double kFs = 48000.0;

TEST(StereoLimiter, SizesFollowTheSampleRate) {
    EXPECT_EQ(StereoLimiter(44100.0).lookahead(), 88u);
    EXPECT_EQ(StereoLimiter(48000.0).lookahead(), 96u);
    EXPECT_EQ(StereoLimiter(48000.0).delay(), 96u);
    EXPECT_EQ(StereoLimiter(8000.0).delay(), 16u);
}

// Fills blocks of 32 samples from `gen` and limits them; returns the output of channel 0.
template <class Gen>
std::vector<float> limit_blocks(TailFx& fx, std::size_t n, Gen gen, bool enabled = true) {
    std::vector<float> out;
    std::vector<float> l(32);
    std::vector<float> r(32);
    for (std::size_t i = 0; i < n; i += 32) {
        for (std::size_t k = 0; k < 32; ++k) {
            const Stereo s = gen(i + k);
            l[k] = s.l;
            r[k] = s.r;
        }
        fx.limit(enabled, l, r);
        for (std::size_t k = 0; k < 32; ++k) {
            if (enabled && fx.limiter_mix() == 1.0f) {
                EXPECT_LE(std::fabs(l[k]), 1.0f);
                EXPECT_LE(std::fabs(r[k]), 1.0f);
            }
            out.push_back(l[k]);
        }
    }
    return out;
}

TEST(StereoLimiter, NoSampleEverExceedsFullScale) {
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    const std::vector<std::function<Stereo(std::size_t)>> signals{
        [&](std::size_t) {
            return Stereo{8.0f * noise(rng), 8.0f * noise(rng)};
        },
        [](std::size_t i) {
            return Stereo{i % 2 ? 3.0f : -3.0f, 0.0f};
        },  // Nyquist square
        [](std::size_t i) {
            return Stereo{i % 3000 == 0 ? 100.0f : 0.01f, 0.0f};
        },  // spikes
        [](std::size_t) {
            return Stereo{1.0f, 1.0f};
        },  // full-scale DC
        [](std::size_t i) {
            return Stereo{0.0f, static_cast<float>(4.0 * std::sin(i * 0.01))};
        },
        [](std::size_t i) {
            return Stereo{i % 500 == 0 ? std::numeric_limits<float>::infinity() : 0.5f,
                          i % 700 == 0 ? std::numeric_limits<float>::quiet_NaN() : 0.5f};
        },
    };
    for (const auto& sig : signals) {
        TailFx fx(kFs);
        limit_blocks(fx, 48000, sig);  // the helper checks every sample of both channels
    }
}

TEST(StereoLimiter, FullScaleDcStartsFromTheDelayLineAndSettlesAtTheCeiling) {
    TailFx fx(kFs);
    const auto out = limit_blocks(fx, 48000, [](std::size_t) { return Stereo{1.0f, 1.0f}; });
    for (std::size_t i = 0; i < 96; ++i) ASSERT_EQ(out[i], 0.0f) << i;
    EXPECT_GT(out[96], 0.0f);
    EXPECT_NEAR(out.back(), StereoLimiter::kCeiling, 1e-5f);
}

TEST(StereoLimiter, SustainedLoudSineSettlesAtTheCeiling) {
    TailFx fx(kFs);
    const auto out = limit_blocks(fx, 96000, [](std::size_t i) {
        const float s =
            static_cast<float>(4.0 * std::sin(2.0 * std::numbers::pi * 440.0 * i / kFs));
        return Stereo{s, s};
    });
    const double settled = test::peak(std::span<const float>(out).subspan(48000));
    EXPECT_NEAR(settled, StereoLimiter::kCeiling, 0.01);
}

TEST(StereoLimiter, SwitchingCrossfadesOverAbout10ms) {
    TailFx fx(kFs);
    auto dc = [](std::size_t) { return Stereo{0.5f, 0.5f}; };
    limit_blocks(fx, 4800, dc, false);
    EXPECT_EQ(fx.limiter_mix(), 0.0f);
    // On: the mix rises with a 10 ms time constant.
    limit_blocks(fx, 480, dc, true);
    EXPECT_NEAR(fx.limiter_mix(), 1.0f - std::exp(-1.0f), 0.02f);
    // Quiet DC passes unchanged once the mix is 1 (gain 1, delay line full).
    const auto on = limit_blocks(fx, 9600, dc, true);
    EXPECT_EQ(fx.limiter_mix(), 1.0f);
    EXPECT_EQ(on.back(), 0.5f);
    // The first samples after switching on are taken from silence, faded by the mix ramp: a dip,
    // never a jump to 0.
    TailFx fresh(kFs);
    limit_blocks(fresh, 4800, dc, false);
    const auto dip = limit_blocks(fresh, 96, dc, true);
    for (std::size_t i = 1; i < dip.size(); ++i)
        EXPECT_LT(std::fabs(dip[i] - dip[i - 1]), 0.01f) << i;
    // Off: fades back, then leaves the samples untouched.
    limit_blocks(fx, 480, dc, false);
    EXPECT_NEAR(fx.limiter_mix(), std::exp(-1.0f), 0.02f);
    limit_blocks(fx, 9600, dc, false);
    EXPECT_EQ(fx.limiter_mix(), 0.0f);
    const auto off = limit_blocks(
        fx, 64,
        [](std::size_t i) {
            return Stereo{i * 0.1f, 0.0f};
        },
        false);
    for (std::size_t i = 0; i < off.size(); ++i) EXPECT_EQ(off[i], i * 0.1f);
}

TEST(StereoLimiter, ReadoutReportsTheLowestGainSinceTheLastQuery) {
    TailFx fx(kFs);
    // A peak of ceiling / 0.5 pulls the gain down to 0.5.
    const float level = StereoLimiter::kCeiling / 0.5f;
    limit_blocks(fx, 9600, [&](std::size_t) { return Stereo{level, -level}; });
    EXPECT_NEAR(fx.take_gain_reduction_db(), -6.02f, 0.02f);
    // Quiet again: the gain releases from 0.5, so the next readout still shows that.
    limit_blocks(fx, 48000 * 2, [](std::size_t) { return Stereo{0.1f, 0.1f}; });
    EXPECT_NEAR(fx.take_gain_reduction_db(), -6.02f, 0.1f);
    // After the release has finished the readout is back at 0 dB.
    limit_blocks(fx, 48000, [](std::size_t) { return Stereo{0.1f, 0.1f}; });
    EXPECT_NEAR(fx.take_gain_reduction_db(), 0.0f, 0.01f);
}

}  // namespace
}  // namespace tolvane::fx
