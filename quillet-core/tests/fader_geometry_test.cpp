/*
 * Tests FaderGeometry: a cap sized from the track, moved over the remaining travel by a value
 * clamped to 0 to 1, and value_at, which maps a position back to a value.
 */
#include "quillet-core/fader_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quillet {
namespace {

TEST(FaderGeometry, CapMovesOverTheTravelAndValueAtInvertsIt) {
    // Cap = min(0.6 * 20, 0.25 * 100) = 12, and travel = 100 - 12 = 88. Value 0.25 puts the top at
    // 20 + 0.75 * 88 = 86.
    const FaderGeometry g = FaderGeometry::of({10, 20, 20, 100});  // cap 12, travel 88
    EXPECT_FLOAT_EQ(g.cap_length, 12.0f);
    struct Case {
        float value, top;
    };
    const Case cases[] = {{1.0f, 20.0f},  {0.5f, 64.0f}, {0.0f, 108.0f},
                          {0.25f, 86.0f}, {1.5f, 20.0f}, {-1.0f, 108.0f}};
    for (const Case& c : cases) {
        const Rect cap = g.cap(c.value);
        EXPECT_EQ(cap, (Rect{10, c.top, 20, 12})) << c.value;
        const float v = std::clamp(c.value, 0.0f, 1.0f);
        EXPECT_NEAR(g.value_at(cap.y + cap.h / 2), v, 1e-6) << c.value;
    }
    EXPECT_FLOAT_EQ(g.value_at(-500.0f), 1.0f);
    EXPECT_FLOAT_EQ(g.value_at(500.0f), 0.0f);
}

TEST(FaderGeometry, CapIsTheSmallerOfSixTenthsWideAndAQuarterHigh) {
    EXPECT_FLOAT_EQ(FaderGeometry::of({0, 0, 10, 100}).cap_length, 6.0f);
    EXPECT_FLOAT_EQ(FaderGeometry::of({0, 0, 50, 100}).cap_length, 25.0f);
    // A track no longer than its cap still has a travel of 1.
    const FaderGeometry flat{0, 0, 10, 5, 5};
    EXPECT_FLOAT_EQ(flat.travel(), 1.0f);
    EXPECT_FLOAT_EQ(flat.cap(0.0f).y, 1.0f);
}

}  // namespace
}  // namespace quillet
