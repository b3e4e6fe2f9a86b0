/*
 * Checks the drawing points of the twelve curve list values. Each glyph has 97 points spaced
 * evenly up to x = 100. y runs from 100 at a curve value of −1 to 0 at +1, and values outside
 * 0..11 draw the plain curve.
 */
#include "ostrel/engine/matrix/curve_glyph.h"

#include <gtest/gtest.h>

namespace ostrel::engine {
namespace {

TEST(CurveGlyph, InputRangeAndSpacing) {
    for (int v = 0; v < 12; ++v) {
        const CurveGlyph g = curve_glyph(v);
        // Values 3..5 are the Bipolar family, whose input runs 0..1, so their glyphs start halfway
        // across.
        const bool bipolar_family = v >= 3 && v <= 5;
        const float x0 = bipolar_family ? 50.0f : 0.0f;
        EXPECT_FLOAT_EQ(g.start_x, x0) << v;
        EXPECT_FLOAT_EQ(g.width, 100.0f - x0) << v;
        EXPECT_FLOAT_EQ(g.points.front().x, x0) << v;
        EXPECT_FLOAT_EQ(g.points.back().x, 100.0f) << v;
        const float step = (100.0f - x0) / 96.0f;
        for (int i = 1; i < 97; ++i) {
            EXPECT_NEAR(g.points[i].x - g.points[i - 1].x, step, 1e-4f) << v << " " << i;
        }
    }
}

TEST(CurveGlyph, KnownPoints) {
    struct Case {
        int curve;
        int index;
        float y;
    };
    const Case cases[] = {
        {0, 0, 100.0f},      {0, 48, 50.0f}, {0, 96, 0.0f},  // Lin: -1..1
        {1, 24, 62.5f},                                      // Exp at -0.5: -0.25
        {2, 72, 14.644661f},                                 // Log at 0.5: +0.7071
        {3, 0, 100.0f},      {3, 48, 50.0f}, {3, 96, 0.0f},  // Bipolar over 0..1
        {4, 24, 62.5f},                                      // Bipolar Exp at 0.25: -0.25
        {6, 0, 0.0f},        {6, 48, 50.0f}, {6, 96, 0.0f},  // Abs: a V
        {9, 0, 50.0f},       {9, 96, 0.0f},                  // Unipolar: 0..1
        {10, 48, 37.5f},                                     // Unipolar Exp at 0: 0.25
    };
    for (const Case& c : cases) {
        const CurveGlyph g = curve_glyph(c.curve);
        EXPECT_NEAR(g.points[c.index].y, c.y, 1e-4f) << "curve " << c.curve << " point " << c.index;
    }
}

TEST(CurveGlyph, OutOfRangeDrawsLinAndTheSetMatches) {
    const CurveGlyph lin = curve_glyph(0);
    for (int v : {-1, 12, 200}) {
        const CurveGlyph g = curve_glyph(v);
        for (int i = 0; i < 97; ++i) {
            EXPECT_EQ(g.points[i].x, lin.points[i].x);
            EXPECT_EQ(g.points[i].y, lin.points[i].y);
        }
    }
    const auto all = curve_glyphs();
    for (int v = 0; v < 12; ++v) {
        const CurveGlyph one = curve_glyph(v);
        for (int i = 0; i < 97; ++i) EXPECT_EQ(all[v].points[i].y, one.points[i].y) << v;
    }
}

}  // namespace
}  // namespace ostrel::engine
