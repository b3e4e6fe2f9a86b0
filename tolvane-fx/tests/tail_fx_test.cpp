// The effects chain: exact silence, master gain, high-pass, click-free switching of every
// stage, the local 2x wrappers, tails that ring out, the silence shortcut and reset.
#include "tolvane-fx/tail_fx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/probe.h"
#include "tolvane-dsp/denormal_guard.h"
#include "tolvane-fx/tests/fx_test_util.h"

namespace tolvane::fx {
namespace {

constexpr double kFs = 48000.0;
constexpr std::size_t kBlock = 32;

// Drives the chain in engine-sized blocks and collects the output.
struct Chain {
    TailFx fx{kFs};
    FxParams params;
    std::vector<float> out_l;
    std::vector<float> out_r;

    Chain() {
        fx.reset();
        fx.set_master_gain_direct(params.master_volume_db);
    }

    // Runs n samples of gen(i) (i counts samples since the chain started).
    void run(std::size_t n, const std::function<float(std::size_t)>& gen) {
        std::vector<float> in_l(kBlock), in_r(kBlock), ol(kBlock), orr(kBlock);
        for (std::size_t done = 0; done < n; done += kBlock) {
            const std::size_t start = out_l.size();
            for (std::size_t k = 0; k < kBlock; ++k) in_l[k] = in_r[k] = gen(start + k);
            fx.set_params(params);
            fx.process(in_l, in_r, ol, orr);
            fx.limit(params.limiter_on, ol, orr);
            out_l.insert(out_l.end(), ol.begin(), ol.end());
            out_r.insert(out_r.end(), orr.begin(), orr.end());
        }
    }
};

float tone(std::size_t i) {
    return static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * 220.0 * i / kFs));
}
float silence(std::size_t) {
    return 0.0f;
}

TEST(TailFx, EverythingOffAndSilenceGiveExactZero) {
    Chain c;
    c.run(48000, silence);
    for (std::size_t i = 0; i < c.out_l.size(); ++i) {
        ASSERT_EQ(c.out_l[i], 0.0f);
        ASSERT_EQ(c.out_r[i], 0.0f);
    }
}

TEST(TailFx, MasterVolumeSetsTheOutputGain) {
    struct Case {
        float volume_db;
        float gain;
    };
    for (const Case k : {Case{-20.0f, 0.1f}, Case{0.0f, 1.0f}, Case{6.0f, 1.9952624f},
                         Case{12.0f, 1.9952624f}, Case{-80.0f, 0.001f}}) {
        Chain c;
        c.params.master_volume_db = k.volume_db;
        c.run(48000, tone);  // the gain glides with a 5 ms time constant
        EXPECT_FLOAT_EQ(c.fx.master_gain(), k.gain) << k.volume_db;
        const auto fit =
            probe::fit_sine(std::span<const float>(c.out_l).subspan(24000), 220.0 / kFs);
        // The 20 Hz high-pass takes 0.036 dB off 220 Hz.
        const double t = std::tan(std::numbers::pi * 220.0 / kFs);
        const double t0 = std::tan(std::numbers::pi * 20.0 / kFs);
        const double hp = t / std::hypot(t, t0);
        EXPECT_NEAR(fit.amplitude / 0.5, k.gain * hp, k.gain * 1e-4) << k.volume_db;
    }
}

TEST(TailFx, HighPassRemovesDcAndClampsItsCutoff) {
    Chain c;
    c.params.master_volume_db = 0.0f;
    c.run(48000, [](std::size_t) { return 0.5f; });
    EXPECT_LT(std::fabs(c.out_l.back()), 1e-4f);  // 20 Hz one-pole: DC gone after a second
    // Above 0.45 fs the cutoff acts as 0.45 fs.
    Chain a;
    Chain b;
    a.params.master_volume_db = b.params.master_volume_db = 0.0f;
    a.params.hp_cutoff_hz = 21600.0f;
    b.params.hp_cutoff_hz = 40000.0f;
    a.run(4800, tone);
    b.run(4800, tone);
    EXPECT_EQ(a.out_l, b.out_l);
}

// Switching a stage on and then off while a 220 Hz tone plays. A click is a step or a kink in
// the waveform: it shows as a third difference far above that of the settled signal. The
// measure: the largest third difference in the 30 ms after each switch stays within twice the
// largest of the settled states on either side, plus 2e-4 (a step of -74 dBFS; the tone alone
// gives 1.2e-5). The limiter gets 1e-3: its one-pole crossfade between the signal and the signal
// delayed by the 2 ms look-ahead starts with a slope kink of about 6e-4 at 220 Hz, while a
// limiter resuming from an empty delay line gives about 1e-2. The switch window ends before
// the first reflection (35 ms) of the reverb, and the settled windows before the first echo
// (375 ms) of the delay: those carry the onset of what entered the stage at the switch, like
// the echo of any new note.
struct SwitchCase {
    std::string name;
    std::function<void(FxParams&, bool)> set;
    double allowance = 2e-4;
};

TEST(TailFx, SwitchingAnyStageIsClickFree) {
    dsp::DenormalGuard denormals;
    const std::vector<SwitchCase> cases{
        {"dynamics", [](FxParams& p, bool on) { p.dynamics.on = on; }},
        {"dynamics with drive (2x)",
         [](FxParams& p, bool on) {
             p.dynamics.on = on;
             p.dynamics.drive_db = 12.0f;
         }},
        {"dynamics drive 0 -> 12 dB",
         [](FxParams& p, bool on) {
             p.dynamics.on = true;
             p.dynamics.drive_db = on ? 12.0f : 0.0f;
         }},
        {"phaser", [](FxParams& p, bool on) { p.phaser.on = on; }},
        {"phaser at 2x",
         [](FxParams& p, bool on) {
             p.phaser.on = on;
             p.quality_high = true;
         }},
        {"quality with phaser on",
         [](FxParams& p, bool on) {
             p.phaser.on = true;
             p.quality_high = on;
         }},
        {"delay", [](FxParams& p, bool on) { p.delay.on = on; }},
        {"reverb", [](FxParams& p, bool on) { p.reverb.on = on; }},
        {"limiter", [](FxParams& p, bool on) { p.limiter_on = on; }, 1e-3},
    };
    const std::size_t settle = 14400;  // 0.3 s
    const std::size_t window = 1440;   // 30 ms after a switch
    for (const auto& sc : cases) {
        Chain c;
        c.params.master_volume_db = 0.0f;
        sc.set(c.params, false);
        c.run(settle, tone);
        const double off_before = test::max_third_difference(c.out_l, settle / 2, settle);
        sc.set(c.params, true);
        c.run(settle, tone);
        const double on_settled =
            test::max_third_difference(c.out_l, settle + settle / 2, 2 * settle);
        const double switch_on = test::max_third_difference(c.out_l, settle, settle + window);
        sc.set(c.params, false);
        c.run(settle, tone);
        const double off_after =
            test::max_third_difference(c.out_l, 2 * settle + settle / 2, 3 * settle);
        const double switch_off =
            test::max_third_difference(c.out_l, 2 * settle, 2 * settle + window);
        const double steady = std::max({off_before, on_settled, off_after});
        std::printf("%-28s settled %.2e, on %.2e, off %.2e\n", sc.name.c_str(), steady, switch_on,
                    switch_off);
        EXPECT_LT(switch_on, 2.0 * steady + sc.allowance) << sc.name << " on";
        EXPECT_LT(switch_off, 2.0 * steady + sc.allowance) << sc.name << " off";
        for (float v : c.out_l) ASSERT_TRUE(std::isfinite(v)) << sc.name;
    }
}

TEST(TailFx, DriveMovesTheDynamicsTo2xWithHoldAndCrossfade) {
    Chain c;
    c.params.dynamics.on = true;
    c.run(kBlock, tone);
    EXPECT_FALSE(c.fx.dynamics().running_2x());
    c.params.dynamics.drive_db = 6.0f;
    c.run(kBlock, tone);  // the 2x path starts; 42 samples of hold follow
    EXPECT_TRUE(c.fx.dynamics().running_2x());
    EXPECT_EQ(c.fx.dynamics().crossfade(), 0.0f);
    c.run(kBlock, tone);  // 64 samples: 1 start + 42 hold + 21 crossfade steps
    EXPECT_NEAR(c.fx.dynamics().crossfade(), 21.0f / 480.0f, 1e-4f);
    c.run(480, tone);  // 10 ms later the crossfade is complete
    EXPECT_EQ(c.fx.dynamics().crossfade(), 1.0f);
    c.params.dynamics.drive_db = 0.0f;
    c.run(512, tone);
    EXPECT_EQ(c.fx.dynamics().crossfade(), 0.0f);
    EXPECT_FALSE(c.fx.dynamics().running_2x());
}

TEST(TailFx, QualityHighWithThePhaserOffDoesNotStartThe2xPath) {
    Chain c;
    c.params.quality_high = true;
    c.run(4800, tone);
    EXPECT_FALSE(c.fx.phaser().running_2x());
    c.params.phaser.on = true;
    c.run(4800, tone);
    EXPECT_TRUE(c.fx.phaser().running_2x());
    EXPECT_EQ(c.fx.phaser().crossfade(), 1.0f);
}

TEST(TailFx, TailsRingOutAfterTheInputStops) {
    dsp::DenormalGuard denormals;
    Chain c;
    c.params.master_volume_db = 0.0f;
    c.params.delay.on = c.params.reverb.on = c.params.phaser.on = c.params.dynamics.on = true;
    c.run(kBlock * 150, tone);  // 100 ms of tone, then silence
    const std::size_t stop = c.out_l.size();
    c.run(48000 * 30, silence);
    auto window_peak = [&](double from_s, double to_s) {
        return test::peak(std::span<const float>(c.out_l).subspan(
            stop + static_cast<std::size_t>(from_s * kFs),
            static_cast<std::size_t>((to_s - from_s) * kFs)));
    };
    EXPECT_GT(window_peak(0.2, 0.3), 1e-3);    // reverb tail
    EXPECT_GT(window_peak(0.3, 0.45), 0.05);   // first echo at 375 ms
    EXPECT_GT(window_peak(2.0, 3.0), 1e-4);    // still audible seconds later
    EXPECT_LT(window_peak(29.0, 30.0), 1e-5);  // and eventually gone
}

TEST(TailFx, SilenceShortcutKeepsThePhaserLfoRunning) {
    Chain c;
    c.params.phaser.on = true;
    c.params.dynamics.on = true;
    c.params.phaser.rate_hz = 2.0f;
    c.run(kBlock * 64, silence);
    // Both stages settle on silence and are skipped per block; the LFO advances regardless.
    const double seconds = static_cast<double>(c.out_l.size()) / kFs;
    const double expected = std::fmod(2.0 * seconds, 1.0);
    EXPECT_NEAR(c.fx.phaser().host().phase(), expected, 1e-3);
    EXPECT_TRUE(c.fx.phaser().host().quiescent());
}

TEST(TailFx, HostTempoRetimesTheSyncedDelayAtOnce) {
    Chain c;
    c.params.delay.on = true;
    c.run(kBlock, silence);
    EXPECT_EQ(c.fx.delay().target_time_samples(), 18000.0);  // "1/8." at 120 BPM
    c.fx.set_tempo(90.0f);
    EXPECT_EQ(c.fx.delay().target_time_samples(), 24000.0);
    c.run(kBlock, silence);  // parameters without a tempo keep it
    EXPECT_EQ(c.fx.delay().target_time_samples(), 24000.0);
    c.params.tempo_bpm = 150.0f;
    c.run(kBlock, silence);
    EXPECT_EQ(c.fx.delay().target_time_samples(), 14400.0);
}

TEST(TailFx, ResetClearsStatesAndTakesTheNextParametersDirectly) {
    dsp::DenormalGuard denormals;
    Chain c;
    c.params.master_volume_db = 0.0f;
    c.params.delay.on = c.params.reverb.on = true;
    c.params.limiter_on = true;
    c.run(9600, tone);
    c.fx.reset();
    EXPECT_EQ(c.fx.limiter_mix(), 0.0f);
    c.params.delay.on = c.params.reverb.on = false;
    c.params.limiter_on = false;
    c.out_l.clear();
    c.run(4800, silence);
    EXPECT_EQ(test::peak(c.out_l), 0.0);
    EXPECT_EQ(c.fx.delay().mix(), 0.0f);
    EXPECT_EQ(c.fx.reverb().mix(), 0.0f);
}

}  // namespace
}  // namespace tolvane::fx
