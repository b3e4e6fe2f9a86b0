#include "quillet-core/embedded_raster.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "test_png.h"

namespace quillet {
namespace {

using testing::solid_png;

// A 4 by 2 unit faceplate with one colour per picture, so the picture used shows in the pixels.
struct Faceplate {
    std::vector<uint8_t> red = solid_png(4, 2, Color::rgb8(255, 0, 0));
    std::vector<uint8_t> green = solid_png(6, 3, Color::rgb8(0, 255, 0));
    std::vector<uint8_t> blue = solid_png(8, 4, Color::rgb8(0, 0, 255));
    std::array<SkinEntry, 3> entries{{{2.0f, blue}, {1.0f, red}, {1.5f, green}}};
    SkinSet set{4, 2, entries};
};

TEST(EmbeddedRaster, PicksTheSmallestPictureAtOrAboveTheScale) {
    struct Case {
        float scale;
        int32_t w, h;
        Rgba8 colour;
    };
    const Case cases[] = {
        {0.75f, 3, 2, {255, 0, 0, 255}},  // the 1.0 picture shrunk (1.5 rounds up to 2)
        {1.0f, 4, 2, {255, 0, 0, 255}},  {1.25f, 5, 3, {0, 255, 0, 255}},  // the 1.5 picture shrunk
        {1.5f, 6, 3, {0, 255, 0, 255}},  {2.0f, 8, 4, {0, 0, 255, 255}},
        {3.0f, 12, 6, {0, 0, 255, 255}},  // none large enough: the largest, grown
        {0.01f, 1, 1, {255, 0, 0, 255}},  // never smaller than 1 by 1
    };
    Faceplate f;
    EmbeddedRaster raster(f.set);
    EXPECT_EQ(raster.size(), (Extent{4, 2}));
    for (const Case& c : cases) {
        const Pixmap& p = raster.faceplate(c.scale);
        EXPECT_EQ(p.width(), c.w) << c.scale;
        EXPECT_EQ(p.height(), c.h) << c.scale;
        EXPECT_EQ(p.pixel(p.width() / 2, p.height() / 2), c.colour) << c.scale;
    }
}

TEST(EmbeddedRaster, KeepsTheTwoMostRecentlyUsedScales) {
    Faceplate f;
    EmbeddedRaster raster(f.set);
    // Marks a cached picture so a fresh rendering can be told from the cached one.
    auto mark = [&](float s) {
        const_cast<Pixmap&>(raster.faceplate(s)).fill({0, 0, 1, 1}, Color::rgb8(1, 2, 3));
    };
    auto marked = [&](float s) { return raster.faceplate(s).pixel(0, 0) == Rgba8{1, 2, 3, 255}; };
    mark(1.0f);
    mark(2.0f);
    EXPECT_TRUE(marked(1.0f));  // 1.0 is now the most recent, 2.0 the older
    (void)raster.faceplate(1.5f);
    EXPECT_FALSE(marked(2.0f));  // dropped when 1.5 came in
    EXPECT_FALSE(marked(1.5f));
    EXPECT_FALSE(marked(1.0f));  // dropped when 2.0 came back
}

TEST(EmbeddedRaster, WithoutPicturesIsThePlainBackground) {
    EmbeddedRaster raster(SkinSet{1120, 546, {}});
    const Pixmap& p = raster.faceplate(0.75f);
    EXPECT_EQ(p.width(), 840);
    EXPECT_EQ(p.height(), 410);
    EXPECT_EQ(p.pixel(839, 409), (Rgba8{32, 32, 36, 255}));
}

TEST(EmbeddedRaster, CorruptPictureIsAProgrammingError) {
    const std::vector<uint8_t> bad{0x89, 'P', 'N', 'G', 1, 2, 3};
    const std::array<SkinEntry, 1> entries{{{1.5f, bad}}};
    EmbeddedRaster raster(SkinSet{4, 2, entries});
    try {
        (void)raster.faceplate(1.5f);
        FAIL() << "no error";
    } catch (const std::logic_error& e) {
        const std::string want = "faceplate PNG for scale 1.5 (embedded) is corrupt: ";
        EXPECT_EQ(std::string(e.what()).substr(0, want.size()), want) << e.what();
        EXPECT_GT(std::string(e.what()).size(), want.size());
    }
}

}  // namespace
}  // namespace quillet
