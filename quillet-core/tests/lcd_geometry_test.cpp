/*
 * Tests LcdGeometry::make, which places a cols by rows dot matrix inside a rectangle for a given
 * scale and style. The cases check the pixel pitch, the matrix origin, the gap size, the integer
 * start of each cell, and the coverage profile of a cell n pixels wide. cell_start and cell_at
 * must agree, so that every pixel belongs to exactly one cell.
 */
#include "quillet-core/lcd_geometry.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace quillet {
namespace {

std::vector<uint16_t> profile(const LcdGeometry& g, int32_t n) {
    // Copies the coverage values so that cases can compare them with a plain vector.
    const auto c = g.coverage(n);
    return {c.begin(), c.end()};
}

TEST(LcdGeometry, CellsAndCoverageAtTheSynthStyle) {
    struct Case {
        double scale;
        double pitch;
        std::set<int64_t> widths;  // every cell width that occurs
        std::vector<uint16_t> narrow, wide;
    };
    // A 400 by 300 rectangle never limits these pitches, so the pitch is the style's 2 units times
    // the scale. At 1.5 pixels the cells alternate 1 and 2 pixels wide. Profiles give the coverage
    // of each pixel, with 256 meaning full, and coverage drops in the last pixel of each cell.
    const Case cases[] = {
        {0.75, 1.5, {1, 2}, {160}, {256, 160}},
        {1.0, 2.0, {2}, {256, 128}, {256, 256, 128}},
        {1.5, 3.0, {3}, {256, 256, 0}, {256, 256, 256, 0}},
        {2.0, 4.0, {4}, {256, 256, 256, 0}, {256, 256, 256, 256, 0}},
    };
    for (const Case& c : cases) {
        const LcdGeometry g =
            LcdGeometry::make({0, 0, 400, 300}, c.scale, 0, 0, 60, 20, LcdStyle{});
        EXPECT_DOUBLE_EQ(g.pitch, c.pitch) << c.scale;
        std::set<int64_t> widths;
        for (int64_t k = 0; k < g.cols; ++k) widths.insert(g.cell_start(k + 1) - g.cell_start(k));
        EXPECT_EQ(widths, c.widths) << c.scale;
        const int32_t narrow = static_cast<int32_t>(c.pitch);
        EXPECT_EQ(profile(g, narrow), c.narrow) << c.scale;
        EXPECT_EQ(profile(g, narrow + 1), c.wide) << c.scale;
    }
}

TEST(LcdGeometry, PitchFitsTheRectangleAndStaysInOneTo31Pixels) {
    struct Case {
        Rect r;
        double scale;
        int32_t cols, rows;
        float style_pitch;
        double pitch;
        int64_t origin_x, origin_y;
    };
    // Margins are split evenly: 10 columns at pitch 2 fill 20 of 30 pixels, leaving 5 on each
    // side, and 2 rows fill 4 of 10, leaving 3. A pitch of 100 is capped at 31, so a 4 by 4 matrix
    // spans 124 pixels and starts at (2000 - 124) / 2 = 938. A negative style pitch gives 1.
    const Case cases[] = {
        {{0, 0, 30, 10}, 1.0, 10, 2, 2.0f, 2.0, 5, 3},  // centred with whole margins
        {{0, 0, 30, 10}, 1.0, 10, 4, 2.0f, 2.0, 5, 1},
        {{0, 0, 15, 10}, 1.0, 10, 2, 2.0f, 1.5, 0, 3},  // narrower than the style pitch
        {{0, 0, 5, 10}, 1.0, 10, 2, 2.0f, 1.0, -2, 4},  // clamped up: the matrix overhangs
        {{0, 0, 2000, 2000}, 1.0, 4, 4, 100.0f, 31.0, 938, 938},
        {{0, 0, 30, 10}, 1.0, 0, 0, 2.0f, 2.0, 14, 4},  // an empty bitmap is one cell
        {{0, 0, 30, 10}, 1.0, 10, 2, -3.0f, 1.0, 10, 4},
        {{10, 10, 20, 12}, 0.75, 3, 2, 2.0f, 1.5, 13, 11},
    };
    for (const Case& c : cases) {
        LcdStyle style;
        style.pitch = c.style_pitch;
        const LcdGeometry g = LcdGeometry::make(c.r, c.scale, 0, 0, c.cols, c.rows, style);
        EXPECT_DOUBLE_EQ(g.pitch, c.pitch) << c.r.w << " " << c.cols;
        EXPECT_EQ(g.origin_x, c.origin_x) << c.r.w << " " << c.cols;
        EXPECT_EQ(g.origin_y, c.origin_y) << c.r.w << " " << c.cols;
    }
}

TEST(LcdGeometry, GapPixelsRoundFromThreePixelsUp) {
    struct Case {
        double scale;
        float gap;
        double gap_px;
    };
    // At scale 1 the 0.25 gap of a 2-pixel pitch stays at 0.5 pixels. From a 3-pixel pitch up it
    // rounds, to at least one pixel: 0.75 and 0.4 become 1, and 2.5 becomes 3. A gap above 0.9 of
    // the pitch is cut to 0.9, and 4 × 0.9 = 3.6 rounds to 4.
    const Case cases[] = {
        {1.0, 0.25f, 0.5}, {1.5, 0.25f, 1.0}, {2.0, 0.1f, 1.0},  // at least one pixel
        {5.0, 0.25f, 3.0},                                       // 2.5 rounds away from 0
        {2.0, 2.0f, 4.0},                                        // ratio clamped to 0.9
        {1.0, -1.0f, 0.0},
    };
    for (const Case& c : cases) {
        LcdStyle style;
        style.gap = c.gap;
        const LcdGeometry g = LcdGeometry::make({0, 0, 400, 300}, c.scale, 0, 0, 8, 8, style);
        EXPECT_DOUBLE_EQ(g.gap, c.gap_px) << c.scale << " " << c.gap;
    }
}

TEST(LcdGeometry, EveryPixelFallsInExactlyOneCell) {
    for (double scale : {0.75, 1.0, 1.25, 1.5, 2.0, 2.2}) {
        const LcdGeometry g = LcdGeometry::make({0, 0, 400, 300}, scale, 0, 0, 60, 20, LcdStyle{});
        for (int64_t d = -80; d <= 80; ++d) {
            // cell_at must hold for negative positions before the matrix origin as well.
            const int64_t k = g.cell_at(d);
            EXPECT_LE(g.cell_start(k), d) << scale << " " << d;
            EXPECT_GT(g.cell_start(k + 1), d) << scale << " " << d;
        }
    }
}

}  // namespace
}  // namespace quillet
