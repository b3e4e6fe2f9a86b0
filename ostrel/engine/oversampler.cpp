#include "ostrel/engine/oversampler.h"

#include <cmath>

namespace ostrel::engine {

namespace {
// Steep decimator pairs fed when priming it: its 85-tap branches plus margin.
constexpr std::size_t kSteepPrimePairs = 88;
static_assert(kTwoXRingDelay + 1 + 2 * kSteepPrimePairs < kOversamplerHistory / 2);
// The 2x path's newer delayed sample, 2m + 1 - kTwoXRingDelay, falls on the 1x grid this
// many host samples back (the ring delay is odd, so the older one is a midpoint).
static_assert(kTwoXRingDelay % 2 == 1 && kTwoXRingDelay >= 3);
constexpr std::size_t kNewerAt1x = (kTwoXRingDelay - 1) / 2;
}  // namespace

int normalize_os_factor(int factor) noexcept {
    if (factor <= 1) return 1;
    if (factor == 2) return 2;
    return kMaxFactor;
}

void Oversampler::clear() noexcept {
    fade_ = Fade::None;
    fade_done_ = 0;
    halfband_.clear();
    steep_.clear();
    hist_.fill(0.0f);
    pos_ = 0;
}

void Oversampler::store_scratch() noexcept {
    pos_ = kOversamplerHistory - 1;
    for (std::size_t k = 0; k < kOversamplerHistory; ++k) hist_[pos_ - k] = scratch_[k];
}

// Doubles the history's rate. The new history's newest sample lies half an old sample
// before the block start, so it is interpolated between the last old sample and the block's
// first sample; the block's sample one old period later completes the 4-point kernel (or,
// when the block is that short, a 3-point one is used).
void Oversampler::upsample_history(int rate, int final_rate, std::span<const float> in) noexcept {
    const float a0 = clean(in[0]);  // at the block start
    const std::size_t next = static_cast<std::size_t>(final_rate / rate);
    const bool have_a1 = next < in.size();
    const float a1 = have_a1 ? clean(in[next]) : 0.0f;
    auto old_at = [&](std::ptrdiff_t j) -> float {
        if (j == -1) return a0;
        if (j == -2) return a1;
        return back(static_cast<std::size_t>(j));
    };
    constexpr std::size_t kHalf = kOversamplerHistory / 2;
    for (std::size_t j = 0; j < kHalf; ++j) {
        const auto i = static_cast<std::ptrdiff_t>(j);
        const float p0 = old_at(i + 1);
        const float p1 = old_at(i);
        const float p2 = old_at(i - 1);
        float mid;
        if (j == 0 && !have_a1) {
            mid = (-p0 + 6.0f * p1 + 3.0f * p2) * 0.125f;
        } else {
            const float p3 = old_at(i - 2);
            mid = (-p0 + 9.0f * p1 + 9.0f * p2 - p3) * 0.0625f;
        }
        scratch_[2 * j] = mid;
        scratch_[2 * j + 1] = p1;
    }
    store_scratch();
}

// Divides the history's rate by ratio, keeping the samples that fall on the new grid.
void Oversampler::downsample_history(int ratio) noexcept {
    const auto r = static_cast<std::size_t>(ratio);
    for (std::size_t j = 0; j < kOversamplerHistory; ++j) {
        const std::size_t k = r - 1 + r * j;
        scratch_[j] = k < kOversamplerHistory ? back(k) : 0.0f;
    }
    store_scratch();
}

// Refills the steep decimator from a 2x history, as the 2x path would have fed it.
void Oversampler::prime_steep() noexcept {
    steep_.clear();
    for (std::size_t q = kSteepPrimePairs; q-- > 0;) {
        steep_.process(back(kTwoXRingDelay + 1 + 2 * q), back(kTwoXRingDelay + 2 * q));
    }
}

// Refills the half-band stage from a 4x history.
void Oversampler::prime_halfband() noexcept {
    halfband_.clear();
    for (std::size_t q = HalfbandFir::kNewerTaps; q-- > 0;) {
        halfband_.process(back(2 * q + 1), back(2 * q));
    }
}

void Oversampler::change_rate(int to, std::span<const float> in) noexcept {
    const int from = factor_;
    int rate = from;
    while (rate < to) {
        upsample_history(rate, to, in);
        rate *= 2;
        // The steep stage last ran on another rate's signal (or not at all): refill it at 2x.
        if (rate == 2 && from == 1) prime_steep();
    }
    if (rate > to) downsample_history(rate / to);
    if (to == kMaxFactor && from != kMaxFactor) prime_halfband();
    factor_ = to;

    if ((from == 1) != (to == 1)) {
        const Fade dir = to == 1 ? Fade::ToDirect : Fade::ToDecimated;
        // Reversing a fade under way continues from where the output stands.
        fade_done_ = fade_ == Fade::None ? 0 : kOsFadeSamples - fade_done_;
        fade_ = dir;
    }
}

// One block while a fade is under way: both paths run per host sample and are blended.
void Oversampler::decimate_fading(const float* x, float* y, std::size_t n) noexcept {
    for (std::size_t m = 0; m < n; ++m) {
        float decimated;
        float direct;
        if (factor_ == 1) {
            push(x[m]);
            direct = back(kOneXDelay);
            // The 2x path continued on 1x input: its delayed 2x pair is a 1x sample and the
            // midpoint before it.
            constexpr std::size_t j = kNewerAt1x;
            const float newer = back(j);
            const float older =
                (-back(j + 2) + 9.0f * back(j + 1) + 9.0f * back(j) - back(j - 1)) * 0.0625f;
            decimated = steep_.process(older, newer);
        } else if (factor_ == 2) {
            decimated = decimate_2x(x + 2 * m);
            direct = direct_tap();
        } else {
            decimated = decimate_4x(x + 4 * m);
            direct = direct_tap();
        }
        ++fade_done_;
        const float p = static_cast<float>(fade_done_) / static_cast<float>(kOsFadeSamples + 1);
        const float w = 0.5f - 0.5f * std::cos(3.14159265f * p);  // weight of the new path
        y[m] = fade_ == Fade::ToDirect ? decimated + (direct - decimated) * w
                                       : direct + (decimated - direct) * w;
        if (fade_done_ >= kOsFadeSamples) {
            fade_ = Fade::None;
            fade_done_ = 0;
            decimate(std::span(x + (m + 1) * static_cast<std::size_t>(factor_),
                               (n - m - 1) * static_cast<std::size_t>(factor_)),
                     std::span(y + m + 1, n - m - 1), factor_);
            return;
        }
    }
}

void Oversampler::decimate(std::span<const float> in, std::span<float> out, int factor) noexcept {
    factor = normalize_os_factor(factor);
    const auto f = static_cast<std::size_t>(factor);
    std::size_t n = in.size() / f;
    if (n > out.size()) n = out.size();
    if (n > 0 && factor != factor_) change_rate(factor, in.first(n * f));

    const float* x = in.data();
    float* y = out.data();
    if (fade_ != Fade::None) {
        decimate_fading(x, y, n);
        for (std::size_t m = n; m < out.size(); ++m) y[m] = 0.0f;
        return;
    }
    switch (factor) {
        case 1:
            for (std::size_t m = 0; m < n; ++m) {
                push(x[m]);
                y[m] = back(kOneXDelay);
            }
            break;
        case 2:
            for (std::size_t m = 0; m < n; ++m) y[m] = decimate_2x(x + 2 * m);
            break;
        default:
            for (std::size_t m = 0; m < n; ++m) y[m] = decimate_4x(x + 4 * m);
            break;
    }
    for (std::size_t m = n; m < out.size(); ++m) y[m] = 0.0f;
}

float Oversampler::decimate_2x(const float* p) noexcept {
    push(p[0]);
    push(p[1]);
    return steep_.process(back(kTwoXRingDelay + 1), back(kTwoXRingDelay));
}

float Oversampler::decimate_4x(const float* p) noexcept {
    push(p[0]);
    push(p[1]);
    push(p[2]);
    push(p[3]);
    const float a = halfband_.process(back(3), back(2));
    const float b = halfband_.process(back(1), back(0));
    return steep_.process(a, b);
}

}  // namespace ostrel::engine
