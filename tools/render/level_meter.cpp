/*
 * Accumulates peak and sum of squares in double over every block added. Non-finite samples only
 * clear finite_, yet they still count toward count_ and so toward the RMS divisor.
 */
#include "tools/render/level_meter.h"

#include <cmath>
#include <cstdio>

#include "tools/render/text_format.h"

namespace ostrel::render {

void LevelMeter::add(std::span<const float> samples) {
    for (float s : samples) {
        if (!std::isfinite(s)) {
            finite_ = false;
            continue;
        }
        const double a = std::fabs(static_cast<double>(s));
        if (a > peak_) peak_ = a;
        sum_squares_ += a * a;
    }
    count_ += samples.size();
}

double LevelMeter::rms() const {
    return count_ == 0 ? 0.0 : std::sqrt(sum_squares_ / static_cast<double>(count_));
}

std::string dbfs_text(double level) {
    // The negated test also catches NaN; 0.5 gives "-6.0 dBFS".
    if (!(level > 0.0)) return "-inf dBFS";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f dBFS", 20.0 * std::log10(level));
    return buf;
}

}  // namespace ostrel::render
