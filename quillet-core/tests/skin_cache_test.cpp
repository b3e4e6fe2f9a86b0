/*
 * Checks that SkinCache hands out one shared raster per Sprite object, told apart by identity and
 * not by contents, and that a SkinRaster renders every layer at the scale passed to prepare.
 */
#include "quillet-core/skin_cache.h"

#include <gtest/gtest.h>

#include "test_sprite.h"

namespace quillet {
namespace {

TEST(SkinCache, SharesOneRasterPerSpriteByIdentity) {
    const TestLayer l = solid_layer(4, 4, Color::rgb8(1, 2, 3), Color::rgb8(4, 5, 6));
    TestSprite a("a", {l}), b("b", {l}), a_twin("a", {l});
    SkinCache cache;
    const auto first = cache.get(a.sprite());
    EXPECT_EQ(cache.get(a.sprite()), first);
    EXPECT_NE(cache.get(b.sprite()), first);
    // equal contents are still another sprite
    EXPECT_NE(cache.get(a_twin.sprite()), first);
    EXPECT_EQ(cache.size(), 3u);
}

TEST(SkinRaster, RendersEveryLayerForTheScaleAsked) {
    TestSprite s("s", {solid_layer(4, 6, Color::rgb8(9, 9, 9), Color::rgb8(1, 1, 1)),
                       solid_layer(3, 2, Color::rgb8(9, 9, 9), Color::rgb8(1, 1, 1))});
    SkinRaster r(s.sprite());
    EXPECT_EQ(r.layer_count(), 2u);
    EXPECT_FALSE(r.prepared_scale());
    r.prepare(2.0f);
    EXPECT_EQ(r.prepared_scale(), 2.0f);
    EXPECT_EQ(r.layer(0, 2.0f).width(), 8);
    EXPECT_EQ(r.layer(1, 2.0f).height(), 4);
    // between the made scales: the 2.0 picture shrunk to round(size times scale)
    r.prepare(1.5f);
    EXPECT_EQ(r.prepared_scale(), 1.5f);
    EXPECT_EQ(r.layer(0, 1.5f).width(), 6);
    EXPECT_EQ(r.layer(0, 1.5f).height(), 9);
}

}  // namespace
}  // namespace quillet
