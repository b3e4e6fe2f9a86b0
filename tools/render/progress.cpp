/*
 * Formats one progress line: a bar of '#' and '.', a whole percentage, and seconds done out of the
 * total.
 */
#include "tools/render/progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ostrel::render {

std::string progress_line(double fraction, double done_seconds, double total_seconds, int width) {
    // Written as a negated comparison so that NaN, which fails every comparison, also becomes 0.
    if (!(fraction >= 0.0)) fraction = 0.0;
    fraction = std::min(fraction, 1.0);
    width = std::max(width, 1);
    // Example: fraction 0.42 with width 30 gives floor(12.6) = 12 '#' and 18 '.', and the tail
    // shows 42%.
    const int filled = static_cast<int>(std::floor(fraction * width));
    std::string line = "[";
    line.append(static_cast<std::size_t>(filled), '#');
    line.append(static_cast<std::size_t>(width - filled), '.');
    char tail[64];
    std::snprintf(tail, sizeof tail, "] %3d%%  %.1f / %.1f s",
                  static_cast<int>(std::floor(fraction * 100.0)), done_seconds, total_seconds);
    return line + tail;
}

}  // namespace ostrel::render
