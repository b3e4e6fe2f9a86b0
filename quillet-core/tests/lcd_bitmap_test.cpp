/*
 * Tests LcdBitmap, a width by height grid of on/off dots, through its drawing calls: set and get,
 * clear, fill_rect and stroke_rect, line, and text with the shared FONT. Results are compared as
 * text pictures built by picture(). The cases check that every call clips to the grid, even with
 * coordinates at the int32 limits. They also check that lines match a plain Bresenham walk dot for
 * dot, and that text returns the x position after its last glyph.
 */
#include "quillet-core/lcd_bitmap.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <random>
#include <string>

namespace quillet {
namespace {

// The bitmap as text, one line per row: '#' on, '.' off.
std::string picture(const LcdBitmap& b) {
    std::string s;
    for (int32_t y = 0; y < b.height(); ++y) {
        for (int32_t x = 0; x < b.width(); ++x) s += b.get(x, y) ? '#' : '.';
        s += '\n';
    }
    return s;
}

// The textbook incremental Bresenham walk, every dot through set().
void reference_line(LcdBitmap& b, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    // dy is kept negative so that one err = dx + dy serves both axes: a step moves x when 2·err >=
    // dy and moves y when 2·err <= dx, and moves both on a diagonal. The walk stops only on
    // reaching (x1, y1), so every dot of the segment goes through set(), which drops dots outside
    // the bitmap.
    const int32_t dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int32_t dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int32_t err = dx + dy;
    for (;;) {
        b.set(x0, y0, true);
        if (x0 == x1 && y0 == y1) break;
        const int32_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

TEST(LcdBitmap, StartsOffAndIgnoresEverythingOutside) {
    LcdBitmap b(4, 3);
    EXPECT_EQ(b.dots().size(), 12u);
    EXPECT_EQ(picture(b), "....\n....\n....\n");
    // Points one past each edge and at the int32 extremes: set must ignore them and get must
    // report them off.
    const int32_t outside[][2] = {
        {-1, 0}, {0, -1}, {4, 0}, {0, 3}, {INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}};
    for (const auto& p : outside) {
        b.set(p[0], p[1], true);
        EXPECT_FALSE(b.get(p[0], p[1]));
    }
    EXPECT_EQ(picture(b), "....\n....\n....\n");
    b.set(3, 2, true);
    EXPECT_TRUE(b.get(3, 2));
    b.set(3, 2, false);
    EXPECT_FALSE(b.get(3, 2));
    b.fill_rect(0, 0, 4, 3, true);
    b.clear();
    EXPECT_EQ(picture(b), "....\n....\n....\n");

    // A 0 by 0 bitmap takes every call without writing anything, yet text still returns 0 + 6, one
    // glyph's advance.
    LcdBitmap empty(0, 0);
    empty.set(0, 0, true);
    empty.line(-5, -5, 5, 5, true);
    EXPECT_EQ(empty.text(FONT, 0, 0, "A", true), 6);
    EXPECT_FALSE(empty.get(0, 0));
}

TEST(LcdBitmap, LinesMatchTheIncrementalWalkEverywhere) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int32_t> coord(-12, 30);
    for (int i = 0; i < 3000; ++i) {
        // Coordinates run from -12 to 30 around a 16 by 11 bitmap, so most lines start or end
        // outside it. The clipped line must still light exactly the dots the full walk lights.
        const int32_t x0 = coord(rng), y0 = coord(rng), x1 = coord(rng), y1 = coord(rng);
        LcdBitmap got(16, 11), want(16, 11);
        got.line(x0, y0, x1, y1, true);
        reference_line(want, x0, y0, x1, y1);
        ASSERT_EQ(picture(got), picture(want)) << x0 << "," << y0 << " -> " << x1 << "," << y1;
    }
}

TEST(LcdBitmap, LinesIncludeBothEndsAndEraseWithOff) {
    LcdBitmap b(5, 3);
    b.line(0, 0, 4, 2, true);
    EXPECT_EQ(picture(b), "#....\n.##..\n...##\n");
    b.line(2, 0, 2, 2, true);
    EXPECT_EQ(picture(b), "#.#..\n.##..\n..###\n");
    // Drawing with false erases the whole of row 2, including dots set by both earlier lines.
    b.line(4, 2, 0, 2, false);
    EXPECT_EQ(picture(b), "#.#..\n.##..\n.....\n");
    b.line(3, 1, 3, 1, true);
    EXPECT_EQ(picture(b), "#.#..\n.###.\n.....\n");
}

TEST(LcdBitmap, LinesWithFarAwayEndsAreClippedQuickly) {
    LcdBitmap b(6, 6);
    // Walking this line one dot at a time would take over four billion steps, and x1 - x0 here
    // does not fit in int32.
    b.line(INT32_MIN, 2, INT32_MAX, 2, true);
    EXPECT_EQ(picture(b), "......\n......\n######\n......\n......\n......\n");
    b.clear();
    b.line(-1000000000, -1000000000, 1000000000, 1000000000, true);
    EXPECT_EQ(picture(b), "#.....\n.#....\n..#...\n...#..\n....#.\n.....#\n");
    b.clear();
    // Along this line x + y stays INT32_MAX + INT32_MIN = -1, so it passes no dot with both
    // coordinates at least 0. The next line keeps x far below 0.
    b.line(INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX, true);  // misses the bitmap's corner
    b.line(INT32_MIN, INT32_MIN, INT32_MIN + 5, INT32_MAX, true);
    EXPECT_EQ(picture(b), "......\n......\n......\n......\n......\n......\n");
}

TEST(LcdBitmap, RectanglesClipAtTheEdges) {
    struct Case {
        int32_t x, y, w, h;
        const char* fill;
        const char* stroke;
    };
    // Each case gives x, y, w, h, then the filled and the stroked picture on a 5 by 4 bitmap.
    // Stroke keeps the outline in place and drops the parts off the bitmap. For example, {-2, -1,
    // 4, 3} has edges at x -2 and 1 and at y -1 and 1, which leaves only column 1 and row 1. Zero
    // or negative sizes draw nothing, and nothing is drawn when x + w exceeds int32.
    const Case cases[] = {
        {1, 0, 3, 3, ".###.\n.###.\n.###.\n.....\n", ".###.\n.#.#.\n.###.\n.....\n"},
        {-2, -1, 4, 3, "##...\n##...\n.....\n.....\n", ".#...\n##...\n.....\n.....\n"},
        {3, 2, 9, 9, ".....\n.....\n...##\n...##\n", ".....\n.....\n...##\n...#.\n"},
        {2, 1, 1, 2, ".....\n..#..\n..#..\n.....\n", ".....\n..#..\n..#..\n.....\n"},
        {0, 3, 5, 1, ".....\n.....\n.....\n#####\n", ".....\n.....\n.....\n#####\n"},
        {1, 1, 0, 2, ".....\n.....\n.....\n.....\n", ".....\n.....\n.....\n.....\n"},
        {1, 1, 2, -3, ".....\n.....\n.....\n.....\n", ".....\n.....\n.....\n.....\n"},
        {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, ".....\n.....\n.....\n.....\n",
         ".....\n.....\n.....\n.....\n"},
        {-1, -1, INT32_MAX, INT32_MAX, "#####\n#####\n#####\n#####\n",
         ".....\n.....\n.....\n.....\n"},
        {INT32_MAX, 0, INT32_MAX, 2, ".....\n.....\n.....\n.....\n",
         ".....\n.....\n.....\n.....\n"},
        {-1, -1, 7, 6, "#####\n#####\n#####\n#####\n", ".....\n.....\n.....\n.....\n"},
        {-1, -1, 6, 5, "#####\n#####\n#####\n#####\n", "....#\n....#\n....#\n#####\n"},
    };
    for (const Case& c : cases) {
        LcdBitmap f(5, 4), s(5, 4);
        f.fill_rect(c.x, c.y, c.w, c.h, true);
        s.stroke_rect(c.x, c.y, c.w, c.h, true);
        EXPECT_EQ(picture(f), c.fill) << c.x << "," << c.y << " " << c.w << "x" << c.h;
        EXPECT_EQ(picture(s), c.stroke) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    }
    // Off strokes and fills erase: first the border goes, then dot (2, 1) inside it.
    LcdBitmap b(5, 4);
    b.fill_rect(0, 0, 5, 4, true);
    b.stroke_rect(0, 0, 5, 4, false);
    b.fill_rect(2, 1, 1, 1, false);
    EXPECT_EQ(picture(b), ".....\n.#.#.\n.###.\n.....\n");
}

TEST(LcdBitmap, TextPlacesGlyphsAndAdvances) {
    LcdBitmap b(14, 9);
    // text returns the pen x after the last glyph: 1 + 2 × 6 = 13, where six is FONT's advance.
    EXPECT_EQ(b.text(FONT, 1, 1, "T1", true), 13);
    EXPECT_EQ(picture(b),
              "..............\n"
              ".#####...#....\n"
              "...#....##....\n"
              "...#.....#....\n"
              "...#.....#....\n"
              "...#.....#....\n"
              "...#.....#....\n"
              "...#....###...\n"
              "..............\n");
    // Clear glyph bits leave the dots alone; writing with off erases only set bits.
    b.fill_rect(0, 0, 14, 9, true);
    // The pen starts at -2, so any glyph dots left of column 0 are dropped, and the return value
    // is still -2 + 6 = 4.
    EXPECT_EQ(b.text(FONT, -2, 2, "-", false), 4);
    EXPECT_EQ(picture(b),
              "##############\n"
              "##############\n"
              "##############\n"
              "##############\n"
              "##############\n"
              "...###########\n"
              "##############\n"
              "##############\n"
              "##############\n");
}

TEST(LcdBitmap, MissingCharactersDrawAnOutlinedBox) {
    // An e acute (two bytes, one character) is not in the font; the degree sign is.
    LcdBitmap c(12, 8);
    // The two-byte character that FONT lacks draws a 5 by 7 outline box at x 0, and the degree
    // sign follows at x 6, so the pen ends at 12.
    EXPECT_EQ(c.text(FONT, 0, 0, "\xC3\xA9\xC2\xB0", true), 12);
    EXPECT_EQ(picture(c),
              "#####..##...\n"
              "#...#.#..#..\n"
              "#...#.#..#..\n"
              "#...#..##...\n"
              "#...#.......\n"
              "#...#.......\n"
              "#####.......\n"
              "............\n");
    // Far off the bitmap, text still advances and writes nothing.
    LcdBitmap d(4, 4);
    // (INT32_MAX - 6) + 12 would overflow int32, so the pen stops at INT32_MAX instead. A y of
    // INT32_MIN still advances normally and writes no dots.
    EXPECT_EQ(d.text(FONT, INT32_MAX - 6, 0, "AB", true), INT32_MAX);
    EXPECT_EQ(d.text(FONT, 0, INT32_MIN, "AB", true), 12);
    EXPECT_EQ(picture(d), "....\n....\n....\n....\n");
}

}  // namespace
}  // namespace quillet
