/*
 * Exercises Face on the embedded font: its byte size and header, its font and line metrics,
 * character-to-glyph mapping with the missing-glyph fallback, pair kerning in both orders,
 * rasterisation at fractional and non-positive sizes, and the error text for bytes that do not
 * parse. Most tests build a fresh face with id 0 through jost().
 */
#include "quillet-text/face.h"

#include <gtest/gtest.h>

#include "quillet-text/jost_medium.h"

namespace quillet::text {
namespace {

std::shared_ptr<Face> jost() {
    auto face = Face::create(JOST_MEDIUM, 0);
    // A gtest ASSERT cannot be used in a function that returns a value, so the parse error is
    // reported with EXPECT.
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

    // Traced through line_metrics with 1000 units per em: the scale is 10 / 1000 = 0.01, so an
    // ascent of 1070 gives 10.7, a descent of -375 gives -3.75, and the baseline step is 10.7 +
    // 3.75 + 0 = 14.45.
    const LineMetrics m = face->line_metrics(10.0f);
    EXPECT_FLOAT_EQ(m.ascent, 10.7f);
    EXPECT_FLOAT_EQ(m.descent, -3.75f);
    EXPECT_FLOAT_EQ(m.line_gap, 0.0f);
    EXPECT_FLOAT_EQ(m.new_line_size, 14.45f);
}

TEST(Face, MapsCharactersAndFallsBackToTheMissingGlyph) {
    auto face = jost();
    const uint32_t a = face->glyph_index(U'A');
    EXPECT_NE(a, 0u);
    EXPECT_NE(face->glyph_index(U'a'), a);
    EXPECT_NE(face->glyph_index(U'\u00e9'), 0u);  // é
    // Code points the character map lacks give glyph 0, up to the highest one, U+10FFFF.
    EXPECT_EQ(face->glyph_index(U'\u4e2d'), 0u);  // a CJK ideograph the font lacks
    EXPECT_EQ(face->glyph_index(U'\U0010FFFF'), 0u);
    EXPECT_EQ(face->advance_units(a), 690);
}

TEST(Face, ReadsPairKerning) {
    auto face = jost();
    const uint32_t a = face->glyph_index(U'A'), v = face->glyph_index(U'V');
    const uint32_t h = face->glyph_index(U'H');
    EXPECT_EQ(face->kerning(a, v), -100);
    EXPECT_EQ(face->kerning(v, a), -100);
    // An unkerned pair and glyph 0 against itself both give 0, not an error.
    EXPECT_EQ(face->kerning(h, h), 0);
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
    // The advance is checked against the unrounded scaled value, so snapping advances to whole
    // pixels would fail this check.
    EXPECT_EQ(g.bottom, 0);  // H sits on the baseline
    EXPECT_NEAR(g.advance, face->advance_units(h) * 20.25f / 1000.0f, 1e-4);

    // Sizes of 0 or less return before any FreeType call, leaving the bitmap empty and the advance
    // 0; a space has no bitmap because rasterize gives up on a zero-width render.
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
    // The garbage case's reason is FreeType's own text from error_message; empty bytes are refused
    // before FreeType sees them.
    for (const Case& c : {Case{garbage, "embedded font 7 won't parse: unknown file format"},
                          Case{{}, "embedded font 7 won't parse: no font data"}}) {
        auto face = Face::create(c.bytes, 7);
        ASSERT_FALSE(face.has_value());
        EXPECT_EQ(face.error(), c.message);
    }
    // A cut-off file fails to parse, or parses without being usable; never crashes.
    auto face = Face::create(truncated, 2);
    // A 300-byte prefix may or may not get through create, so both outcomes are accepted; rfind at
    // 0 checks that the message starts with the prefix.
    if (face) {
        Glyph g = (*face)->rasterize((*face)->glyph_index(U'A'), 12.0f);
        EXPECT_TRUE(g.coverage.empty());
    } else {
        EXPECT_EQ(face.error().rfind("embedded font 2 won't parse: ", 0), 0u) << face.error();
    }
}

}  // namespace
}  // namespace quillet::text
