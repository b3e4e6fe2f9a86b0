#include "quillet-core/shapes.h"

#include <gtest/gtest.h>

#include <limits>

#include "widget_probe.h"

namespace quillet {
namespace {

TEST(ArcSegments, AboutThreePhysicalPixelsEachWithinTwoTo512) {
    struct Case {
        float sweep, radius;
        double scale;
        int want;
    };
    const Case cases[] = {
        {270.0f, 50.0f, 1.0, 79},   // 235.6 px of arc
        {270.0f, 50.0f, 2.0, 158},  // twice the pixels, twice the segments
        {-90.0f, 20.0f, 1.0, 11},   // the sweep's size counts, not its direction
        {1.0f, 10.0f, 1.0, 2},       {0.0f, 10.0f, 1.0, 2},
        {270.0f, 5000.0f, 4.0, 512}, {std::numeric_limits<float>::quiet_NaN(), 10.0f, 1.0, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(arc_segments(c.sweep, c.radius, c.scale), c.want) << c.sweep << " " << c.radius;
}

TEST(Polar, AnglesRunClockwiseFromTwelveOClock) {
    const Point c{10, 10};
    const Point up = polar(c, 5, 0), right = polar(c, 5, 90), down = polar(c, 5, 180);
    EXPECT_NEAR(up.x, 10, 1e-5);
    EXPECT_NEAR(up.y, 5, 1e-5);
    EXPECT_NEAR(right.x, 15, 1e-5);
    EXPECT_NEAR(right.y, 10, 1e-5);
    EXPECT_NEAR(down.y, 15, 1e-5);
}

TEST(StrokeArc, CoversTheArcAndItsRoundCapsInEitherDirection) {
    const Color c = Color::rgb8(255, 154, 46);
    struct Case {
        float from, to;
    };
    // the same arc both ways, and one shorter than its own width (caps overlap the band)
    for (const Case k : {Case{-90, 90}, Case{90, -90}, Case{0, 2}}) {
        Probe p(100, 100, 2.0);
        {
            Canvas canvas(p.target);
            canvas.set_transform(p.t);
            stroke_arc(canvas.cr(), {25, 25}, 20, k.from, k.to, 40, 4, c);
        }
        const float lo = std::min(k.from, k.to), hi = std::max(k.from, k.to);
        EXPECT_TRUE(shows(p.at(polar({25, 25}, 20, (lo + hi) / 2)), c)) << k.from;
        // where band and cap overlap (they must add up, not cancel)
        EXPECT_TRUE(shows(p.at(polar({25, 25}, 20, lo + 1)), c)) << k.from;
        EXPECT_TRUE(shows(p.at(polar({25, 25}, 20, hi - 1)), c)) << k.from;
        // the rounded caps: half the width beyond each end, along the tangent
        EXPECT_TRUE(shows(p.at(polar({25, 25}, 20, lo - 2.5f)), c, 40)) << k.from;
        EXPECT_TRUE(shows(p.at(polar({25, 25}, 20, hi + 2.5f)), c, 40)) << k.from;
        EXPECT_EQ(p.at(polar({25, 25}, 20, lo - 12)).a, 0) << k.from;
        EXPECT_EQ(p.at(polar({25, 25}, 20, hi + 12)).a, 0) << k.from;
        // nothing inside or outside the band
        EXPECT_EQ(p.at(polar({25, 25}, 15, (lo + hi) / 2)).a, 0) << k.from;
        EXPECT_EQ(p.at(polar({25, 25}, 24.5f, (lo + hi) / 2)).a, 0) << k.from;
    }
}

TEST(FillRounded, RadiusIsThreeTenthsOfTheSmallerSideAtMostFour) {
    const Color red = Color::rgb8(200, 0, 0);
    // 40 by 40: radius 4, the corner pixel is mostly outside the curve, the edge is full.
    Probe big(50, 50, 1.0);
    {
        Canvas c(big.target);
        fill_rounded(c, red, {0, 0, 40, 40}, big.t);
    }
    EXPECT_LT(big.at({0.5f, 0.5f}).a, 100);
    EXPECT_TRUE(shows(big.at({2.5f, 2.5f}), red));
    EXPECT_TRUE(shows(big.at({0.5f, 20.5f}), red));
    EXPECT_EQ(big.at({40.5f, 20.5f}).a, 0);
    // 40 by 3 at scale 4: radius 0.9 units, so 3.6 pixels of corner instead of 16.
    Probe thin(200, 20, 4.0);
    {
        Canvas c(thin.target);
        fill_rounded(c, red, {0, 0, 40, 3}, thin.t);
    }
    EXPECT_LT(thin.target.pixel(0, 0).a, 100);
    EXPECT_TRUE(shows(thin.target.pixel(4, 0), red));
}

TEST(FillRounded, NoAreaDrawsNothing) {
    Probe p(20, 20, 1.0);
    {
        Canvas c(p.target);
        fill_rounded(c, Color::rgb8(255, 0, 0), {5, 5, 0, 10}, p.t);
        fill_rounded(c, Color::rgb8(255, 0, 0), {5, 5, 10, -3}, p.t);
    }
    for (uint32_t w : p.target.words()) ASSERT_EQ(w, 0u);
}

}  // namespace
}  // namespace quillet
