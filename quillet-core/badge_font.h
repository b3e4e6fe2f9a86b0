#pragma once
// The 3 by 5 pixel font of the build badge. Each glyph is five rows of three bits, top row
// first, bit 2 the left column; upper-case letters draw as their lower-case glyphs and
// characters without a glyph leave their cell empty. A character takes 4 font pixels of
// advance (3 of glyph, 1 of gap). Main thread only.

#include <array>
#include <cstdint>
#include <string_view>

#include "quillet-core/geom.h"
#include "quillet-core/pixmap.h"

namespace quillet::badge_font {

struct Glyph {
    char ch;
    std::array<uint8_t, 5> rows;
};

// Sorted by character code.
inline constexpr std::array<Glyph, 41> glyphs{{
    {'+', {0, 2, 7, 2, 0}}, {'-', {0, 0, 7, 0, 0}}, {'.', {0, 0, 0, 0, 2}}, {'/', {1, 1, 2, 4, 4}},
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 3, 1, 7}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 2, 2, 2}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}}, {':', {0, 2, 0, 2, 0}}, {'a', {2, 5, 7, 5, 5}},
    {'b', {6, 5, 6, 5, 6}}, {'c', {3, 4, 4, 4, 3}}, {'d', {6, 5, 5, 5, 6}}, {'e', {7, 4, 6, 4, 7}},
    {'f', {7, 4, 6, 4, 4}}, {'g', {3, 4, 5, 5, 3}}, {'h', {5, 5, 7, 5, 5}}, {'i', {7, 2, 2, 2, 7}},
    {'j', {1, 1, 1, 5, 2}}, {'k', {5, 5, 6, 5, 5}}, {'l', {4, 4, 4, 4, 7}}, {'m', {5, 7, 7, 5, 5}},
    {'n', {6, 5, 5, 5, 5}}, {'o', {2, 5, 5, 5, 2}}, {'p', {6, 5, 6, 4, 4}}, {'q', {2, 5, 5, 6, 3}},
    {'r', {6, 5, 6, 5, 5}}, {'s', {3, 4, 2, 1, 6}}, {'t', {7, 2, 2, 2, 2}}, {'u', {5, 5, 5, 5, 7}},
    {'v', {5, 5, 5, 5, 2}}, {'w', {5, 5, 7, 7, 5}}, {'x', {5, 5, 2, 5, 5}}, {'y', {5, 5, 2, 2, 2}},
    {'z', {7, 1, 2, 4, 7}},
}};

// The glyph drawn for a character (upper case as lower case); null when there is none.
const Glyph* find(char32_t ch);

// The number of characters (Unicode scalar values) in UTF-8 text: each takes one cell.
size_t length(std::string_view text);

// Draws `text` with its first cell's top-left corner at (x, y) layout units, `s` layout units
// per font pixel, through `t` onto `target`: each set bit is an anti-aliased s by s square.
void draw(Canvas& target, std::string_view text, const Color& colour, const Transform& t, float x,
          float y, float s);

}  // namespace quillet::badge_font
