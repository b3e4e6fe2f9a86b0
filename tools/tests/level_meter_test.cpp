/*
 * Checks that LevelMeter accumulates peak and RMS across add calls, that dbfs_text formats levels
 * down to silence, and that an infinite sample clears finite() without moving the peak.
 */
#include "tools/render/level_meter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace ostrel::render {
namespace {

TEST(LevelMeter, PeakRmsAndDbfs) {
    LevelMeter m;
    const std::vector<float> square = {0.5f, -0.5f, 0.5f, -0.5f};
    m.add(square);
    EXPECT_DOUBLE_EQ(m.peak(), 0.5);
    EXPECT_DOUBLE_EQ(m.rms(), 0.5);
    EXPECT_EQ(dbfs_text(m.peak()), "-6.0 dBFS");
    EXPECT_EQ(dbfs_text(1.0), "0.0 dBFS");
    EXPECT_EQ(dbfs_text(0.0), "-inf dBFS");
    EXPECT_TRUE(m.finite());
    const std::vector<float> zeros(4, 0.0f);
    m.add(zeros);
    // The meter now holds eight samples: four squares of 0.25 over eight give a mean square of
    // 0.125.
    EXPECT_NEAR(m.rms(), std::sqrt(0.125), 1e-12);
    const std::vector<float> bad = {std::numeric_limits<float>::infinity()};
    m.add(bad);
    EXPECT_FALSE(m.finite());
    EXPECT_DOUBLE_EQ(m.peak(), 0.5);
}

}  // namespace
}  // namespace ostrel::render
