/*
 * Lays out and draws an FM algorithm's diagram from the engine's algorithm record. algo_positions
 * gives carriers depth 0 and each modulator one more than the deepest operator it feeds, then
 * spaces each depth's boxes along a row, with deeper rows higher. draw_algorithm draws the
 * modulation lines, the output bus and the feedback loop at those centres, then the boxes over
 * them.
 */
#include "ostrel/src/algo_diagram.h"

#include <algorithm>
#include <string>

#include "ostrel/engine/voice/algorithms.h"
#include "quillet-core/lcd_font.h"

namespace ostrel {

using engine::algorithm_record;

std::array<DotPoint, 6> algo_positions(int algorithm, int x, int y, int width, int height) {
    const engine::Algorithm& a = algorithm_record(algorithm);
    std::array<int, 6> level{-1, -1, -1, -1, -1, -1};  // -1: no level yet
    for (int op = 0; op < 6; ++op)
        if ((a.carrier_mask >> op) & 1) level[op] = 0;
    // Five passes settle any chain through all six operators, since each pass extends the levels
    // by at least one link. An operator that no carrier reaches stays at -1 and lands on the
    // bottom row.
    for (int pass = 0; pass < 5; ++pass) {
        for (int p = 0; p < a.pair_count && p < 5; ++p) {
            const int mod = a.pairs[p][0] - 1, target = a.pairs[p][1] - 1;
            // Operator numbers in pairs are 1-based. A pair naming an operator outside 1..6, or
            // feeding a target with no level yet, is skipped for this pass.
            if (mod < 0 || mod > 5 || target < 0 || target > 5 || level[target] < 0) continue;
            level[mod] = std::max(level[mod], level[target] + 1);
        }
    }
    int top = 0;
    for (int& l : level) {
        if (l < 0) l = 0;
        top = std::max(top, l);
    }
    // With height 80 and top 3, r is 20 and the rows centre at y+70, y+50, y+30 and y+10, level 0
    // lowest.
    const int r = height / (top + 1);
    std::array<DotPoint, 6> pos{};
    for (int lv = 0; lv <= top; ++lv) {
        const int row_y = y + height - r / 2 - lv * r;
        int count = 0;
        for (int op = 0; op < 6; ++op) count += level[op] == lv;
        int j = 0;
        for (int op = 0; op < 6; ++op) {
            if (level[op] != lv) continue;
            ++j;
            // Six boxes take the centres of six equal columns, so a width of 88 gives x+7 up to
            // x+80. Fewer boxes split the width into count+1 gaps, so two boxes land at x+29 and
            // x+58.
            const int px =
                count == 6 ? x + width * (2 * j - 1) / 12 : x + j * (width / (count + 1));
            pos[op] = {px, row_y};
        }
    }
    return pos;
}

void draw_algorithm(quillet::LcdBitmap& b, const DiagramStyle& s, int algorithm,
                    std::optional<int> highlight, bool numbered) {
    const engine::Algorithm& a = algorithm_record(algorithm);
    const auto pos = algo_positions(algorithm, s.x, s.y, s.width, s.height);
    const int bw = s.box_w, bh = s.box_h;
    for (int p = 0; p < a.pair_count && p < 5; ++p) {
        const int mod = a.pairs[p][0] - 1, target = a.pairs[p][1] - 1;
        if (mod < 0 || mod > 5 || target < 0 || target > 5) continue;
        b.line(pos[mod].x, pos[mod].y + bh / 2, pos[target].x, pos[target].y - bh / 2 - 1, true);
    }
    // Output bus under the carriers.
    int lowest = s.y;
    int first = -1, last = -1;
    for (int op = 0; op < 6; ++op) {
        if (!((a.carrier_mask >> op) & 1)) continue;
        lowest = std::max(lowest, pos[op].y);
        if (first < 0) first = op;
        last = op;
    }
    // All carriers sit on the bottom row, so the first and last in operator order are also the
    // leftmost and rightmost, and the bus joins them on the region's last row.
    const int bus = s.y + s.height - 1;
    if (first >= 0) {
        for (int op = 0; op < 6; ++op)
            if ((a.carrier_mask >> op) & 1)
                b.line(pos[op].x, lowest + bh / 2, pos[op].x, bus, true);
        b.line(pos[first].x, bus, pos[last].x, bus, true);
    }
    // Feedback loop.
    const int e = a.fb_from - 1, h = a.fb_to - 1;
    if (e >= 0 && e < 6 && h >= 0 && h < 6) {
        const DotPoint pe = pos[e], ph = pos[h];
        if (e == h) {
            // A self-loop rises 3 dots from the box top, runs right to 3 dots past the box and
            // comes back to the box's right side at centre height.
            const int top = pe.y - bh / 2, t = pe.x + bw / 2 + 3;
            b.line(pe.x, top, pe.x, top - 3, true);
            b.line(pe.x, top - 3, t, top - 3, true);
            b.line(t, top - 3, t, pe.y, true);
            b.line(t, pe.y, pe.x + bw / 2, pe.y, true);
        } else {
            // A loop between two operators runs down a column 3 dots right of whichever box lies
            // further right.
            const int t = std::max(pe.x, ph.x) + bw / 2 + 3;
            b.line(pe.x + bw / 2, pe.y, t, pe.y, true);
            b.line(t, pe.y, t, ph.y, true);
            b.line(t, ph.y, ph.x + bw / 2, ph.y, true);
        }
    }
    // Boxes over everything.
    for (int op = 0; op < 6; ++op) {
        const int left = pos[op].x - bw / 2, top = pos[op].y - bh / 2;
        // Clearing the box hides the lines drawn through it, which is why the boxes are drawn
        // last.
        b.fill_rect(left, top, bw, bh, false);
        const bool lit = highlight && *highlight == op + 1;
        const bool carrier = (a.carrier_mask >> op) & 1;
        const std::string digit(1, static_cast<char>('1' + op));
        if (numbered) {
            if (lit) {
                b.fill_rect(left, top, bw, bh, true);
                b.text(quillet::FONT, left + 3, top + 2, digit, false);
            } else {
                b.stroke_rect(left, top, bw, bh, true);
                b.text(quillet::FONT, left + 3, top + 2, digit, true);
            }
        } else if (lit || carrier) {
            b.fill_rect(left, top, bw, bh, true);
        } else {
            b.stroke_rect(left, top, bw, bh, true);
        }
    }
}

}  // namespace ostrel
