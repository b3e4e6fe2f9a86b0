#include "quillet-text/face.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quillet-text/jost_medium.h"

namespace quillet::text {
namespace {

std::shared_ptr<Face> jost() {
    auto face = Face::create(JOST_MEDIUM, 0);
    EXPECT_TRUE(face.has_value()) << face.error();
    return *face;
}

TEST(Face, EmbeddedFontIsJostMediumWithItsMetrics) {
    // The vendored file with the kern table added; a TrueType (version 1.0) header.
    ASSERT_EQ(JOST_MEDIUM.size(), 131044u);
    EXPECT_EQ(JOST_MEDIUM[0], 0x00);
    EXPECT_EQ(JOST_MEDIUM[1], 0x01);
    EXPECT_EQ(JOST_MEDIUM[2], 0x00);
    EXPECT_EQ(JOST_MEDIUM[3], 0x00);

    auto face = jost();
    EXPECT_EQ(face->id(), 0u);
    EXPECT_EQ(face->glyph_count(), 535u);
    EXPECT_EQ(face->units_per_em(), 1000u);
    ASSERT_TRUE(face->font_metrics().has_value());
    EXPECT_EQ(face->font_metrics()->ascent, 1070);
    EXPECT_EQ(face->font_metrics()->descent, -375);
    EXPECT_EQ(face->font_metrics()->line_gap, 0);

    const LineMetrics m = face->line_metrics(10.0f);
    EXPECT_FLOAT_EQ(m.ascent, 10.7f);
    EXPECT_FLOAT_EQ(m.descent, -3.75f);
    EXPECT_FLOAT_EQ(m.line_gap, 0.0f);
    EXPECT_FLOAT_EQ(m.new_line_size, 14.45f);
}

// The embedded font with every vertical metric of 'hhea' and 'OS/2' set to 0.
std::vector<uint8_t> without_line_metrics() {
    std::vector<uint8_t> b(JOST_MEDIUM.begin(), JOST_MEDIUM.end());
    auto u16 = [&](size_t at) { return static_cast<size_t>(b[at] << 8 | b[at + 1]); };
    auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
    const size_t tables = u16(4);
    for (size_t t = 0; t < tables; ++t) {
        const size_t rec = 12 + 16 * t;
        const std::string tag(b.begin() + rec, b.begin() + rec + 4);
        const size_t off = u32(rec + 8);
        std::vector<size_t> fields;
        if (tag == "hhea") fields = {4, 6, 8};             // ascender, descender, line gap
        if (tag == "OS/2") fields = {68, 70, 72, 74, 76};  // typo and win metrics
        for (size_t f : fields) b[off + f] = b[off + f + 1] = 0;
    }
    return b;
}

TEST(Face, FontWithoutLineMetricsGetsFourFifthsAboveTheBaseline) {
    const std::vector<uint8_t> bytes = without_line_metrics();
    auto face = Face::create(bytes, 1);
    ASSERT_TRUE(face.has_value()) << face.error();
    EXPECT_FALSE((*face)->font_metrics().has_value());
    const LineMetrics m = (*face)->line_metrics(10.0f);
    EXPECT_FLOAT_EQ(m.ascent, 8.0f);
    EXPECT_FLOAT_EQ(m.descent, -2.0f);
    EXPECT_FLOAT_EQ(m.line_gap, 0.0f);
    EXPECT_FLOAT_EQ(m.new_line_size, 10.0f);
}

TEST(Face, MapsCharactersAndFallsBackToTheMissingGlyph) {
    auto face = jost();
    const uint32_t a = face->glyph_index(U'A');
    EXPECT_NE(a, 0u);
    EXPECT_NE(face->glyph_index(U'a'), a);
    EXPECT_NE(face->glyph_index(U'\u00e9'), 0u);  // é
    EXPECT_EQ(face->glyph_index(U'\u4e2d'), 0u);  // a CJK ideograph the font lacks
    EXPECT_EQ(face->glyph_index(U'\U0010FFFF'), 0u);
    EXPECT_EQ(face->advance_units(a), 690);
}

TEST(Face, ReadsPairKerning) {
    auto face = jost();
    // Pairs from the font's class kerning (font units), and pairs it leaves alone.
    struct Case {
        char32_t left, right;
        int32_t units;
    };
    for (const Case& c : {Case{U'A', U'V', -100}, Case{U'V', U'A', -100}, Case{U'T', U'o', -100},
                          Case{U'L', U'T', -70}, Case{U'A', U'v', -50}, Case{U'r', U'.', -60},
                          Case{U'F', U',', -70}, Case{U'H', U'H', 0}, Case{U'1', U' ', 0}}) {
        EXPECT_EQ(face->kerning(face->glyph_index(c.left), face->glyph_index(c.right)), c.units)
            << static_cast<char>(c.left) << static_cast<char>(c.right);
    }
    EXPECT_EQ(face->kerning(0, 0), 0);
}

TEST(Face, RasterisesAtAFractionalSize) {
    auto face = jost();
    const uint32_t h = face->glyph_index(U'H');
    const Glyph g = face->rasterize(h, 20.25f);
    EXPECT_EQ(g.index, h);
    EXPECT_GT(g.width, 0);
    EXPECT_GT(g.height, 10);
    EXPECT_EQ(g.coverage.size(), static_cast<size_t>(g.width * g.height));
    EXPECT_EQ(g.bottom, 0);  // H sits on the baseline
    EXPECT_NEAR(g.advance, face->advance_units(h) * 20.25f / 1000.0f, 1e-4);

    EXPECT_TRUE(face->rasterize(h, 0.0f).coverage.empty());
    EXPECT_TRUE(face->rasterize(h, -3.0f).coverage.empty());
    EXPECT_EQ(face->rasterize(h, -3.0f).advance, 0.0f);
    EXPECT_TRUE(face->rasterize(face->glyph_index(U' '), 12.0f).coverage.empty());
}

TEST(Face, BytesThatDoNotParseNameTheFaceAndTheReason) {
    const std::vector<uint8_t> garbage(200, 0x5A);
    std::vector<uint8_t> truncated(JOST_MEDIUM.begin(), JOST_MEDIUM.begin() + 300);
    struct Case {
        std::span<const uint8_t> bytes;
        const char* message;
    };
    for (const Case& c : {Case{garbage, "embedded font 7 won't parse: unknown file format"},
                          Case{{}, "embedded font 7 won't parse: no font data"}}) {
        auto face = Face::create(c.bytes, 7);
        ASSERT_FALSE(face.has_value());
        EXPECT_EQ(face.error(), c.message);
    }
    // A cut-off file fails to parse, or parses without being usable; never crashes.
    auto face = Face::create(truncated, 2);
    if (face) {
        Glyph g = (*face)->rasterize((*face)->glyph_index(U'A'), 12.0f);
        EXPECT_TRUE(g.coverage.empty());
    } else {
        EXPECT_EQ(face.error().rfind("embedded font 2 won't parse: ", 0), 0u) << face.error();
    }
}

}  // namespace
}  // namespace quillet::text
