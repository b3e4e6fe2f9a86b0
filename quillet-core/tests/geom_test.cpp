/*
 * Tests rounding layout rectangles outward to physical pixels, including bad input; composing
 * transforms in layout units; and that Pixmap fill, clipped copy and Cairo drawing agree on stored
 * colour.
 */
#include "quillet-core/geom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "quillet-core/pixmap.h"

namespace quillet {
namespace {

TEST(RectToPhysical, FloorsTheCornerAndCeilsTheFarEdge) {
    struct Case {
        Rect r;
        float scale;
        PhysRect want;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // {10.5, 20.25, 3, 4} floors to x 10 and ceils 13.5 to 14, giving width 4; y 20 with 24.25
    // ceiled to 25 gives height 5. A negative width becomes 0, NaN gives 0, and an overflowing
    // size saturates at the int32 maximum.
    const Case cases[] = {
        {{10, 20, 30, 40}, 1.0f, {10, 20, 30, 40}},
        {{10.5f, 20.25f, 3, 4}, 1.0f, {10, 20, 4, 5}},
        {{10, 20, 30, 40}, 1.5f, {15, 30, 45, 60}},
        {{0, 0, 1120, 546}, 0.75f, {0, 0, 840, 410}},
        {{5, 5, -3, 2}, 1.0f, {5, 5, 0, 2}},
        {{nan, 0, 10, 10}, 1.0f, {0, 0, 0, 10}},
        {{0, 0, 1e30f, 1}, 2.0f, {0, 0, std::numeric_limits<int32_t>::max(), 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.r.to_physical(c.scale), c.want) << c.r.x << " " << c.scale;
}

TEST(Transform, PreTranslateAndPreScaleComposeInLayoutUnits) {
    const Transform t = Transform::scale_translate(2.0, -10.0, -20.0);
    EXPECT_EQ(t.apply({5, 10}), (Point{0, 0}));
    // Pre-operations act first, in layout units: (2, 4) scales to (1, 2), moves to (6, 12), and t
    // maps that to (2, 4).
    const Transform u = t.pre_translate(5, 10).pre_scale(0.5);
    EXPECT_EQ(u.apply({2, 4}), (Point{2, 4}));
    EXPECT_DOUBLE_EQ(u.pixel_scale(), 1.0);
}

TEST(Pixmap, FillCopyAndCairoAgreeOnTheColour) {
    Pixmap a(8, 8), b(8, 8);
    a.fill({2, 2, 4, 4}, Color::rgb8(226, 38, 46));
    EXPECT_EQ(a.pixel(2, 2), (Rgba8{226, 38, 46, 255}));
    EXPECT_EQ(a.pixel(1, 1), (Rgba8{0, 0, 0, 0}));
    // The part before the source's origin is dropped along with its offset, so source (2, 2) lands
    // at (4, 4).
    b.copy_from(a, {-2, -2, 8, 8}, 0, 0);  // clipped at the source's origin
    EXPECT_EQ(b.pixel(4, 4), (Rgba8{226, 38, 46, 255}));
    {
        Canvas c(b);
        c.set_color(Color::rgb8(255, 255, 255, 128));
        cairo_rectangle(c.cr(), 0, 0, 1, 1);
        cairo_fill(c.cr());
    }
    // Half-transparent white is stored premultiplied: 255 * 128 / 255 = 128.
    EXPECT_EQ(b.pixel(0, 0), (Rgba8{128, 128, 128, 128}));
}

}  // namespace
}  // namespace quillet
