/*
 * dot_f32 sums in a different order than dot_f32_scalar, so the two can differ by float rounding.
 */
#include "tolvane-dsp/dot.h"

#include "tolvane-dsp/simd4.h"

namespace tolvane::dsp {

using simd4::F4;
using simd4::load;

float dot_f32(const float* __restrict a, const float* __restrict b, std::size_t n) noexcept {
    F4 acc0{0, 0, 0, 0};
    F4 acc1{0, 0, 0, 0};
    std::size_t i = 0;
    // Two independent accumulators over blocks of eight.
    for (; i + 8 <= n; i += 8) {
        acc0 += load(a + i) * load(b + i);
        acc1 += load(a + i + 4) * load(b + i + 4);
    }
    // Example: n = 15 takes one block of eight, one of four, then three scalar products.
    for (; i + 4 <= n; i += 4) acc0 += load(a + i) * load(b + i);
    acc0 += acc1;
    float sum = simd4::sum_lanes(acc0);
    // The scalar tail is added after the lanes are summed.
    for (; i < n; ++i) sum += a[i] * b[i];
    return sum;
}

float dot_f32_scalar(const float* __restrict a, const float* __restrict b, std::size_t n) noexcept {
    float sum = 0.0f;
    for (std::size_t i = 0; i < n; ++i) sum += a[i] * b[i];
    return sum;
}

}  // namespace tolvane::dsp
