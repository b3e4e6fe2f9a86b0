/*
 * Tests progress_line, which draws a bar of the given cell count, a percentage and elapsed/total
 * seconds with one decimal. A fraction above 1 is clamped to full, and a negative or NaN fraction
 * draws as empty.
 */
#include "tools/render/progress.h"

#include <gtest/gtest.h>

#include <limits>

namespace ostrel::render {
namespace {

TEST(Progress, BarFillsWithTheFractionAndStaysInBounds) {
    struct Case {
        double fraction;
        const char* line;
    };
    const Case cases[] = {
        {0.0, "[..........]   0%  0.0 / 10.0 s"},
        {0.42, "[####......]  42%  0.0 / 10.0 s"},
        {1.0, "[##########] 100%  0.0 / 10.0 s"},
        {7.0, "[##########] 100%  0.0 / 10.0 s"},
        {-1.0, "[..........]   0%  0.0 / 10.0 s"},
        {std::numeric_limits<double>::quiet_NaN(), "[..........]   0%  0.0 / 10.0 s"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(progress_line(c.fraction, 0.0, 10.0, 10), c.line) << c.fraction;
    // With four cells, 0.5 fills two of them, and 4.24 seconds prints as 4.2.
    EXPECT_EQ(progress_line(0.5, 4.24, 8.5, 4), "[##..]  50%  4.2 / 8.5 s");
}

}  // namespace
}  // namespace ostrel::render
