#include "tolvane-dsp/dot.h"

#include <cstring>

namespace tolvane::dsp {

namespace {
using F4 = float __attribute__((vector_size(16)));

inline F4 load4(const float* p) noexcept {
    F4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
}  // namespace

float dot_f32(const float* __restrict a, const float* __restrict b, std::size_t n) noexcept {
    F4 acc0{0, 0, 0, 0};
    F4 acc1{0, 0, 0, 0};
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        acc0 += load4(a + i) * load4(b + i);
        acc1 += load4(a + i + 4) * load4(b + i + 4);
    }
    for (; i + 4 <= n; i += 4) acc0 += load4(a + i) * load4(b + i);
    acc0 += acc1;
    float sum = (acc0[0] + acc0[1]) + (acc0[2] + acc0[3]);
    for (; i < n; ++i) sum += a[i] * b[i];
    return sum;
}

float dot_f32_scalar(const float* __restrict a, const float* __restrict b, std::size_t n) noexcept {
    float sum = 0.0f;
    for (std::size_t i = 0; i < n; ++i) sum += a[i] * b[i];
    return sum;
}

}  // namespace tolvane::dsp
