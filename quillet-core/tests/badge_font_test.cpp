#include "quillet-core/badge_font.h"

#include <gtest/gtest.h>

#include <string>

namespace quillet {
namespace {

TEST(BadgeFont, TableHoldsTheGlyphsInCodeOrder) {
    EXPECT_EQ(badge_font::glyphs.size(), 41u);
    for (size_t i = 1; i < badge_font::glyphs.size(); ++i)
        EXPECT_LT(badge_font::glyphs[i - 1].ch, badge_font::glyphs[i].ch);
    for (const auto& g : badge_font::glyphs)
        for (uint8_t row : g.rows) EXPECT_LE(row, 7) << g.ch;
    EXPECT_EQ(badge_font::find('0')->rows, (std::array<uint8_t, 5>{7, 5, 5, 5, 7}));
    EXPECT_EQ(badge_font::find('/')->rows, (std::array<uint8_t, 5>{1, 1, 2, 4, 4}));
    EXPECT_EQ(badge_font::find('q')->rows, (std::array<uint8_t, 5>{2, 5, 5, 6, 3}));
    EXPECT_EQ(badge_font::find('V'), badge_font::find('v'));
    EXPECT_EQ(badge_font::find(' '), nullptr);
    EXPECT_EQ(badge_font::find(U'é'), nullptr);
    EXPECT_EQ(badge_font::length("v0.1.7 a1b2c3d 01:23"), 20u);
    EXPECT_EQ(badge_font::length("\xC3\xA9t\xC3\xA9"), 3u);
}

// Draws at one pixel per font pixel on whole pixels and reads the cells back as bits.
std::string cells(std::string_view text, int n) {
    Pixmap p(4 * n, 5);
    {
        Canvas c(p);
        badge_font::draw(c, text, Color::rgb8(255, 255, 255), Transform{}, 0, 0, 1);
    }
    std::string out;
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 4 * n; ++x)
            out += p.pixel(x, y).a == 255 ? '#' : (p.pixel(x, y).a ? '?' : '.');
        out += '\n';
    }
    return out;
}

TEST(BadgeFont, DrawsSetBitsAsSquaresAndAdvancesFourPixels) {
    // Upper-case V draws as v; the space and the non-ASCII character keep their cells empty.
    const std::string want =
        "#.#.............\n"
        "#.#..........#..\n"
        "#.#.............\n"
        "#.#..........#..\n"
        ".#..............\n";
    EXPECT_EQ(cells("V \xC3\xA9:", 4), want);
}

TEST(BadgeFont, ScalesAndPlacesThroughTheTransform) {
    Pixmap p(40, 20);
    {
        Canvas c(p);
        // 2 units per font pixel at 2 pixels per unit, origin (1, 1) units: a 4-pixel square.
        badge_font::draw(c, ".", Color::rgb8(230, 230, 230), Transform::scale_translate(2, 0, 0), 1,
                         1, 2);
    }
    // The dot is row 4, column 1: units (1 + 2, 1 + 8), pixels (6, 18) to (10, 22).
    EXPECT_EQ(p.pixel(6, 18), (Rgba8{230, 230, 230, 255}));
    EXPECT_EQ(p.pixel(9, 19), (Rgba8{230, 230, 230, 255}));
    EXPECT_EQ(p.pixel(5, 18).a, 0);
    EXPECT_EQ(p.pixel(10, 18).a, 0);
    EXPECT_EQ(p.pixel(6, 17).a, 0);
}

}  // namespace
}  // namespace quillet
