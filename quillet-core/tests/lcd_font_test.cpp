/*
 * Tests the built-in FONT table and its two queries. find looks up a glyph by code point, and
 * text_width measures a UTF-8 string as its number of characters times the 6-pixel advance. Each
 * glyph row keeps its dots in the low five bits, one bit for each column of the 5 by 7 cell.
 */
#include "quillet-core/lcd_font.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace quillet {
namespace {

TEST(LcdFontTable, HoldsPrintableAsciiAndTheDegreeSignInOrder) {
    EXPECT_EQ(FONT.glyphs.size(), 96u);
    EXPECT_EQ(FONT.cell_width, 5);
    EXPECT_EQ(FONT.cell_height, 7);
    EXPECT_EQ(FONT.advance, 6);
    for (size_t i = 0; i < FONT.glyphs.size(); ++i) {
        const LcdGlyph& g = FONT.glyphs[i];
        // The 95 codes from space through tilde come first, then 0xB0 as the last entry.
        EXPECT_EQ(g.code_point, i < 95 ? 0x20 + i : 0xB0u);
        ASSERT_EQ(g.rows.size(), 7u);
        for (uint8_t row : g.rows) EXPECT_LT(row, 0x20) << "glyph " << g.code_point;
    }
}

TEST(LcdFontTable, KnownGlyphs) {
    struct Case {
        uint32_t code;
        std::array<uint8_t, 7> rows;
    };
    const Case cases[] = {
        {' ', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {'0', {0x0E, 0x13, 0x15, 0x15, 0x19, 0x11, 0x0E}},
        {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
        {'g', {0x00, 0x00, 0x0F, 0x11, 0x0F, 0x01, 0x0E}},
        {'~', {0x00, 0x00, 0x08, 0x15, 0x02, 0x00, 0x00}},
        {0xB0, {0x0C, 0x12, 0x12, 0x0C, 0x00, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        const LcdGlyph* g = FONT.find(c.code);
        ASSERT_NE(g, nullptr) << c.code;
        EXPECT_TRUE(std::equal(g->rows.begin(), g->rows.end(), c.rows.begin())) << c.code;
    }
    // The codes just before and just after the ASCII run, and one code outside it, have no glyph,
    // so find returns null.
    EXPECT_EQ(FONT.find(0x1F), nullptr);
    EXPECT_EQ(FONT.find(0x7F), nullptr);
    EXPECT_EQ(FONT.find(0xE9), nullptr);
}

TEST(LcdFontTable, TextWidthCountsCharactersNotBytes) {
    struct Case {
        std::string text;
        int32_t width;
    };
    // Width counts characters, not bytes: the five-byte "20°C" is four characters and 24 pixels, a
    // three-byte sequence is one character, and a lone 0xFF byte also counts as one character.
    const Case cases[] = {
        {"", 0},
        {"ABC", 18},
        {"20\xC2\xB0"
         "C",
         24},
        {"\xE2\x82\xAC", 6},
        {"a\xFF"
         "b",
         18},
    };
    for (const Case& c : cases) EXPECT_EQ(FONT.text_width(c.text), c.width) << c.text;
}

}  // namespace
}  // namespace quillet
