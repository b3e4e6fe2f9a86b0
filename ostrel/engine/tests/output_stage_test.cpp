// Output stage: gain and delay of every factor, image rejection, click-free factor changes,
// idle skipping.

#include "ostrel/engine/output_stage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <vector>

#include "ostrel/engine/tests/filter_test_support.h"

namespace ostrel::engine {
namespace {

constexpr double kHost = 48000.0;

// A host-rate-time signal that can be sampled at any stack rate.
struct Tones {
    std::vector<double> freq, amp, phase;
    double at(double host_time) const {
        double v = 0.0;
        for (std::size_t i = 0; i < freq.size(); ++i) {
            v += amp[i] * std::sin(2.0 * std::numbers::pi * freq[i] * host_time / kHost + phase[i]);
        }
        return v;
    }
};

Tones tone(double f, double a = 0.8) {
    return Tones{{f}, {a}, {0.0}};
}

// Renders `total` host samples of the signal through a stage, with the factor and block
// length per block chosen by the callbacks. Stack sample l of a block at factor F sits at
// host time block_start + l / F. Returns the left output; the right channel carries the
// negated signal and is checked to mirror it.
template <class FactorFn, class LengthFn>
std::vector<float> render(OutputStage& stage, const Tones& sig, std::size_t total,
                          FactorFn factor_of, LengthFn length_of) {
    std::vector<float> out_l(total), out_r(total);
    std::vector<float> in_l(kMaxStackBlock), in_r(kMaxStackBlock);
    std::size_t pos = 0;
    for (std::size_t blk = 0; pos < total; ++blk) {
        const std::size_t n = std::min<std::size_t>(length_of(blk), total - pos);
        const int f = factor_of(blk);
        if (f != stage.factor()) stage.on_os_change(f);
        for (std::size_t l = 0; l < n * f; ++l) {
            const float v = static_cast<float>(sig.at(double(pos) + double(l) / f));
            in_l[l] = v;
            in_r[l] = -v;
        }
        stage.decimate_block(std::span(in_l).first(n * f), std::span(in_r).first(n * f),
                             std::span(out_l).subspan(pos, n), std::span(out_r).subspan(pos, n), f,
                             false);
        pos += n;
    }
    for (std::size_t i = 0; i < total; ++i) EXPECT_EQ(out_r[i], -out_l[i]) << i;
    return out_l;
}

std::vector<float> render_fixed(const Tones& sig, std::size_t total, int factor,
                                std::size_t block = 32) {
    OutputStage stage;
    stage.on_os_change(factor);
    return render(
        stage, sig, total, [=](std::size_t) { return factor; }, [=](std::size_t) { return block; });
}

// Delay in host samples of a tone through the stage, from its phase, nearest to 5.
double tone_delay(std::span<const float> y, double f) {
    const auto fit = probe::fit_sine(y.subspan(1000), f / kHost, 1000);
    const double w = 2.0 * std::numbers::pi * f / kHost;
    double d = -(fit.phase + std::numbers::pi / 2) / w;  // the fit's phase is of a cosine
    const double period = kHost / f;
    while (d < 5.0 - period / 2) d += period;
    while (d > 5.0 + period / 2) d -= period;
    return d;
}

TEST(OutputStage, OneXIsTheInputDelayedByExactlyFiveSamples) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<float> x(300);
    for (float& v : x) v = u(rng);
    OutputStage stage;
    std::vector<float> y(x.size()), yr(x.size());
    for (std::size_t pos = 0, n = 1; pos < x.size(); pos += n, n = n % 32 + 1) {
        n = std::min(n, x.size() - pos);
        stage.decimate_block(std::span(x).subspan(pos, n), std::span(x).subspan(pos, n),
                             std::span(y).subspan(pos, n), std::span(yr).subspan(pos, n), 1, false);
    }
    for (std::size_t i = 0; i < x.size(); ++i) ASSERT_EQ(y[i], i < 5 ? 0.0f : x[i - 5]) << i;
}

TEST(OutputStage, EveryFactorPassesTonesAtTheSameGainAndDelay) {
    for (double f : {200.0, 1000.0, 5000.0, 12000.0, 18000.0}) {
        for (int factor : {1, 2, 4}) {
            const std::vector<float> y = render_fixed(tone(f), 12000, factor);
            const double gain = probe::db(
                probe::fit_sine(std::span(y).subspan(1000), f / kHost, 1000).amplitude / 0.8);
            const double delay = tone_delay(y, f);
            std::printf("tone %6.0f Hz  factor %d  gain %+.4f dB  delay %.3f samples\n", f, factor,
                        gain, delay);
            EXPECT_NEAR(gain, 0.0, 0.05) << f << " " << factor;
            // The steep stage is minimum phase: its delay grows toward the band edge.
            EXPECT_NEAR(delay, 5.0, f <= 5000.0 ? 0.1 : 0.85) << f << " " << factor;
        }
    }
}

// Cross-correlation of a band-limited noise-like sum of tones against its host-rate version:
// the peak sits at the same lag for every factor.
TEST(OutputStage, CrossCorrelationDelayMatchesAcrossFactors) {
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    Tones sig;
    for (int i = 0; i < 60; ++i) {
        sig.freq.push_back(50.0 + 9950.0 * u(rng));
        sig.amp.push_back(0.02);
        sig.phase.push_back(2.0 * std::numbers::pi * u(rng));
    }
    constexpr std::size_t kN = 8192;
    std::vector<double> ref(kN);
    for (std::size_t i = 0; i < kN; ++i) ref[i] = sig.at(double(i));
    for (int factor : {1, 2, 4}) {
        const std::vector<float> y = render_fixed(sig, kN, factor, 17);
        auto xcorr = [&](int lag) {
            double s = 0.0;
            for (std::size_t i = 200; i + 200 < kN; ++i) s += y[i] * ref[i - lag];
            return s;
        };
        int best = 0;
        for (int lag = 0; lag < 12; ++lag) {
            if (xcorr(lag) > xcorr(best)) best = lag;
        }
        const double a = xcorr(best - 1), b = xcorr(best), c = xcorr(best + 1);
        const double lag = best + 0.5 * (a - c) / (a - 2.0 * b + c);
        std::printf("factor %d  cross-correlation delay %.3f samples\n", factor, lag);
        EXPECT_NEAR(lag, 5.0, 0.15) << factor;
    }
}

// Level in dB of what a stack-rate tone above the host Nyquist leaves in the output.
double image_db(int factor, double f) {
    const std::vector<float> y = render_fixed(tone(f, 1.0), 12000, factor);
    // Nothing but the folded tone can be in the output: its peak is the image's level.
    return probe::db(test::peak_abs(std::span(y).subspan(2000)));
}

TEST(OutputStage, ImagesAboveTheHostNyquistAreRejected) {
    double worst2 = -400.0, worst4_low = -400.0, worst4_high = -400.0;
    for (double f = 25000.0; f < 48000.0; f += 1300.0) {
        worst2 = std::fmax(worst2, image_db(2, f));
        worst4_low = std::fmax(worst4_low, image_db(4, f));
    }
    for (double f = 49000.0; f < 96000.0; f += 2300.0)
        worst4_high = std::fmax(worst4_high, image_db(4, f));
    std::printf("worst image: 2x %.1f dB, 4x 25..47 kHz %.1f dB, 4x 49..95 kHz %.1f dB\n", worst2,
                worst4_low, worst4_high);
    EXPECT_LT(worst2, -75.0);
    EXPECT_LT(worst4_low, -75.0);
    EXPECT_LT(worst4_high, -55.0);
}

// Factor changes in every direction, at blocks of varying length (down to 1 sample): the
// output never moves more between two samples than the tone itself does, and stays on the
// delayed tone.
TEST(OutputStage, FactorChangesAreClickFree) {
    const int sequence[] = {1, 2, 1, 4, 2, 4, 1, 2, 4, 1, 4, 2, 1};
    for (double f : {440.0, 3000.0, 10000.0}) {
        for (std::size_t hold : {1u, 3u, 9u}) {
            OutputStage stage;
            std::size_t blocks = 0;
            auto factor_of = [&](std::size_t blk) {
                return sequence[(blk / hold) % std::size(sequence)];
            };
            auto length_of = [&](std::size_t blk) {
                ++blocks;
                return std::size_t{1} + (blk * 7) % 32;
            };
            const std::size_t total = 24000;
            const std::vector<float> y = render(stage, tone(f), total, factor_of, length_of);
            const double natural = 2.0 * 0.8 * std::sin(std::numbers::pi * f / kHost);
            const auto settled = std::span(y).subspan(400);
            double worst_err = 0.0;
            for (std::size_t i = 400; i < total; ++i) {
                const double want =
                    0.8 * std::sin(2.0 * std::numbers::pi * f * (double(i) - 5.0) / kHost);
                worst_err = std::fmax(worst_err, std::fabs(y[i] - want));
            }
            std::printf(
                "tone %.0f Hz, factor held %zu blocks: max step %.5f (tone's own %.5f), max error "
                "%.5f\n",
                f, hold, test::max_step(settled), natural, worst_err);
            EXPECT_LT(test::max_step(settled), natural * 1.01) << f << " " << hold;
            // Near the band edge the decimating paths' delay drifts from 5 (minimum phase), so
            // only the low tones are held to the delayed input.
            if (f < 5000.0) {
                EXPECT_LT(worst_err, 0.01 * (f / 1000.0 + 1.0)) << f << " " << hold;
            }
        }
    }
}

TEST(OutputStage, IdleStageFlushesThenWritesZerosAndResumes) {
    OutputStage stage;
    const std::vector<float> x = probe::sine(64, 1000.0, 2.0 * kHost, 0.5);
    const std::vector<float> zeros(64, 0.0f);
    std::vector<float> l(32), r(32);
    stage.decimate_block(x, x, l, r, 2, false);
    // Idle blocks still run the filters until the paths have flushed.
    std::vector<float> tail;
    for (int i = 0; i < 10; ++i) {
        stage.decimate_block(zeros, zeros, l, r, 2, true);
        tail.insert(tail.end(), l.begin(), l.end());
    }
    EXPECT_GT(test::peak_abs(std::span(tail).first(8)), 0.05);  // the delayed tone's end
    for (std::size_t i = 100; i < tail.size(); ++i) ASSERT_EQ(tail[i], 0.0f) << i;
    EXPECT_TRUE(stage.skipping());
    // Garbage input while idle and skipping is not filtered.
    const std::vector<float> junk(64, 1.0f);
    stage.decimate_block(junk, junk, l, r, 2, true);
    for (float v : l) EXPECT_EQ(v, 0.0f);
    // Active again, at another factor: the new tone comes out after the usual delay (exactly
    // once the change of path has faded through).
    const std::vector<float> x1 = probe::sine(64, 1000.0, kHost, 0.5);
    std::vector<float> y(64), yr(64);
    stage.decimate_block(std::span(x1).first(32), std::span(x1).first(32), std::span(y).first(32),
                         std::span(yr).first(32), 1, false);
    EXPECT_FALSE(stage.skipping());
    stage.decimate_block(std::span(x1).subspan(32), std::span(x1).subspan(32),
                         std::span(y).subspan(32), std::span(yr).subspan(32), 1, false);
    for (std::size_t i = 0; i < 64; ++i) {
        const float want = i < 5 ? 0.0f : x1[i - 5];
        if (i < kOsFadeSamples) {
            EXPECT_NEAR(y[i], want, 0.02f) << i;
        } else {
            EXPECT_EQ(y[i], want) << i;
        }
    }
}

TEST(OutputStage, NonFiniteInputNeverReachesTheOutput) {
    OutputStage stage;
    std::vector<float> in(128, 0.25f), l(32), r(32);
    const float bad[] = {NAN, INFINITY, -INFINITY, 3e38f};
    for (int blk = 0; blk < 40; ++blk) {
        const int factor = (blk / 3) % 2 == 0 ? 4 : (blk % 2 == 0 ? 1 : 2);
        for (std::size_t i = 0; i < in.size(); ++i)
            in[i] = (i + blk) % 11 == 0 ? bad[(i + blk) % 4] : 0.25f;
        stage.decimate_block(std::span(in).first(32 * factor), std::span(in).first(32 * factor), l,
                             r, factor, false);
        ASSERT_TRUE(test::all_finite(l)) << blk;
        ASSERT_TRUE(test::all_finite(r)) << blk;
    }
}

TEST(OutputStage, ResetClearsHistoryButKeepsTheFactor) {
    OutputStage stage;
    const std::vector<float> x(128, 0.7f);
    std::vector<float> l(32), r(32);
    stage.on_os_change(4);
    stage.decimate_block(x, x, l, r, 4, false);
    EXPECT_GT(test::peak_abs(l), 0.1);
    stage.reset();
    EXPECT_EQ(stage.factor(), 4);
    const std::vector<float> zeros(128, 0.0f);
    stage.decimate_block(zeros, zeros, l, r, 4, false);
    for (float v : l) EXPECT_EQ(v, 0.0f);
    // A short input yields only the whole host samples it holds; the rest is zero.
    std::vector<float> out(8, 1.0f), out_r(8, 1.0f);
    stage.decimate_block(std::span(x).first(10), std::span(x).first(10), out, out_r, 4, false);
    for (std::size_t i = 2; i < out.size(); ++i) EXPECT_EQ(out[i], 0.0f);
}

}  // namespace
}  // namespace ostrel::engine
