#include "quillet-text/text.h"

#include <gtest/gtest.h>

#include <cmath>

#include "quillet-text/jost_medium.h"

namespace quillet::text {
namespace {

class TextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto f = Face::create(JOST_MEDIUM, 0);
        ASSERT_TRUE(f.has_value()) << f.error();
        face = *f;
    }
    TextStyle style(float size, Color c = Color::rgb8(255, 255, 255)) { return {face, c, size}; }

    // Pixels with any alpha, as a bounding box; empty when none.
    static PhysRect ink(const Pixmap& p) {
        int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
        for (int32_t y = 0; y < p.height(); ++y) {
            for (int32_t x = 0; x < p.width(); ++x) {
                if (p.word(x, y) >> 24) {
                    x0 = std::min(x0, x), y0 = std::min(y0, y);
                    x1 = std::max(x1, x), y1 = std::max(y1, y);
                }
            }
        }
        if (x1 < 0) return {};
        return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    }

    std::shared_ptr<Face> face;
    Text text;
};

TEST_F(TextTest, GlyphsAreRasterisedOncePerQuarterPixelSize) {
    const Glyph& a = text.glyph(*face, U'a', 12.0f);
    EXPECT_EQ(&text.glyph(*face, U'a', 12.0f), &a);
    EXPECT_EQ(&text.glyph(*face, U'a', 12.1f), &a);  // 48.4 quarter pixels round to 48
    EXPECT_EQ(text.glyph_count(), 1u);
    const Glyph& b = text.glyph(*face, U'a', 12.2f);  // 48.8 rounds to 49
    EXPECT_NE(&b, &a);
    EXPECT_NEAR(b.advance, a.advance * 12.25f / 12.0f, 1e-4);
    // Many more entries do not move the first one.
    for (char32_t c = U'A'; c <= U'z'; ++c) text.glyph(*face, c, 9.0f);
    EXPECT_EQ(&text.glyph(*face, U'a', 12.0f), &a);
    EXPECT_EQ(a.advance, face->advance_units(face->glyph_index(U'a')) * 12.0f / 1000.0f);

    // Sizes below zero count as zero: an empty glyph that takes no room.
    const Glyph& z = text.glyph(*face, U'a', -4.0f);
    EXPECT_EQ(&text.glyph(*face, U'a', 0.0f), &z);
    EXPECT_TRUE(z.coverage.empty());
    EXPECT_EQ(z.advance, 0.0f);
}

TEST_F(TextTest, MissingCharacterGetsTheMissingGlyph) {
    const Glyph& g = text.glyph(*face, U'\u4e2d', 12.0f);
    EXPECT_EQ(g.index, 0u);
    // Jost's missing-glyph shape is blank but keeps half an em of room.
    EXPECT_FLOAT_EQ(g.advance, 6.0f);
    // Cached under its own character.
    EXPECT_EQ(&text.glyph(*face, U'\u4e2d', 12.0f), &g);
    EXPECT_NE(&text.glyph(*face, U'\u4e2e', 12.0f), &g);
}

TEST_F(TextTest, KerningPullsAVTogether) {
    const float unkerned =
        text.glyph(*face, U'A', 20.0f).advance + text.glyph(*face, U'V', 20.0f).advance;
    const float kerned = text.width(*face, "AV", 20.0f, 1.0f);
    EXPECT_LT(kerned, unkerned);
    EXPECT_NEAR(kerned, unkerned - 100.0f * 20.0f / 1000.0f, 1e-4);
    EXPECT_NEAR(text.width(*face, "HH", 20.0f, 1.0f), 2 * text.glyph(*face, U'H', 20.0f).advance,
                1e-4);
}

TEST_F(TextTest, WidthInLayoutUnitsAgreesAcrossScales) {
    const std::string s = "Tolvane Labs: ostrel 0.1.7, AVATAR";
    EXPECT_EQ(text.width(*face, "", 12.0f, 1.0f), 0.0f);
    const float w1 = text.width(*face, s, 12.0f, 1.0f);
    EXPECT_GT(w1, 100.0f);
    for (float scale : {0.75f, 1.25f, 2.0f}) {
        // Quarter-pixel snapping moves each glyph by at most 1/8 pixel per em.
        EXPECT_NEAR(text.width(*face, s, 12.0f, scale), w1, w1 * 0.02f) << scale;
    }
    // At scale 2 the glyphs are the 24-pixel ones: half their width in layout units.
    EXPECT_FLOAT_EQ(text.width(*face, s, 12.0f, 2.0f), text.width(*face, s, 24.0f, 1.0f) / 2.0f);
    EXPECT_EQ(text.width(*face, s, 12.0f, 0.0f), 0.0f);
    EXPECT_EQ(text.width(*face, s, 12.0f, NAN), 0.0f);
}

TEST_F(TextTest, DrawPutsCoverageBetweenPenAndEndAroundTheBaseline) {
    struct Case {
        float size, scale;
    };
    for (const Case c : {Case{7, 0.75f}, Case{8, 1.0f}, Case{12, 2.0f}}) {
        Pixmap p(400, 100);
        const std::string s = "Hxg";
        // Origin of the layout moved by (13, 9) pixels, as the compositor does for a tile.
        const Transform t = Transform::scale_translate(c.scale, 13.0, 9.0);
        const float end = text.draw(p, s, style(c.size), t, 10.0f, 30.0f);
        EXPECT_NEAR(end, 10.0f + text.width(*face, s, c.size, c.scale), 1e-3);

        const PhysRect r = ink(p);
        ASSERT_FALSE(r.empty());
        const double px = c.size * c.scale;
        const int32_t baseline = static_cast<int32_t>(std::lround(30.0 * c.scale + 9.0));
        // H's top is at cap height (700 units), g's descender below the baseline.
        EXPECT_LE(r.y, baseline - std::floor(0.6 * px));
        EXPECT_GE(r.y, baseline - std::ceil(face->line_metrics(px).ascent));
        EXPECT_GT(r.bottom(), baseline);  // g reaches below the baseline row
        EXPECT_LE(r.bottom(), baseline + std::ceil(-face->line_metrics(px).descent));
        EXPECT_GE(r.x, std::lround(10.0 * c.scale + 13.0));
        EXPECT_LE(r.x, std::lround(10.0 * c.scale + 13.0) + 0.15 * px);
        EXPECT_LE(r.right(), std::ceil(end * c.scale + 13.0) + 1);
    }
}

TEST_F(TextTest, BlendsCoverageOverPremultipliedPixels) {
    // Opaque dark blue under 60 %-alpha orange; a full-coverage stem pixel of a large I.
    Pixmap p(60, 80);
    const Color bg = Color::rgb8(10, 20, 200);
    p.fill(p.bounds(), bg);
    const Color c{1.0f, 0.5f, 0.0f, 0.6f};
    text.draw(p, "I", style(60.0f, c), Transform{}, 5.0f, 70.0f);
    const Glyph& g = text.glyph(*face, U'I', 60.0f);
    int32_t fx = -1, fy = -1;
    for (int32_t i = 0; i < g.height && fx < 0; ++i)
        for (int32_t j = 0; j < g.width; ++j)
            if (g.coverage[i * g.width + j] == 255) {
                fx = 5 + g.left + j, fy = 70 - g.bottom - g.height + i;
                break;
            }
    ASSERT_GE(fx, 0);
    // Colour bytes: premultiplied by alpha and rounded (153, 77, 0) over (10, 20, 200, 255).
    const uint32_t sa = 153, inv = 255 - sa;
    auto over = [&](uint32_t c8, uint32_t d) {
        return (255 * c8 + 127) / 255 + (d * inv + 127) / 255;
    };
    EXPECT_EQ(p.pixel(fx, fy),
              (Rgba8{static_cast<uint8_t>(over(153, 10)), static_cast<uint8_t>(over(77, 20)),
                     static_cast<uint8_t>(over(0, 200)), 255}));
    // A pixel far from the glyph keeps the background.
    EXPECT_EQ(p.pixel(58, 2), (Rgba8{10, 20, 200, 255}));
}

TEST_F(TextTest, DrawClippedStaysInsideTheClip) {
    const std::string s = "Clipped text WAVE";
    const Transform t = Transform::scale_translate(2.0, 0.0, 0.0);
    Pixmap full(500, 80);
    const float end_full = text.draw(full, s, style(12.0f), t, 4.0f, 20.0f);

    // A clip across the middle of the line in both directions: layout (20, 12)..(60, 18).
    const Rect clip{20.0f, 12.0f, 40.0f, 6.0f};
    Pixmap p(500, 80);
    const float end = text.draw_clipped(p, s, style(12.0f), t, 4.0f, 20.0f, clip);
    EXPECT_EQ(end, end_full);
    const PhysRect r = ink(p);
    ASSERT_FALSE(r.empty());
    EXPECT_TRUE(PhysRect(40, 24, 80, 12).contains(r))
        << r.x << "," << r.y << " " << r.w << "x" << r.h;
    // Inside the clip the pixels are exactly those of the unclipped drawing.
    for (int32_t y = 0; y < 80; ++y)
        for (int32_t x = 0; x < 500; ++x) {
            const bool inside = x >= 40 && x < 120 && y >= 24 && y < 36;
            ASSERT_EQ(p.word(x, y), inside ? full.word(x, y) : 0u) << x << "," << y;
        }
}

TEST_F(TextTest, LineOutsideTheClipIsMeasuredButNotDrawn) {
    Pixmap p(300, 200);
    const std::string s = "Below the fold";
    // Clip starts 40 units under the baseline: more than the size away.
    const float end = text.draw_clipped(p, s, style(12.0f), Transform{}, 3.0f, 20.0f,
                                        Rect{0.0f, 60.0f, 300.0f, 100.0f});
    EXPECT_TRUE(ink(p).empty());
    EXPECT_NEAR(end, 3.0f + text.width(*face, s, 12.0f, 1.0f), 1e-4);
    // Text running off the target's edges is cut there.
    Pixmap small(20, 10);
    text.draw(small, "Wide text", style(30.0f), Transform{}, -5.0f, 12.0f);
    EXPECT_FALSE(ink(small).empty());
}

TEST_F(TextTest, IllFormedUtf8CountsAsReplacementCharacters) {
    const std::string cases[] = {
        "\xff",         "A\xc3",    "\xe2\x82",     "\xf0\x9f\x98",
        "\xed\xa0\x80", "\xc0\xaf", "\x80\x80\x80", std::string("A\0B", 3),
    };
    for (const std::string& s : cases) {
        Pixmap p(200, 40);
        const float end = text.draw(p, s, style(12.0f), Transform{}, 0.0f, 20.0f);
        EXPECT_TRUE(std::isfinite(end));
        EXPECT_NEAR(end, text.width(*face, s, 12.0f, 1.0f), 1e-4);
    }
    // One U+FFFD per ill-formed byte: same width as the replacement characters written out.
    EXPECT_FLOAT_EQ(text.width(*face,
                               "\xff\xfe"
                               "A",
                               12.0f, 1.0f),
                    text.width(*face,
                               "\uFFFD\uFFFD"
                               "A",
                               12.0f, 1.0f));
}

TEST_F(TextTest, DrawsOnACanvasAfterCairosPendingWork) {
    Pixmap p(120, 40);
    {
        Canvas canvas(p);
        cairo_set_source_rgba(canvas.cr(), 0.0, 0.0, 0.0, 1.0);
        cairo_paint(canvas.cr());
        text.draw(canvas, "Mix", style(20.0f, Color::rgb8(255, 0, 0)), Transform{}, 2.0f, 30.0f);
        // Cairo draws on top of the text afterwards.
        cairo_set_source_rgba(canvas.cr(), 0.0, 1.0, 0.0, 1.0);
        cairo_rectangle(canvas.cr(), 100, 0, 20, 40);
        cairo_fill(canvas.cr());
    }
    int red = 0;
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 100; ++x) {
            const Rgba8 px = p.pixel(x, y);
            ASSERT_EQ(px.a, 255);  // the black paint is under everything
            ASSERT_EQ(px.g, 0);
            red += px.r == 255;
        }
    EXPECT_GT(red, 20);
    EXPECT_EQ(p.pixel(110, 20), (Rgba8{0, 255, 0, 255}));
}

TEST_F(TextTest, DegenerateTransformsAndStylesDrawNothing) {
    Pixmap p(50, 50);
    EXPECT_EQ(text.draw(p, "x", style(12.0f), Transform::scale_translate(0.0, 5, 5), 7.0f, 20.0f),
              7.0f);
    EXPECT_EQ(text.draw(p, "x", TextStyle{nullptr, {}, 12.0f}, Transform{}, 7.0f, 20.0f), 7.0f);
    EXPECT_EQ(text.draw(p, "x", style(NAN), Transform{}, 7.0f, 20.0f), 7.0f);
    EXPECT_EQ(text.draw(p, "x", style(12.0f, Color{NAN, 1.0f, 1.0f, 0.5f}), Transform{}, 0.0f,
                        20.0f) > 0.0f,
              true);
    EXPECT_TRUE(ink(Pixmap(0, 0)).empty());
    Pixmap none;
    EXPECT_GT(text.draw(none, "x", style(12.0f), Transform{}, 0.0f, 20.0f), 0.0f);
}

}  // namespace
}  // namespace quillet::text
