#pragma once
// Test helper: amplitude of one frequency in a signal, measured by a Kaiser-windowed single-bin
// DFT (Goertzel-style direct sum in double precision). A pure sine of amplitude A at frequency f
// measures A at f. The window's sidelobes lie far below -120 dB.

#include <cmath>
#include <numbers>
#include <span>
#include <vector>

namespace ostrel::engine::test {

class Spectrum {
  public:
    Spectrum(std::span<const float> signal, double rate)
        : rate_(rate), x_(signal.begin(), signal.end()) {
        const std::size_t n = x_.size();
        window_.resize(n);
        const double beta = 16.0;
        const double i0b = std::cyl_bessel_i(0.0, beta);
        double sum = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double r = 2.0 * static_cast<double>(i) / static_cast<double>(n - 1) - 1.0;
            window_[i] = std::cyl_bessel_i(0.0, beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / i0b;
            sum += window_[i];
        }
        gain_ = 2.0 / sum;
    }

    // Amplitude of the component at freq Hz.
    double amplitude(double freq) const {
        const double w = 2.0 * std::numbers::pi * freq / rate_;
        double re = 0.0, im = 0.0;
        for (std::size_t i = 0; i < x_.size(); ++i) {
            const double v = x_[i] * window_[i];
            re += v * std::cos(w * static_cast<double>(i));
            im -= v * std::sin(w * static_cast<double>(i));
        }
        return std::hypot(re, im) * gain_;
    }

    // Largest amplitude over [lo, hi] in steps of step Hz; returns the frequency in peak_freq.
    double peak(double lo, double hi, double step, double* peak_freq = nullptr) const {
        double best = -1.0, best_f = lo;
        for (double f = lo; f <= hi + 1e-9; f += step) {
            const double a = amplitude(f);
            if (a > best) {
                best = a;
                best_f = f;
            }
        }
        if (peak_freq) *peak_freq = best_f;
        return best;
    }

  private:
    double rate_;
    std::vector<double> x_;
    std::vector<double> window_;
    double gain_ = 1.0;
};

inline double to_db(double ratio) {
    return 20.0 * std::log10(std::max(ratio, 1e-30));
}

}  // namespace ostrel::engine::test
