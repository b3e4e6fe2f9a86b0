/*
 * Computes an operator's key-scaling level offset from the note's distance to the break point.
 * Also computes an envelope-rate factor that, at full ks_rate, doubles for every two octaves above
 * note 57.
 */
#include "ostrel/engine/voice/key_scaling.h"

#include <algorithm>
#include <cmath>

namespace ostrel::engine {
namespace {

constexpr int kExpScale[33] = {0,  1,   2,   3,   4,   5,   6,   7,   8,   9,   11,
                               14, 16,  19,  23,  27,  33,  39,  47,  56,  66,  80,
                               94, 110, 126, 142, 158, 174, 190, 206, 222, 238, 250};

}  // namespace

int ks_level_offset(int note, int break_point, int left_depth, int left_curve, int right_depth,
                    int right_curve) noexcept {
    const int k = std::clamp(note, 0, 127);
    const int b = std::clamp(break_point, 0, 127);
    const int d = k - b;
    int group, depth, curve;
    if (d < -4) {
        // Notes are grouped in threes: d -5 gives group 0 and d -6 gives group 1; on the right, d
        // -4 gives 0 and d 0 gives 1.
        group = (-3 - d) / 3;
        depth = left_depth;
        curve = left_curve;
    } else {
        group = (d + 5) / 3;
        depth = right_depth;
        curve = right_curve;
    }
    depth = std::clamp(depth, 0, 99);
    curve &= 3;
    int offset;
    if (curve == kKsNegLin || curve == kKsPosLin) {
        // Linear example: group 12 and depth 99 give 12 x 99 x 329 >> 12 = 95. Exponential groups
        // are capped at table index 32.
        offset = (group * depth * 329) >> 12;
    } else {
        offset = (kExpScale[std::min(group, 32)] * depth * 329) >> 15;
    }
    return (curve == kKsNegLin || curve == kKsNegExp) ? -offset : offset;
}

float ks_rate_factor(int note, int ks_rate) noexcept {
    const float r = static_cast<float>(std::clamp(ks_rate, 0, 7)) / 7.0f;
    const float k = static_cast<float>(std::clamp(note, 0, 127));
    return std::exp2(r * ((k - 57.0f) / 12.0f) * 0.5f);
}

}  // namespace ostrel::engine
