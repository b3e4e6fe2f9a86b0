// Decimator and interpolator: coefficient tables, pass band flatness and stop band rejection
// measured with sines, and an interpolate-then-decimate round trip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <vector>

#include "tests/support/probe.h"
#include "tolvane-dsp/steep_decimator.h"
#include "tolvane-dsp/steep_fir_coeffs.h"
#include "tolvane-dsp/steep_interpolator.h"

namespace tolvane::dsp {
namespace {

using probe::db;
using probe::fit_sine;
using probe::rms;

constexpr double kPi = std::numbers::pi;

TEST(SteepFirCoeffs, TablesHaveUnityGainAndActOnNewestSamplesFirst) {
    const double dec_sum =
        std::accumulate(kSteepDecimatorTaps.begin(), kSteepDecimatorTaps.end(), 0.0);
    EXPECT_NEAR(dec_sum, 1.0, 1e-5);
    double even = 0.0;
    double odd = 0.0;
    for (std::size_t i = 0; i < kSteepInterpolatorTaps.size(); ++i) {
        (i % 2 == 0 ? even : odd) += kSteepInterpolatorTaps[i];
    }
    EXPECT_NEAR(even, 1.0, 1e-3);
    EXPECT_NEAR(odd, 1.0, 1e-3);
    // Minimum phase: the largest taps sit at the start (newest samples) and the tail is tiny.
    auto peak = [](const auto& t) {
        return std::distance(t.begin(), std::max_element(t.begin(), t.end(), [](float a, float b) {
                                 return std::fabs(a) < std::fabs(b);
                             }));
    };
    EXPECT_LT(peak(kSteepDecimatorTaps), 8);
    EXPECT_LT(peak(kSteepInterpolatorTaps), 8);
    EXPECT_LT(std::fabs(kSteepDecimatorTaps.back()), 1e-4f);
    EXPECT_LT(std::fabs(kSteepInterpolatorTaps.back()), 1e-4f);
}

// Runs a sine at `f_in` (cycles per input sample) through a fresh decimator; returns outputs.
std::vector<float> decimate_sine(double f_in, std::size_t out_len) {
    SteepDecimatorF32 dec;
    std::vector<float> out(out_len);
    for (std::size_t m = 0; m < out_len; ++m) {
        const float a = static_cast<float>(std::sin(2.0 * kPi * f_in * (2.0 * m)));
        const float b = static_cast<float>(std::sin(2.0 * kPi * f_in * (2.0 * m + 1.0)));
        out[m] = dec.process(a, b);
    }
    return out;
}

TEST(SteepDecimatorF32, PassBandIsFlatUpTo044OfOutputRate) {
    // Frequencies as fractions of the output rate.
    for (double f : {0.005, 0.05, 0.1, 0.2, 0.3, 0.4, 0.42, 0.44}) {
        const auto out = decimate_sine(f / 2.0, 4096);
        const auto fit = fit_sine(std::span(out).subspan(512), f);
        EXPECT_NEAR(db(fit.amplitude), 0.0, 0.01) << "f = " << f;
        EXPECT_LT(fit.residual_rms, 1e-3) << "f = " << f;
    }
}

TEST(SteepDecimatorF32, RejectsEverythingAboveOutputNyquistBy78dB) {
    // Input frequencies (fractions of the output rate) that would alias into 0..0.5.
    for (double f : {0.5, 0.52, 0.56, 0.6, 0.75, 0.9, 0.99}) {
        const auto out = decimate_sine(f / 2.0, 4096);
        const double level = rms(std::span(out).subspan(512)) * std::sqrt(2.0);
        EXPECT_LT(db(level), -78.0) << "f = " << f;
    }
}

// Interpolates a host-rate sine at `f` (cycles per host sample); returns the 2x-rate output.
std::vector<float> interpolate_sine(double f, std::size_t in_len) {
    SteepInterpolatorF32 itp;
    std::vector<float> out;
    out.reserve(2 * in_len);
    for (std::size_t n = 0; n < in_len; ++n) {
        const auto p = itp.process(static_cast<float>(std::sin(2.0 * kPi * f * n)));
        out.push_back(p.first);
        out.push_back(p.second);
    }
    return out;
}

TEST(SteepInterpolatorF32, PassBandFlatAndImagesRejected) {
    // Frequencies on whole bins of the 4096-sample analysis span, so the wanted sine and its
    // image are orthogonal there and the fit of one does not leak into the other.
    for (double f0 : {0.01, 0.1, 0.2, 0.3, 0.4, 0.44}) {
        const double f = std::round(f0 * 2048.0) / 2048.0;
        const auto out = interpolate_sine(f, 4096);
        const auto tail = std::span<const float>(out).subspan(1024, 4096);
        const auto wanted = fit_sine(tail, f / 2.0);
        const auto image = fit_sine(tail, (1.0 - f) / 2.0);
        EXPECT_NEAR(db(wanted.amplitude), 0.0, 0.01) << "f = " << f;
        EXPECT_LT(db(image.amplitude), -78.0) << "f = " << f;
    }
}

TEST(SteepFirRoundTrip, LowSineComesBackDelayedAndClean) {
    SteepInterpolatorF32 itp;
    SteepDecimatorF32 dec;
    const double f = 1000.0 / 48000.0;
    std::vector<float> in(8192);
    std::vector<float> out(in.size());
    for (std::size_t n = 0; n < in.size(); ++n) {
        in[n] = static_cast<float>(0.8 * std::sin(2.0 * kPi * f * n));
        const auto p = itp.process(in[n]);
        out[n] = dec.process(p.first, p.second);
    }
    const auto fit = fit_sine(std::span<const float>(out).subspan(1024), f);
    EXPECT_NEAR(fit.amplitude, 0.8, 0.8 * 1e-3);
    EXPECT_LT(fit.residual_rms, 1e-4);
    // Delay from the phase difference against the input: a few host samples, not tens.
    const auto ref = fit_sine(std::span<const float>(in).subspan(1024), f);
    double lag = std::remainder(ref.phase - fit.phase, 2.0 * kPi) / (2.0 * kPi * f);
    EXPECT_GT(lag, 2.0);
    EXPECT_LT(lag, 6.0);
}

TEST(SteepFir, ClearForgetsHistory) {
    SteepDecimatorF32 dec;
    SteepInterpolatorF32 itp;
    for (int i = 0; i < 100; ++i) {
        dec.process(1.0f, -1.0f);
        itp.process(1.0f);
    }
    dec.clear();
    itp.clear();
    EXPECT_EQ(dec.process(0.0f, 0.0f), 0.0f);
    const auto p = itp.process(0.0f);
    EXPECT_EQ(p.first, 0.0f);
    EXPECT_EQ(p.second, 0.0f);
}

// The AVX2 dot products (where the CPU runs them) filter like the 4-wide ones: a stream of an
// odd length through a decimator and an interpolator of each kind agrees to float rounding.
TEST(SteepFir, WideKernelsFilterLikeTheBaseline) {
    if (!(__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")))
        GTEST_SKIP() << "the CPU does not run AVX2 and FMA";
    SteepDecimatorF32 dec, dec_wide;
    SteepInterpolatorF32 up, up_wide;
    dec_wide.use_wide_kernels(true);
    up_wide.use_wide_kernels(true);
    double worst_dec = 0.0, worst_up = 0.0, peak = 0.0;
    for (int i = 0; i < 1001; ++i) {
        const float a = static_cast<float>(0.8 * std::sin(0.3 * i) + 0.1 * std::sin(2.9 * i));
        const float b = static_cast<float>(0.8 * std::sin(0.3 * i + 0.15));
        const float y = dec.process(a, b);
        worst_dec = std::max(worst_dec, static_cast<double>(std::fabs(dec_wide.process(a, b) - y)));
        const SamplePair p = up.process(a);
        const SamplePair q = up_wide.process(a);
        worst_up = std::max({worst_up, static_cast<double>(std::fabs(q.first - p.first)),
                             static_cast<double>(std::fabs(q.second - p.second))});
        peak = std::max(peak, static_cast<double>(std::fabs(y)));
    }
    EXPECT_GT(peak, 0.5);
    EXPECT_LT(worst_dec, 1e-6);
    EXPECT_LT(worst_up, 1e-6);
    // And back: the switch leaves the filters on the 4-wide kernels, bit for bit.
    dec_wide.use_wide_kernels(false);
    dec.clear();
    dec_wide.clear();
    for (int i = 0; i < 200; ++i) {
        const float a = static_cast<float>(std::sin(0.05 * i));
        EXPECT_EQ(dec_wide.process(a, -a), dec.process(a, -a));
    }
}

}  // namespace
}  // namespace tolvane::dsp
