// Half-band FIR: its coefficient table, its impulse response through process, pass band and
// stop band measured with sines.

#include "ostrel/engine/halfband_fir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "ostrel/engine/tests/filter_test_support.h"

namespace ostrel::engine {
namespace {

TEST(HalfbandFir, TableIsSymmetricHalfBandAndSumsToOne) {
    constexpr auto h = halfband_taps();
    static_assert(h.size() == 31);
    EXPECT_NEAR(std::accumulate(h.begin(), h.end(), 0.0), 1.0, 1e-6);
    for (std::size_t i = 0; i < h.size(); ++i) {
        EXPECT_EQ(h[i], h[h.size() - 1 - i]) << i;
        const std::size_t dist = i > 15 ? i - 15 : 15 - i;
        if (dist != 0 && dist % 2 == 0) {
            EXPECT_EQ(h[i], 0.0f) << i;
        }
        if (dist % 2 == 1) {
            EXPECT_NE(h[i], 0.0f) << i;
        }
    }
    EXPECT_EQ(h[0], -0.00188788f);
    EXPECT_EQ(h[14], 0.31594175f);
    EXPECT_EQ(h[15], 0.50070578f);
}

TEST(HalfbandFir, ImpulseResponseThroughProcessIsTheTable) {
    constexpr auto h = halfband_taps();
    // An impulse as the newer sample of the first pair meets the even taps, as the older
    // sample the odd taps (only the centre is nonzero there).
    for (int older : {0, 1}) {
        HalfbandFir fir;
        for (std::size_t p = 0; p < 20; ++p) {
            const float in_older = (p == 0 && older == 1) ? 1.0f : 0.0f;
            const float in_newer = (p == 0 && older == 0) ? 1.0f : 0.0f;
            const float y = fir.process(in_older, in_newer);
            const std::size_t tap = 2 * p + static_cast<std::size_t>(older);
            EXPECT_EQ(y, tap < h.size() ? h[tap] : 0.0f) << older << " " << p;
        }
    }
    // clear() forgets everything.
    HalfbandFir fir;
    for (int i = 0; i < 40; ++i) fir.process(1.0f, -1.0f);
    fir.clear();
    for (int i = 0; i < 40; ++i) EXPECT_EQ(fir.process(0.0f, 0.0f), 0.0f);
}

// Level in dB of a sine at frac of the input rate after decimation (aliases measured where
// they land).
double level_db(double frac) {
    constexpr double kIn = 2.0;  // input rate; the output rate is 1
    constexpr std::size_t kOut = 8192;
    HalfbandFir fir;
    std::vector<float> y(kOut);
    for (std::size_t p = 0; p < kOut; ++p) {
        const double t0 = 2.0 * double(p), t1 = t0 + 1.0;
        y[p] = fir.process(static_cast<float>(std::sin(2.0 * M_PI * frac * t0)),
                           static_cast<float>(std::sin(2.0 * M_PI * frac * t1)));
    }
    double f_out = frac * kIn;  // cycles per output sample
    f_out -= std::floor(f_out);
    if (f_out > 0.5) f_out = 1.0 - f_out;
    const auto fit = probe::fit_sine(std::span(y).subspan(64), f_out, 64);
    return probe::db(fit.amplitude);
}

TEST(HalfbandFir, PassBandFlatAndStopBandRejected) {
    double worst_pass = 0.0;
    for (double f = 0.01; f <= 0.2; f += 0.01)
        worst_pass = std::fmax(worst_pass, std::fabs(level_db(f)));
    EXPECT_LT(worst_pass, 0.03);  // +-0.03 dB up to 0.2 of the input rate
    double worst_stop = -200.0;
    for (double f = 0.39; f < 0.4999; f += 0.005) worst_stop = std::fmax(worst_stop, level_db(f));
    EXPECT_LT(worst_stop, -56.0);              // what folds into the host band at 4x
    EXPECT_NEAR(level_db(0.22), -0.78, 0.05);  // the transition band begins
}

}  // namespace
}  // namespace ostrel::engine
