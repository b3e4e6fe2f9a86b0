#include "quillet-core/lcd_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "quillet-core/lcd_geometry.h"

namespace quillet {

namespace {

struct Rgb {
    int32_t r = 0, g = 0, b = 0;
};

// A style colour as 8-bit channels: clamp(c 255 + 0.5, 0, 255), truncated; NaN gives 0.
int32_t to8(float c) {
    const float v = c * 255.0f + 0.5f;
    if (!(v > 0.0f)) return 0;
    return v >= 255.0f ? 255 : static_cast<int32_t>(v);
}
Rgb to8(const Color& c) {
    return {to8(c.r), to8(c.g), to8(c.b)};
}

// (w a + (256 - w) b) / 256 per channel, w in 0..256.
Rgb mix(const Rgb& a, const Rgb& b, int32_t w) {
    return {(w * a.r + (256 - w) * b.r) / 256, (w * a.g + (256 - w) * b.g) / 256,
            (w * a.b + (256 - w) * b.b) / 256};
}

// The sheen pulls toward white by k/256; the LCD is opaque.
uint32_t sheen_word(const Rgb& c, int32_t k) {
    const uint32_t r = (k * 255 + (256 - k) * c.r) / 256;
    const uint32_t g = (k * 255 + (256 - k) * c.g) / 256;
    const uint32_t b = (k * 255 + (256 - k) * c.b) / 256;
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// Dot colours: index n (0..4) is an unlit dot with n lit neighbours, kOn a lit dot, and
// kMargin the background where no dot is (the centring margin; also a 0 by 0 bitmap's cell).
constexpr int32_t kOn = 5;
constexpr int32_t kMargin = 6;
constexpr int32_t kPalette = 7;
// A row's pixel words: per palette entry, the narrow cell's pixels then the wide cell's.
constexpr int32_t kSlot = 2 * kLcdMaxCellPixels;

}  // namespace

void render_lcd(const LcdBitmap& bitmap, Pixmap& target, const Rect& rect, const Transform& t,
                const LcdStyle& style) {
    const double s = t.xx;
    const LcdGeometry g =
        LcdGeometry::make(rect, s, t.x0, t.y0, bitmap.width(), bitmap.height(), style);
    const int32_t ax0 = std::max(g.x0, 0), ax1 = std::min(g.x1, target.width());
    const int32_t ay0 = std::max(g.y0, 0), ay1 = std::min(g.y1, target.height());
    if (ax0 >= ax1 || ay0 >= ay1) return;
    const int32_t span = ax1 - ax0;

    const int32_t narrow = static_cast<int32_t>(std::floor(g.pitch));
    const std::span<const uint16_t> cov[2] = {g.coverage(narrow), g.coverage(narrow + 1)};

    // Colours.
    const Rgb bg = to8(style.background), off = to8(style.off), on = to8(style.on);
    const float glow = style.glow >= 0.0f ? std::min(style.glow, 1.0f) : 0.0f;
    const int32_t glow256 = static_cast<int32_t>(256.0f * glow);
    std::array<Rgb, kOn + 1> dot{};
    for (int32_t n = 0; n < kOn; ++n) dot[n] = mix(on, off, std::min(256, glow256 * n));
    dot[kOn] = on;

    // Per pixel column of the drawn area: the bitmap column under it plus one (0 in the
    // margin) and its place in a row's words (wide cells after narrow ones). Once per draw.
    const int32_t bw = bitmap.width(), bh = bitmap.height();
    std::vector<uint32_t> cell_of(span, 0);
    std::vector<uint32_t> place_of(span, 0);
    int32_t first_col = 0, end_col = 0;  // the bitmap columns the drawn area shows
    const int64_t mx0 = std::max<int64_t>(ax0, g.origin_x);
    const int64_t mx1 = std::min<int64_t>(ax1, g.origin_x + g.matrix_w);
    if (mx0 < mx1) {
        first_col = end_col = static_cast<int32_t>(g.cell_at(mx0 - g.origin_x));
        for (; end_col < std::min(g.cols, bw); ++end_col) {
            const int64_t start = g.origin_x + g.cell_start(end_col);
            const int64_t end = g.origin_x + g.cell_start(end_col + 1);
            if (start >= mx1) break;
            const uint32_t base = end - start > narrow ? kLcdMaxCellPixels : 0;
            for (int64_t x = std::max(start, mx0); x < std::min(end, mx1); ++x) {
                cell_of[x - ax0] = static_cast<uint32_t>(end_col) + 1;
                place_of[x - ax0] = base + static_cast<uint32_t>(x - start);
            }
        }
    }

    // Sheen: strongest at the top edge, gone at half the height.
    const double half = std::max(s * rect.h / 2.0, 1.0);
    const double sheen = style.sheen;

    // Per bitmap column plus one, where its dot colour's words start in `words` for the
    // current cell row; entry 0 is the margin's.
    std::vector<uint32_t> slot_of(size_t{bitmap.width()} + 1, kMargin * kSlot);
    std::array<uint32_t, kPalette * kSlot> words{};
    bool palette_used[kOn + 1] = {};
    const uint8_t* dots = bitmap.dots().data();

    int64_t cell_row = -1;      // the cell row whose colours are in slot_of
    int64_t prev_key_row = -2;  // what the last written row showed: cell row, coverage, sheen
    int32_t prev_cy = -1, prev_k = -1;
    const uint32_t* prev_words = nullptr;
    for (int32_t y = ay0; y < ay1; ++y) {
        const double fade = (1.0 - (static_cast<double>(y) - g.y0) / half) * sheen;
        const int32_t k = fade > 0.0 ? static_cast<int32_t>(256.0 * std::min(fade, 1.0)) : 0;

        // The cell row under this pixel row and its coverage.
        int64_t r = -1;
        int32_t cy = 0;
        const int64_t d = y - g.origin_y;
        if (d >= 0 && d < g.matrix_h) {
            r = g.cell_at(d);
            const int64_t start = g.cell_start(r);
            const int32_t n = static_cast<int32_t>(g.cell_start(r + 1) - start);
            cy = r < bh ? cov[n > narrow ? 1 : 0][d - start] : 0;
        }
        if (cy == 0) r = -1;

        uint32_t* out = target.row(y) + ax0;
        // Rows showing the same cell row at the same coverage and sheen are identical.
        if (r == prev_key_row && cy == prev_cy && k == prev_k) {
            std::memcpy(out, prev_words, sizeof(uint32_t) * span);
            prev_words = out;
            continue;
        }
        prev_key_row = r;
        prev_cy = cy;
        prev_k = k;
        prev_words = out;

        const uint32_t bg_word = sheen_word(bg, k);
        if (r < 0) {
            std::fill(out, out + span, bg_word);
            continue;
        }

        // Dot colours of this cell row, once per cell row.
        if (r != cell_row) {
            cell_row = r;
            std::fill(std::begin(palette_used), std::end(palette_used), false);
            const size_t row = static_cast<size_t>(r) * bw;
            const uint8_t* above = r > 0 ? dots + row - bw : nullptr;
            const uint8_t* below = r + 1 < bh ? dots + row + bw : nullptr;
            for (int32_t c = first_col; c < end_col; ++c) {
                int32_t idx = kOn;
                if (!dots[row + c]) {
                    idx = 0;
                    if (glow256 > 0) {
                        idx = (c > 0 && dots[row + c - 1]) + (c + 1 < bw && dots[row + c + 1]) +
                              (above && above[c]) + (below && below[c]);
                    }
                }
                palette_used[idx] = true;
                slot_of[size_t(c) + 1] = static_cast<uint32_t>(idx * kSlot);
            }
        }

        // The pixels of a cell of each colour and width at this row's coverage and sheen.
        words[kMargin * kSlot] = bg_word;
        for (int32_t p = 0; p <= kOn; ++p) {
            if (!palette_used[p]) continue;
            for (int32_t wi = 0; wi < 2; ++wi) {
                const std::span<const uint16_t> cx = cov[wi];
                uint32_t* w = words.data() + p * kSlot + wi * kLcdMaxCellPixels;
                for (size_t j = 0; j < cx.size(); ++j)
                    w[j] = sheen_word(mix(dot[p], bg, (cy * cx[j]) / 256), k);
            }
        }

        for (int32_t i = 0; i < span; ++i) out[i] = words[slot_of[cell_of[i]] + place_of[i]];
    }
    target.mark_dirty();
}

void LcdBitmap::draw(Pixmap& target, const Rect& rect, const Transform& t,
                     const LcdStyle& style) const {
    render_lcd(*this, target, rect, t, style);
}

void LcdBitmap::draw(Canvas& target, const Rect& rect, const Transform& t,
                     const LcdStyle& style) const {
    target.flush();
    render_lcd(*this, target.pixmap(), rect, t, style);
}

}  // namespace quillet
