/*
 * Tests the zoom helpers over the factors 0.75, 1, 1.25, 1.5 and 2: the nearest factor, the factor
 * from a size ratio, snapping a window size, and scaled lengths.
 */
#include "quillet-host-native/zoom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quillet::native {
namespace {

TEST(Zoom, NearestKeepsTheSmallerFactorOnTies) {
    struct Case {
        double z;
        float want;
    };
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    // 0.875 lies midway between 0.75 and 1, and 1.75 midway between 1.5 and 2; both keep the
    // smaller. Zero, negative and NaN inputs all give 0.75.
    for (const Case c : {Case{0.875, 0.75f}, Case{1.125, 1.0f}, Case{1.375, 1.25f},
                         Case{1.75, 1.5f}, Case{1.76, 2.0f}, Case{0.0, 0.75f}, Case{9.0, 2.0f},
                         Case{-3.0, 0.75f}, Case{kNaN, 0.75f}}) {
        EXPECT_EQ(nearest_zoom(c.z), c.want) << c.z;
    }
}

TEST(Zoom, ForSizeFallsBackToOneWhenNotFinite) {
    // 1680 / 1120 = 1.5; zeros in the first pair make the ratio non-finite and give 1, while zeros
    // in the second give ratio 0 and so 0.75.
    EXPECT_EQ(zoom_for_size(1120, 546, 1680, 819), 1.5f);
    EXPECT_EQ(zoom_for_size(0, 0, 100, 100), 1.0f);
    EXPECT_EQ(zoom_for_size(1120, 546, 0, 0), 0.75f);
}

TEST(Zoom, SnapGivesTheFiveSizes) {
    struct Case {
        double w, h, scale;
        float zoom;
        uint32_t sw, sh;
    };
    for (const Case c :
         {Case{1000, 500, 1.0, 1.0f, 1120, 546}, Case{1600, 700, 1.0, 1.25f, 1400, 683},
          Case{100, 100, 1.0, 0.75f, 840, 410}, Case{4000, 2000, 1.0, 2.0f, 2240, 1092},
          Case{1680, 819, 1.0, 1.5f, 1680, 819}, Case{1120, 546, 2.0, 0.75f, 1680, 819}}) {
        const Snapped s = snap(c.w, c.h, 1120, 546, c.scale);
        EXPECT_EQ(s.zoom, c.zoom) << c.w << "x" << c.h;
        EXPECT_EQ(s.width, c.sw);
        EXPECT_EQ(s.height, c.sh);
    }
}

TEST(Zoom, ScaledLengthRoundsHalfAwayAndClamps) {
    // 546 × 1.25 = 682.5 rounds up to 683; products above the uint32 range clamp to its maximum,
    // and negative or NaN products give 0.
    EXPECT_EQ(scaled_length(546, 1.25), 683u);
    EXPECT_EQ(scaled_length(1120, 1e10), 4294967295u);
    EXPECT_EQ(scaled_length(1120, -1.0), 0u);
    EXPECT_EQ(scaled_length(1120, std::numeric_limits<double>::quiet_NaN()), 0u);
}

}  // namespace
}  // namespace quillet::native
