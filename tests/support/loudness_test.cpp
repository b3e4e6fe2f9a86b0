// The loudness measure against the reference cases of ITU-R BS.1770 and its two gates.

#include "tests/support/loudness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace clap_test {
namespace {

std::vector<float> sine(double hz, double dbfs, double seconds, double rate) {
    std::vector<float> x(static_cast<std::size_t>(seconds * rate));
    const double a = std::pow(10.0, dbfs / 20.0);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(a * std::sin(2.0 * std::numbers::pi * hz * i / rate));
    return x;
}

struct SineCase {
    double rate;
    double hz;
    bool both_channels;
    double lufs;
};

// A 997 Hz sine at -20 dBFS reads -20 LUFS on both channels and -23.01 on one; the K-weighting
// is flat enough there that the same holds at 1 kHz, and it is the same filter at 44.1 kHz.
// The weighting shows at the ends: the published 48 kHz filter gains 4.04 dB at 10 kHz (above
// the 0.69 dB it has at 997 Hz) and loses 13.28 dB at 20 Hz.
TEST(Loudness, SineReferenceCases) {
    const SineCase cases[] = {
        {48000, 997, true, -20.0},   {48000, 997, false, -23.01},  {44100, 997, true, -20.0},
        {96000, 997, false, -23.01}, {48000, 10000, true, -16.65}, {48000, 20, true, -33.97},
    };
    for (const SineCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.hz << " Hz at " << c.rate);
        const std::vector<float> s = sine(c.hz, -20.0, 3.0, c.rate);
        const std::vector<float> silent(s.size(), 0.0f);
        const double l = integrated_loudness(s, c.both_channels ? s : silent, c.rate);
        EXPECT_NEAR(l, c.lufs, 0.05);
    }
}

// Silence and anything below -70 LUFS is gated out, and passages more than 10 LU below the rest
// are dropped by the relative gate. The three blocks that straddle the end of a 2 s tone still
// count (with 3/4, 1/2 and 1/4 of its power), so the tone then reads 10 log10(18.5 / 20) LU
// below its own -20; counted as 6 s of signal it would read -24.8.
TEST(Loudness, GatesDropSilenceAndQuietPassages) {
    const double rate = 48000;
    std::vector<float> loud = sine(997, -20.0, 2.0, rate);
    std::vector<float> x = loud;
    x.resize(x.size() * 3, 0.0f);  // 2 s of tone, 4 s of silence
    const double with_edges = -20.0 + 10.0 * std::log10(18.5 / 20.0);
    EXPECT_NEAR(integrated_loudness(x, x, rate), with_edges, 0.02);

    std::vector<float> y = loud;  // 2 s at -20, 2 s at -45 (25 LU below)
    const std::vector<float> quiet = sine(997, -45.0, 2.0, rate);
    y.insert(y.end(), quiet.begin(), quiet.end());
    EXPECT_NEAR(integrated_loudness(y, y, rate), with_edges, 0.05);

    std::vector<float> z = loud;  // 2 s at -20, 2 s at -26: every block counts, the power mean
    const std::vector<float> medium = sine(997, -26.0, 2.0, rate);
    z.insert(z.end(), medium.begin(), medium.end());
    const double mean_power = 0.5 * (std::pow(10.0, -2.0) + std::pow(10.0, -2.6));
    EXPECT_NEAR(integrated_loudness(z, z, rate), 10.0 * std::log10(mean_power), 0.02);
}

TEST(Loudness, TooShortOrSilentIsMinusInfinity) {
    const std::vector<float> short_tone = sine(997, -20.0, 0.39, 48000);
    EXPECT_EQ(integrated_loudness(short_tone, short_tone, 48000), -INFINITY);
    const std::vector<float> silent(48000, 0.0f);
    EXPECT_EQ(integrated_loudness(silent, silent, 48000), -INFINITY);
    const std::vector<float> faint = sine(997, -80.0, 1.0, 48000);
    EXPECT_EQ(integrated_loudness(faint, faint, 48000), -INFINITY);
}

TEST(Loudness, PeakIsTheLargestSampleOfAnyChannel) {
    const std::vector<float> a{0.0f, -0.5f, 0.25f}, b{0.1f, 0.2f, 0.0f};
    EXPECT_NEAR(peak_dbfs({a, b}), -6.02, 0.01);
    const std::vector<float> z(4, 0.0f);
    EXPECT_EQ(peak_dbfs({z}), -200.0);
}

}  // namespace
}  // namespace clap_test
