#pragma once
// The diagram of an FM algorithm on an LCD bitmap: operator boxes stacked by modulation depth
// (carriers on the bottom row), the modulation lines, the output bus under the carriers and
// the feedback loop. Used by the algorithm display and the picker's thumbnails. The routing
// comes from the engine's algorithm table. Pure functions; all arithmetic in whole dots.

#include <array>
#include <cstdint>
#include <optional>

#include "quillet-core/lcd_bitmap.h"

namespace ostrel {

struct DotPoint {
    int x = 0;
    int y = 0;
    bool operator==(const DotPoint&) const = default;
};

// Box size and the region the diagram fills, dots.
struct DiagramStyle {
    int box_w = 11;
    int box_h = 11;
    int x = 0, y = 0, width = 0, height = 0;
};

// The centres of the boxes of operators 1..6 of an algorithm (clamped to 1..32) in a region.
std::array<DotPoint, 6> algo_positions(int algorithm, int x, int y, int width, int height);

// Draws the algorithm (clamped to 1..32). Numbered: each box carries its operator's digit and
// the highlighted operator (1..6) is filled with its digit cut out. Not numbered: carriers and
// the highlighted operator are filled, the others outlined.
void draw_algorithm(quillet::LcdBitmap& bitmap, const DiagramStyle& style, int algorithm,
                    std::optional<int> highlight, bool numbered);

}  // namespace ostrel
