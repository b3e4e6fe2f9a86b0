/*
 * Measures integrated loudness by running each channel through two cascaded biquads. Squared
 * outputs are summed into 100 ms steps shared by all channels, and every run of four consecutive
 * steps forms one 400 ms block. The blocks then pass an absolute gate and a relative gate before
 * the mean is converted to LUFS. peak_dbfs is separate and returns the largest magnitude across
 * the channels.
 */
#include "tests/support/loudness.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace clap_test {
namespace {

struct Biquad {
    double b0, b1, b2, a1, a2;
    double z1 = 0, z2 = 0;  // transposed direct form II state
    double run(double x) {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// The two K-weighting stages designed for any sample rate from their analogue prototypes (a
// +4 dB shelf above about 1.7 kHz and a high-pass at about 38 Hz); at 48 kHz these give the
// standard's published coefficients.
Biquad shelf(double rate) {
    const double f0 = 1681.974450955533, gain_db = 3.999843853973347, q = 0.7071752369554196;
    // This is the bilinear-transform prewarp. At 48 kHz, pi times 1681.97 divided by 48000 is
    // about 0.110, so k is about 0.111.
    const double k = std::tan(std::numbers::pi * f0 / rate);
    const double vh = std::pow(10.0, gain_db / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    const double a0 = 1.0 + k / q + k * k;
    // Tracing the sums gives a gain of exactly 1 at DC (both numerator and denominator sums are
    // 4k²/a0). At Nyquist the gain is vh, about 1.585, which is +4 dB.
    return {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
            2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}
Biquad high_pass(double rate) {
    const double f0 = 38.13547087602444, q = 0.5003270373238773;
    const double k = std::tan(std::numbers::pi * f0 / rate);
    const double a0 = 1.0 + k / q + k * k;
    // The numerator is left unnormalised, which puts a zero at DC. The gain at Nyquist is a0,
    // about 1.005 at 48 kHz.
    return {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

double lufs(double weighted_power) {
    // For example, a block mean square of 0.01 gives -20.691.
    return -0.691 + 10.0 * std::log10(weighted_power);
}

}  // namespace

double integrated_loudness(const std::vector<std::span<const float>>& channels,
                           double sample_rate) {
    constexpr double kMinusInf = -std::numeric_limits<double>::infinity();
    if (channels.empty() || sample_rate <= 0) return kMinusInf;
    const std::size_t n = channels.front().size();
    // A step is 4800 samples at 48 kHz or 4410 at 44.1 kHz. Every channel is read for the first
    // channel's length.
    const std::size_t step = static_cast<std::size_t>(std::lround(0.1 * sample_rate));
    const std::size_t block = 4 * step;
    if (step == 0 || n < block) return kMinusInf;

    // Squared K-weighted samples summed per 100 ms step, per channel; a block is four steps.
    const std::size_t steps = n / step;
    std::vector<double> step_power(steps, 0.0);
    for (std::span<const float> x : channels) {
        // Each channel gets fresh filters, so their state always starts at zero.
        Biquad a = shelf(sample_rate), b = high_pass(sample_rate);
        for (std::size_t i = 0; i < steps * step; ++i) {
            const double y = b.run(a.run(x[i]));
            step_power[i / step] += y * y;  // channel weights are all 1
        }
    }
    std::vector<double> blocks;  // weighted mean square of each block
    // Blocks overlap by three steps. For example, 30 steps (3 s) give 27 blocks, and each sum is
    // divided by the block's sample count.
    for (std::size_t j = 0; j + 4 <= steps; ++j)
        blocks.push_back(
            (step_power[j] + step_power[j + 1] + step_power[j + 2] + step_power[j + 3]) /
            static_cast<double>(block));

    auto gated_mean = [&](double gate) {
        double sum = 0;
        std::size_t count = 0;
        for (double z : blocks)
            if (z > 0 && lufs(z) > gate) sum += z, ++count;
        return count ? sum / static_cast<double>(count) : 0.0;
    };
    const double above_absolute = gated_mean(-70.0);
    if (above_absolute <= 0) return kMinusInf;
    // For example, a mean of 0.01 (-20.691 LUFS) sets the gate at -30.691.
    const double relative_gate = lufs(above_absolute) - 10.0;
    // The max keeps the relative gate from admitting blocks that the absolute gate dropped.
    const double gated = gated_mean(std::max(-70.0, relative_gate));
    return gated > 0 ? lufs(gated) : kMinusInf;
}

double integrated_loudness(std::span<const float> left, std::span<const float> right,
                           double sample_rate) {
    return integrated_loudness(std::vector<std::span<const float>>{left, right}, sample_rate);
}

double peak_dbfs(const std::vector<std::span<const float>>& channels) {
    float peak = 0;
    for (std::span<const float> x : channels)
        for (float v : x) peak = std::max(peak, std::abs(v));
    // For example, a peak of 0.5 gives -6.02.
    return peak > 0 ? 20.0 * std::log10(peak) : -200.0;
}

}  // namespace clap_test
