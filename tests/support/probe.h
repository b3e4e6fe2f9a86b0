#pragma once
// Measuring sound and scratch space in tests and benchmarks: sine generation, least-squares sine
// fits, power spectra, levels in dB, and temporary folders removed with their content. Header
// only, so any test or benchmark can include it without linking a support library.

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <filesystem>
#include <numbers>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace probe {

// n samples of amp·sin(2π·freq·(start + i) / rate).
inline std::vector<float> sine(std::size_t n, double freq, double rate, double amp = 1.0,
                               std::size_t start = 0) {
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = static_cast<float>(
            amp * std::sin(2.0 * std::numbers::pi * freq * static_cast<double>(start + i) / rate));
    }
    return x;
}

struct SineFit {
    double amplitude = 0.0;     // peak amplitude of the fitted sine
    double phase = 0.0;         // radians: x[i] ~ amplitude·cos(w·(first + i) + phase)
    double residual_rms = 0.0;  // RMS of what the sine (plus DC) does not explain
};

// Least-squares fit of a·cos(w n) + b·sin(w n) + c to x, with w = 2π·cycles_per_sample and n
// counted from `first` (the index of x[0] in a longer signal). Use windows of many periods.
inline SineFit fit_sine(std::span<const float> x, double cycles_per_sample, std::size_t first = 0) {
    const double w = 2.0 * std::numbers::pi * cycles_per_sample;
    auto at = [&](std::size_t i) { return w * static_cast<double>(first + i); };
    double m[3][4] = {};
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double basis[3] = {std::cos(at(i)), std::sin(at(i)), 1.0};
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) m[r][c] += basis[r] * basis[c];
            m[r][3] += basis[r] * x[i];
        }
    }
    for (int p = 0; p < 3; ++p) {
        for (int r = p + 1; r < 3; ++r) {
            const double f = m[r][p] / m[p][p];
            for (int c = p; c < 4; ++c) m[r][c] -= f * m[p][c];
        }
    }
    double coef[3];
    for (int r = 2; r >= 0; --r) {
        double s = m[r][3];
        for (int c = r + 1; c < 3; ++c) s -= m[r][c] * coef[c];
        coef[r] = s / m[r][r];
    }
    SineFit out;
    out.amplitude = std::hypot(coef[0], coef[1]);
    out.phase = std::atan2(-coef[1], coef[0]);
    double err = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double e = x[i] - (coef[0] * std::cos(at(i)) + coef[1] * std::sin(at(i)) + coef[2]);
        err += e * e;
    }
    out.residual_rms = x.empty() ? 0.0 : std::sqrt(err / static_cast<double>(x.size()));
    return out;
}

inline double rms(std::span<const float> x) {
    double s = 0.0;
    for (float v : x) s += static_cast<double>(v) * v;
    return x.empty() ? 0.0 : std::sqrt(s / static_cast<double>(x.size()));
}

// Amplitude ratio in dB; a ratio of 0 (or below 1e-30) reads as -600 dB, not -inf.
inline double db(double ratio) {
    return 20.0 * std::log10(std::max(ratio, 1e-30));
}

// Power spectrum |X[k]|², k = 0..n/2, of n (a power of two) samples from x[from], Hann window.
inline std::vector<double> power_spectrum(std::span<const float> x, std::size_t from,
                                          std::size_t n) {
    std::vector<std::complex<double>> a(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                              static_cast<double>(n));
        a[i] = w * static_cast<double>(x[from + i]);
    }
    for (std::size_t i = 1, j = 0; i < n; ++i) {  // bit reversal
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double ang = -2.0 * std::numbers::pi / static_cast<double>(len);
        const std::complex<double> wl(std::cos(ang), std::sin(ang));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w(1.0);
            for (std::size_t k = 0; k < len / 2; ++k) {
                const auto u = a[i + k];
                const auto v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= wl;
            }
        }
    }
    std::vector<double> p(n / 2 + 1);
    for (std::size_t k = 0; k <= n / 2; ++k) p[k] = std::norm(a[k]);
    return p;
}

// A fresh folder under the system's temporary folder, named prefix-XXXXXX, removed with its
// content (read-only parts included) when the object goes. path() is empty when the folder
// could not be made.
class TempDir {
  public:
    explicit TempDir(std::string_view prefix = "ostrel-test") {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() {
        if (path_.empty()) return;
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace probe
