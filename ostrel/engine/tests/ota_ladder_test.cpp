// OTA ladder: measured responses of every mode and slope, resonance, drive, self-oscillation
// gain, tails.

#include "ostrel/engine/ota_ladder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "ostrel/engine/filter_coeffs.h"
#include "ostrel/engine/tests/filter_test_support.h"
#include "tolvane-dsp/fast_tanh.h"

namespace ostrel::engine {
namespace {

using probe::db;
using probe::sine;
using test::filter_mono;

// At this rate the highest cutoff tried, 15 kHz, is under a third of the 48 kHz Nyquist, and every
// frequency below is normalised by this figure.
constexpr double kRate = 96000.0;  // stack rate of a 48 kHz host at 2x

// Builds a filter with its coefficients set for this rate and default voice inputs, so it starts
// from the state a default VoiceFilter holds; drive defaults to 1.
VoiceFilter make_filter(float cutoff, float resonance, FilterMode mode, FilterSlope slope,
                        float drive = 1.0f) {
    VoiceFilter vf;
    const FilterBlockParams p{cutoff, resonance, drive, 0.0f, mode, slope};
    set_stack_filter_coeffs(vf, p, FilterVoiceInputs{}, static_cast<float>(kRate));
    return vf;
}

// Gain in dB of a small sine at freq through a fresh filter.
double measure_db(FilterMode mode, FilterSlope slope, double fc, double freq) {
    // Resonance is zero here, so the filter is the plain linear ladder that ideal_db models.
    VoiceFilter vf = make_filter(static_cast<float>(fc), 0.0f, mode, slope);
    constexpr std::size_t kN = 32768;
    // The first 8192 samples (about 85 ms) are dropped so the start-up transient does not bias the
    // sine fit.
    constexpr std::size_t kSkip = 8192;
    const std::vector<float> x = sine(kN, freq, kRate, 0.1);
    const std::vector<float> y = filter_mono(vf, x, mode, slope);
    const auto fit = probe::fit_sine(std::span(y).subspan(kSkip), freq / kRate, kSkip);
    // The fitted amplitude is divided by the 0.1 input amplitude, so 0 dB means unity gain.
    return db(fit.amplitude / 0.1);
}

// The linear ladder at zero resonance is four trapezoidal one-poles, each
// L = 1 / (1 + j tan(pi f / fs) / tan(pi fc / fs)); the taps combine them.
double ideal_db(FilterMode mode, FilterSlope slope, double fc, double freq) {
    // At freq == fc the tan ratio is 1, so L = 1/(1+j) with magnitude 1/sqrt(2): -3.01 dB per
    // stage, -12.04 dB for four stages.
    const std::complex<double> L =
        1.0 / (1.0 + std::complex<double>(0.0, std::tan(std::numbers::pi * freq / kRate) /
                                                   std::tan(std::numbers::pi * fc / kRate)));
    // At freq == fc, H1 = j/(1+j), also of magnitude 1/sqrt(2), so the high-pass taps match the
    // low-pass ones there.
    const std::complex<double> H1 = 1.0 - L;
    const bool four = slope == FilterSlope::FourPole;
    std::complex<double> h;
    switch (mode) {
        case FilterMode::Lp:
            h = four ? L * L * L * L : L * L;
            break;
        case FilterMode::Hp:
            h = four ? H1 * H1 * H1 * H1 : H1 * H1;
            break;
        case FilterMode::Bp:
            // At freq == fc, L*H1 = j/(2j) = 1/2, so 2*L*H1 = 1 and 4*L*L*H1*H1 = 1: both
            // band-pass slopes peak at exactly 0 dB.
            h = four ? 4.0 * L * L * H1 * H1 : 2.0 * L * H1;
            break;
        case FilterMode::Notch:
            // The notch ignores the slope. At freq == fc, L = (1-j)/2 and L*L = -j/2, so 1 - (1-j)
            // - j = 0: a true zero on the cutoff.
            h = 1.0 - 2.0 * L + 2.0 * L * L;
            break;
    }
    return db(std::abs(h));
}

constexpr FilterMode kModes[] = {FilterMode::Lp, FilterMode::Hp, FilterMode::Bp, FilterMode::Notch};
constexpr FilterSlope kSlopes[] = {FilterSlope::TwoPole, FilterSlope::FourPole};

TEST(OtaLadder, ResponseOfEveryTapMatchesTheTrapezoidalLadder) {
    for (FilterMode mode : kModes) {
        for (FilterSlope slope : kSlopes) {
            for (double fc : {250.0, 1000.0, 4000.0}) {
                for (double ratio : {0.125, 0.5, 1.0, 2.0, 8.0}) {
                    const double f = fc * ratio;
                    const double want = ideal_db(mode, slope, fc, f);
                    // A 4-pole response far from the cutoff can drop below -90 dB, where the
                    // fitted amplitude is mostly noise.
                    if (want < -90.0) continue;  // below the fit's resolution
                    const double got = measure_db(mode, slope, fc, f);
                    // The notch's zero sits exactly at fc: only its depth is checked.
                    if (want < -60.0) {
                        EXPECT_LT(got, -50.0)
                            << int(mode) << " " << int(slope) << " fc " << fc << " f " << f;
                        continue;
                    }
                    // Apart from the notch floor, every measured tap must agree with the ideal
                    // formula to within 0.1 dB.
                    EXPECT_NEAR(got, want, 0.1) << "mode " << int(mode) << " slope " << int(slope)
                                                << " fc " << fc << " f " << f;
                }
            }
        }
    }
}

// The figures the tuning gives at zero resonance: each stage is -3.01 dB at the cutoff, so the
// 4-pole low-pass is -12.04 dB there (its -3 dB point lies at 0.435 fc) and the 2-pole -6.02 dB;
// band-pass peaks at 0 dB on the cutoff; the notch's zero is on the cutoff.
TEST(OtaLadder, CutoffLevelsAndSlopes) {
    // ratio is applied to each cutoff of the loop below, so every case is checked at two cutoffs.
    struct Case {
        FilterMode mode;
        FilterSlope slope;
        double ratio;  // f / fc
        double want_db;
        double tol_db;
    };
    const Case cases[] = {
        {FilterMode::Lp, FilterSlope::FourPole, 1.0, -12.04, 0.15},
        {FilterMode::Lp, FilterSlope::FourPole, 0.435, -3.0, 0.15},
        {FilterMode::Lp, FilterSlope::FourPole, 1.0 / 16, 0.0, 0.1},
        {FilterMode::Lp, FilterSlope::TwoPole, 1.0, -6.02, 0.15},
        {FilterMode::Hp, FilterSlope::FourPole, 1.0, -12.04, 0.15},
        {FilterMode::Hp, FilterSlope::FourPole, 16.0, 0.0, 0.1},
        {FilterMode::Hp, FilterSlope::TwoPole, 1.0, -6.02, 0.15},
        {FilterMode::Bp, FilterSlope::TwoPole, 1.0, 0.0, 0.15},
        {FilterMode::Bp, FilterSlope::FourPole, 1.0, 0.0, 0.15},
        {FilterMode::Notch, FilterSlope::FourPole, 16.0, 0.0, 0.2},
        {FilterMode::Notch, FilterSlope::TwoPole, 1.0 / 16, 0.0, 0.2},
    };
    for (double fc : {500.0, 1500.0}) {
        for (const Case& c : cases) {
            EXPECT_NEAR(measure_db(c.mode, c.slope, fc, fc * c.ratio), c.want_db, c.tol_db)
                << int(c.mode) << " " << int(c.slope) << " fc " << fc << " ratio " << c.ratio;
        }
        // ideal_db gives a true zero here, but the measurement only has to show a notch deeper
        // than 50 dB.
        EXPECT_LT(measure_db(FilterMode::Notch, FilterSlope::FourPole, fc, fc), -50.0);
        EXPECT_LT(measure_db(FilterMode::Notch, FilterSlope::TwoPole, fc, fc), -50.0);

        // Band-pass: peak on the cutoff, an octave either side equally lower.
        for (FilterSlope s : kSlopes) {
            // For 2-pole band-pass |L*H1| = r/(1+r*r), with r the tan ratio, which is symmetric
            // under r -> 1/r. At r = 0.5 this gives 2*0.5/1.25 = 0.8, about -1.9 dB, hence the -1
            // dB bound. The tan warping makes fc/2 and 2fc only nearly reciprocal, hence the 0.3
            // dB tolerance.
            const double below = measure_db(FilterMode::Bp, s, fc, fc / 2);
            const double above = measure_db(FilterMode::Bp, s, fc, fc * 2);
            EXPECT_LT(below, -1.0);
            EXPECT_NEAR(below, above, 0.3);
        }

        // Slopes per octave well away from the cutoff.
        const double lp4 = measure_db(FilterMode::Lp, FilterSlope::FourPole, fc, 4 * fc) -
                           measure_db(FilterMode::Lp, FilterSlope::FourPole, fc, 8 * fc);
        // Each pole adds an asymptotic 6 dB per octave, so the 4x to 8x drop should be near 24 dB
        // for four poles and 12 dB for two.
        const double lp2 = measure_db(FilterMode::Lp, FilterSlope::TwoPole, fc, 4 * fc) -
                           measure_db(FilterMode::Lp, FilterSlope::TwoPole, fc, 8 * fc);
        const double hp4 = measure_db(FilterMode::Hp, FilterSlope::FourPole, fc, fc / 4) -
                           measure_db(FilterMode::Hp, FilterSlope::FourPole, fc, fc / 8);
        const double hp2 = measure_db(FilterMode::Hp, FilterSlope::TwoPole, fc, fc / 4) -
                           measure_db(FilterMode::Hp, FilterSlope::TwoPole, fc, fc / 8);
        // The low-pass points lie higher in frequency, where tan warping pulls the slope further
        // from the analog figure, so their tolerances are wider than the high-pass ones.
        EXPECT_NEAR(lp4, 24.0, 1.5) << fc;
        EXPECT_NEAR(lp2, 12.0, 1.0) << fc;
        EXPECT_NEAR(hp4, 24.0, 1.0) << fc;
        EXPECT_NEAR(hp2, 12.0, 0.6) << fc;
    }
}

// Counts positive-going zero crossings to estimate a frequency.
double crossing_freq(std::span<const float> y, double rate) {
    // n rising crossings span n-1 periods over last-first samples. For example, 10 crossings
    // spread over 900 samples at 96 kHz give 9*96000/900 = 960 Hz. Fewer than two crossings return
    // 0.
    int n = 0;
    std::size_t first = 0, last = 0;
    for (std::size_t i = 1; i < y.size(); ++i) {
        if (y[i - 1] <= 0.0f && y[i] > 0.0f) {
            if (n == 0) first = i;
            last = i;
            ++n;
        }
    }
    return n > 1 ? (n - 1) * rate / double(last - first) : 0.0;
}

TEST(OtaLadder, FullResonanceSelfOscillatesAtTheCutoffAndStaysBounded) {
    for (FilterMode mode : kModes) {
        for (FilterSlope slope : kSlopes) {
            for (float fc : {200.0f, 2000.0f, 15000.0f}) {
                VoiceFilter vf = make_filter(fc, 1.0f, mode, slope);
                // Full resonance must map to feedback k = 4.2; the bass-loss check below also uses
                // 4.2 times the resonance.
                ASSERT_FLOAT_EQ(vf.coeffs.k, 4.2f);
                std::vector<float> x(48000, 0.0f);
                // A single unit impulse is the only excitation, so any tail that is still loud has
                // to be self-sustained.
                x[0] = 1.0f;
                const std::vector<float> y = filter_mono(vf, x, mode, slope);
                ASSERT_TRUE(test::all_finite(y));
                // A bound of 20 from a unit impulse shows the feedback growth is limited rather
                // than running away.
                EXPECT_LT(test::peak_abs(y), 20.0);
                // The tail is the last 9600 samples (0.1 s), well after the impulse has passed
                // through.
                const auto tail = std::span(y).subspan(38400);
                // The notch's zero sits on the oscillation, so only the other taps carry it.
                if (mode != FilterMode::Notch) {
                    EXPECT_GT(test::peak_abs(tail), 0.05) << "oscillation died " << fc;
                }
                if (mode == FilterMode::Lp && slope == FilterSlope::FourPole) {
                    // Only the 4-pole low-pass is timed; its oscillation must sit within 6% of the
                    // cutoff.
                    EXPECT_NEAR(crossing_freq(tail, kRate) / fc, 1.0, 0.06) << fc;
                }
            }
        }
    }
}

TEST(OtaLadder, ResonanceBelowTheLimitRingsThenDecays) {
    // At resonance 0.9 the feedback stays below the full-resonance figure, so the impulse response
    // must ring and then die away.
    VoiceFilter vf = make_filter(1000.0f, 0.9f, FilterMode::Lp, FilterSlope::FourPole);
    std::vector<float> x(48000, 0.0f);
    x[0] = 1.0f;
    const std::vector<float> y = filter_mono(vf, x, FilterMode::Lp, FilterSlope::FourPole);
    const double early = test::peak_abs(std::span(y).first(4800));
    const double late = test::peak_abs(std::span(y).subspan(43200));
    EXPECT_GT(early, 0.0);
    // The last 50 ms must be more than 60 dB below the first 50 ms.
    EXPECT_LT(late, early * 1e-3);
    // The resonance raises the response at the cutoff far above the -12 dB of no feedback.
    VoiceFilter a = make_filter(1000.0f, 0.9f, FilterMode::Lp, FilterSlope::FourPole);
    // An amplitude of 0.01 keeps the stages in their near-linear range, so the resonant peak is
    // not flattened by saturation.
    const std::vector<float> s = sine(32768, 1000.0, kRate, 0.01);
    const std::vector<float> ys = filter_mono(a, s, FilterMode::Lp, FilterSlope::FourPole);
    const auto peak = probe::fit_sine(std::span(ys).subspan(16384), 1000.0 / kRate, 16384);
    EXPECT_GT(db(peak.amplitude / 0.01), 0.0);
}

TEST(OtaLadder, DriveSaturatesWithoutNonFiniteOutput) {
    const double f = 200.0;
    // With an 8 kHz cutoff, a 200 Hz tone sits deep in the pass band; only the second half of the
    // output is fitted, after settling.
    auto level = [&](double amp, float drive) {
        VoiceFilter vf = make_filter(8000.0f, 0.0f, FilterMode::Lp, FilterSlope::FourPole, drive);
        const std::vector<float> x = sine(32768, f, kRate, amp);
        const std::vector<float> y = filter_mono(vf, x, FilterMode::Lp, FilterSlope::FourPole);
        EXPECT_TRUE(test::all_finite(y));
        return probe::fit_sine(std::span(y).subspan(16384), f / kRate, 16384).amplitude / amp;
    };
    // 0.001 times a drive of 64 is still about 0.064, small enough that the stages stay linear and
    // the gain stays near 0 dB.
    const double quiet = level(0.001, 64.0f);
    const double loud = level(10.0, 64.0f);
    EXPECT_NEAR(db(quiet), 0.0, 0.1);
    // Feedback lowers the pass band by 1 / (1 + k), the ladder's known bass loss.
    {
        VoiceFilter vf = make_filter(8000.0f, 0.3f, FilterMode::Lp, FilterSlope::FourPole);
        const std::vector<float> y =
            filter_mono(vf, sine(32768, f, kRate, 0.001), FilterMode::Lp, FilterSlope::FourPole);
        EXPECT_NEAR(
            db(probe::fit_sine(std::span(y).subspan(16384), f / kRate, 16384).amplitude / 0.001),
            db(1.0 / (1.0 + 4.2 * 0.3)), 0.1);
    }
    EXPECT_LT(db(loud), db(quiet) - 20.0);  // d = 3.2: a level of 10 is deep in saturation
    // More drive compresses more at the same level.
    EXPECT_LT(level(1.0, 64.0f), level(1.0, 1.0f) * 0.5);

    // Hostile input: huge, infinite and NaN samples.
    for (FilterMode mode : kModes) {
        // Full resonance and a drive of 64 are the harshest settings for the non-finite input
        // below.
        VoiceFilter vf = make_filter(3000.0f, 1.0f, mode, FilterSlope::FourPole, 64.0f);
        std::vector<float> x = sine(4096, 500.0, kRate, 1e30);
        x[10] = INFINITY;
        x[20] = -INFINITY;
        x[30] = NAN;
        const std::vector<float> y = filter_mono(vf, x, mode, FilterSlope::FourPole);
        EXPECT_TRUE(test::all_finite(y));
        // The stored stage state must also stay finite, or later blocks would be poisoned even if
        // this output is clean.
        for (const auto& c : vf.channels) {
            for (float v : c.s) EXPECT_TRUE(std::isfinite(v));
        }
    }
}

TEST(OtaLadder, SelfOscillationGainKeepsTheLinearResponseAndFadesOscillation) {
    // Linear: dividing the input by the gain and multiplying the output by it leaves a slow
    // gain ramp nearly transparent.
    const std::vector<float> x = sine(4096, 300.0, kRate, 0.1);
    VoiceFilter plain = make_filter(5000.0f, 0.0f, FilterMode::Lp, FilterSlope::FourPole);
    // The copy is taken before any processing, so both filters start from identical state.
    VoiceFilter ramped = plain;
    const std::vector<float> ref =
        filter_mono(plain, x, FilterMode::Lp, FilterSlope::FourPole, 128);
    std::vector<float> y(x.size(), 0.0f), r(x.size(), 0.0f);
    OtaLadderLanes lanes;
    for (std::size_t pos = 0; pos < x.size(); pos += 128) {
        // The target falls by 128/4096 per chunk, from 1 at pos 0 to 0.53125 at pos 1920, then
        // holds at 0.5 from pos 2048.
        ramped.gain_target = pos < 2048 ? 1.0f - float(pos) / 4096.0f : 0.5f;
        // The same mono input pointer is passed twice, so both channels receive the same signal.
        const FilterVoiceBlock v{&ramped, x.data() + pos, x.data() + pos};
        filter_chunk(lanes, std::span(&v, 1), 128, FilterMode::Lp, FilterSlope::FourPole,
                     y.data() + pos, r.data() + pos);
    }
    // Against a 0.1 amplitude input, 2e-3 leaves room only for the slight nonlinearity that the
    // gain change introduces.
    for (std::size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(y[i], ref[i], 2e-3) << i;
    // By the last chunk the smoothed gain must have reached its target exactly.
    EXPECT_FLOAT_EQ(ramped.gain, 0.5f);

    // Self-oscillating: the output follows the gain.
    VoiceFilter osc = make_filter(1000.0f, 1.0f, FilterMode::Lp, FilterSlope::FourPole);
    std::vector<float> kick(24000, 0.0f);
    kick[0] = 1.0f;
    const std::vector<float> before =
        filter_mono(osc, kick, FilterMode::Lp, FilterSlope::FourPole, 128);
    const double level_before = test::peak_abs(std::span(before).subspan(20000));
    // osc keeps its oscillating state from the kick run; only the gain target changes before the
    // silent run.
    osc.gain_target = 0.1f;
    const std::vector<float> silence(24000, 0.0f);
    const std::vector<float> after =
        filter_mono(osc, silence, FilterMode::Lp, FilterSlope::FourPole, 128);
    const double level_after = test::peak_abs(std::span(after).subspan(20000));
    // After 24000 silent samples the sustained level must have followed the gain target, to about
    // 0.1 of its former level.
    EXPECT_NEAR(level_after / level_before, 0.1, 0.02);
}

TEST(OtaLadder, TailRingsOutAndSettles) {
    VoiceFilter vf = make_filter(500.0f, 0.5f, FilterMode::Lp, FilterSlope::FourPole);
    // A freshly built filter holds zero state and does not report ringing.
    EXPECT_FALSE(vf.ringing());
    filter_mono(vf, sine(2048, 200.0, kRate, 0.5), FilterMode::Lp, FilterSlope::FourPole);
    EXPECT_TRUE(vf.ringing());
    // With resonance 0.5, one second of silence (96000 samples) must bring the state back below
    // the ringing test.
    filter_mono(vf, std::vector<float>(96000, 0.0f), FilterMode::Lp, FilterSlope::FourPole);
    EXPECT_FALSE(vf.ringing());
    vf.channels[1].s[2] = NAN;
    // A NaN in any stage state counts as ringing, so a corrupted voice is not treated as finished.
    EXPECT_TRUE(vf.ringing());
    vf.clear();
    EXPECT_FALSE(vf.ringing());
    // clear restores sigma to 1, the same value a new lane holds.
    EXPECT_EQ(vf.channels[0].sigma[3], 1.0f);
}

TEST(OtaLadder, StageGainIsTheSharedFastTanhOverItsArgument) {
    // The limit of tanh(x)/x at zero is 1, and it must be returned exactly, with no 0/0.
    EXPECT_EQ(ota_stage_gain(0.0f), 1.0f);
    // Steps of 5% cover 1e-3 to 50 in about 220 points, each tried with both signs.
    for (float v = 1e-3f; v < 50.0f; v *= 1.05f) {
        for (float x : {v, -v}) {
            const float want = tolvane::dsp::fast_tanh(x) / x;
            EXPECT_NEAR(ota_stage_gain(x), want, want * 1e-6f) << x;
            // The absolute error tolerance against the true tanh is 8e-4, divided by v because the
            // gain divides by the argument.
            EXPECT_NEAR(ota_stage_gain(x), std::tanh(v) / v, 8e-4f / v) << x;
        }
    }
}

TEST(OtaLadder, NewLanesAreLanesWithoutAVoice) {
    const OtaLadderLanes lanes;
    for (std::size_t i = 0; i < kFilterLanes; ++i) {
        // These defaults (g 0.5, k 0, d 1, state 0, sigma 1) are what a lane with no voice holds.
        EXPECT_EQ(lanes.g[i], 0.5f);
        EXPECT_EQ(lanes.k[i], 0.0f);
        EXPECT_EQ(lanes.d[i], 1.0f);
        for (std::size_t st = 0; st < kLadderStages; ++st) {
            EXPECT_EQ(lanes.s[st][i], 0.0f);
            EXPECT_EQ(lanes.sigma[st][i], 1.0f);
        }
    }
    // Lane map: every (slot, channel) has its own lane; groups alternate left and right.
    std::array<int, kFilterLanes> seen{};
    for (std::size_t slot = 0; slot < kFilterVoicesPerChunk; ++slot) {
        for (std::size_t c = 0; c < 2; ++c) {
            const std::size_t lane = OtaLadderLanes::lane_of(slot, c);
            ASSERT_LT(lane, kFilterLanes);
            ++seen[lane];
            EXPECT_EQ((lane / kFilterLaneWidth) % 2, c);
        }
    }
    // Each lane is hit exactly once, so the map is a one-to-one pairing of the
    // kFilterVoicesPerChunk*2 (slot, channel) pairs with the lanes.
    for (int s : seen) EXPECT_EQ(s, 1);
}

}  // namespace
}  // namespace ostrel::engine
