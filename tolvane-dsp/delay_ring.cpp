/*
 * Builds the ring's power-of-two buffer, zeroes it, and reads it at a fractional delay by
 * weighting four neighbouring samples with Catmull-Rom coefficients; every index wraps with mask_,
 * so unsigned underflow below zero still lands in the buffer.
 */
#include "tolvane-dsp/delay_ring.h"

#include <algorithm>
#include <bit>

namespace tolvane::dsp {

Ring::Ring(std::size_t min_len)
    : buf_(std::bit_ceil(std::max<std::size_t>(min_len, 2)), 0.0f), mask_(buf_.size() - 1) {}

void Ring::clear() noexcept {
    std::fill(buf_.begin(), buf_.end(), 0.0f);
    write_ = 0;
}

float Ring::read_cubic(double d) const noexcept {
    // Negative and NaN delays both become 0, since NaN fails the comparison.
    if (!(d > 0.0)) d = 0.0;
    const double whole = std::min(d, static_cast<double>(mask_));
    const auto i = static_cast<std::size_t>(whole);
    const float t = static_cast<float>(whole - static_cast<double>(i));
    // Example: d = 2.25 gives i = 2, t = 0.25, blending at(1), at(2), at(3), at(4).
    const float ym1 = buf_[(write_ - i + 1) & mask_];
    const float y0 = buf_[(write_ - i) & mask_];
    const float y1 = buf_[(write_ - i - 1) & mask_];
    const float y2 = buf_[(write_ - i - 2) & mask_];
    const float t2 = t * t;
    const float t3 = t2 * t;
    return 0.5f * (ym1 * (-t3 + 2.0f * t2 - t) + y0 * (3.0f * t3 - 5.0f * t2 + 2.0f) +
                   y1 * (-3.0f * t3 + 4.0f * t2 + t) + y2 * (t3 - t2));
}

}  // namespace tolvane::dsp
