/*
 * Tests the LCD renderer by drawing small LcdBitmap patterns through draw into a Pixmap and
 * comparing the packed pixel words with colours computed by covered(). The cases cover per-pixel
 * dot coverage at several scales, glow from lit neighbours, and the top sheen. They also check
 * that exactly the transformed rectangle is written, that tiles reproduce a whole frame, that
 * degenerate inputs draw nothing, and that drawing works on a cairo Canvas. The LcdHitTest cases
 * check that dot_at maps drawn pixels back to their dot and that pitch_at reports the pitch in
 * layout units.
 */
#include "quillet-core/lcd_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "quillet-core/lcd_bitmap.h"

namespace quillet {
namespace {

// Its alpha byte is 0x12, not the 0xFF that every drawn pixel has, so a word still equal to it was
// never written.
constexpr uint32_t kSentinel = 0x12345678;

struct Rgb {
    int r, g, b;
};
// These are the colours the default LcdStyle is expected to give the panel background, an unlit
// dot and a lit dot.
constexpr Rgb kBackground{168, 180, 140}, kOff{155, 167, 129}, kOn{32, 40, 30};

// A dot colour over the background at coverage e (0..256), as an opaque word.
uint32_t covered(Rgb dot, int e) {
    // Each channel mixes by integer division, which truncates: kOn red at coverage 160 is (160 ×
    // 32 + 96 × 168) / 256 = 83. The result is packed as alpha, red, green, blue from the top byte
    // down.
    const auto ch = [e](int d, int b) { return uint32_t((e * d + (256 - e) * b) / 256); };
    return 0xFF000000u | ch(dot.r, kBackground.r) << 16 | ch(dot.g, kBackground.g) << 8 |
           ch(dot.b, kBackground.b);
}

LcdStyle flat_style() {
    LcdStyle s;
    // With the sheen off, pixels in the top half of the rectangle match covered() exactly.
    s.sheen = 0.0f;
    return s;
}

// Row 0: on off on; row 1: off on off.
LcdBitmap checker() {
    LcdBitmap b(3, 2);
    b.set(0, 0, true);
    b.set(2, 0, true);
    b.set(1, 1, true);
    return b;
}

TEST(LcdRenderer, CoverageMixesTheDotIntoTheBackground) {
    EXPECT_EQ(covered(kOn, 256), 0xFF20281Eu);
    EXPECT_EQ(covered(kOn, 128), 0xFF646E55u);  // (100, 110, 85)
    EXPECT_EQ(covered(kOn, 0), 0xFFA8B48Cu);
}

TEST(LcdRenderer, LitUnlitAndGapPixelsAtEachScale) {
    struct Probe {
        int32_t x, y;
        Rgb dot;
        int e;
    };
    struct Case {
        double scale;
        std::vector<Probe> probes;
    };
    // The checker in {10, 10, 20, 12}: the pitch is the style's 2 units at every scale.
    const Case cases[] = {
        // Matrix at (13, 11); cells 2, 1, 2 pixels wide and 2, 1 high; coverage [256, 160]
        // in a 2-pixel cell and [160] in a 1-pixel one.
        {0.75,
         {{13, 11, kOn, 256},
          {14, 11, kOn, 160},
          {13, 12, kOn, 160},
          {14, 12, kOn, 100},
          {15, 11, kOff, 160},
          {16, 11, kOn, 256},
          {17, 11, kOn, 160},
          {13, 13, kOff, 160},
          {15, 13, kOn, 100},
          {16, 13, kOff, 160},
          {12, 11, kBackground, 256},
          {18, 11, kBackground, 256},
          {13, 10, kBackground, 256},
          {13, 14, kBackground, 256}}},
        // Matrix at (17, 14); 2-pixel cells, coverage [256, 128].
        {1.0,
         {{17, 14, kOn, 256},
          {18, 14, kOn, 128},
          {17, 15, kOn, 128},
          {18, 15, kOn, 64},
          {19, 14, kOff, 256},
          {20, 14, kOff, 128},
          {21, 14, kOn, 256},
          {19, 16, kOn, 256},
          {17, 16, kOff, 256},
          {16, 14, kBackground, 256},
          {23, 14, kBackground, 256},
          {17, 13, kBackground, 256},
          {17, 18, kBackground, 256}}},
        // Matrix at (25, 21); 3-pixel cells, coverage [256, 256, 0].
        {1.5,
         {{25, 21, kOn, 256},
          {26, 22, kOn, 256},
          {27, 21, kOn, 0},
          {25, 23, kOn, 0},
          {28, 21, kOff, 256},
          {29, 22, kOff, 256},
          {30, 22, kOff, 0},
          {29, 25, kOn, 256},
          {30, 25, kOn, 0},
          {31, 21, kOn, 256},
          {24, 21, kBackground, 256},
          {34, 21, kBackground, 256}}},
        // Matrix at (34, 28); 4-pixel cells, coverage [256, 256, 256, 0].
        {2.0,
         {{34, 28, kOn, 256},
          {36, 30, kOn, 256},
          {37, 28, kOn, 0},
          {34, 31, kOn, 0},
          {38, 28, kOff, 256},
          {40, 30, kOff, 256},
          {42, 28, kOn, 256},
          {45, 28, kOn, 0},
          {39, 33, kOn, 256},
          {46, 28, kBackground, 256},
          {33, 28, kBackground, 256}}},
    };
    // Where both axes are partly covered, the two coverages multiply: 160 × 160 / 256 = 100 at
    // scale 0.75, and 128 × 128 / 256 = 64 at scale 1. At scale 1 the 6 by 4 pixel matrix is
    // centred in the 20 by 12 rectangle at (10 + 7, 10 + 4). kBackground probes lie inside the
    // rectangle but outside the matrix.
    const LcdBitmap b = checker();
    for (const Case& c : cases) {
        Pixmap target(80, 60);
        b.draw(target, {10, 10, 20, 12}, Transform::scale_translate(c.scale, 0, 0), flat_style());
        for (const Probe& p : c.probes) {
            EXPECT_EQ(target.word(p.x, p.y), covered(p.dot, p.e))
                << "scale " << c.scale << " at " << p.x << "," << p.y;
        }
    }
}

TEST(LcdRenderer, GlowPullsUnlitNeighboursTowardTheOnColour) {
    struct Case {
        float glow;
        Rgb middle;  // two lit neighbours
        Rgb last;    // one lit neighbour
    };
    // Each lit neighbour pulls an unlit dot toward kOn by the glow amount, capped at kOn itself.
    // At 0.25 the middle cell, with two lit neighbours, moves halfway: 155 + 0.5 × (32 − 155) =
    // 93.5, which gives red 93. The last cell moves a quarter of the way. A negative glow acts as
    // none.
    const Case cases[] = {
        {0.0f, kOff, kOff},         {0.25f, {93, 103, 79}, {124, 135, 104}},
        {0.5f, kOn, {93, 103, 79}}, {3.0f, kOn, kOn},
        {-1.0f, kOff, kOff},
    };
    LcdBitmap b(4, 1);  // on off on off
    b.set(0, 0, true);
    b.set(2, 0, true);
    for (const Case& c : cases) {
        LcdStyle style = flat_style();
        style.glow = c.glow;
        Pixmap target(20, 10);
        // At scale 2 each cell is 4 pixels and the matrix fills the 16 by 4 rectangle, so x 4 and
        // x 12 are the first pixels of cells 1 and 3.
        b.draw(target, {0, 0, 8, 2}, Transform::scale_translate(2.0, 0, 0), style);
        EXPECT_EQ(target.word(4, 0), covered(c.middle, 256)) << c.glow;
        EXPECT_EQ(target.word(12, 0), covered(c.last, 256)) << c.glow;
        EXPECT_EQ(target.word(0, 0), covered(kOn, 256)) << c.glow;
    }
}

TEST(LcdRenderer, SheenLightensTheTopAndFadesByHalfTheHeight) {
    LcdBitmap b(0, 0);
    Pixmap target(20, 20);
    // LcdStyle{} keeps its default sheen here, unlike flat_style(), so the top rows come out
    // lighter than the background {168, 180, 140}.
    b.draw(target, {0, 0, 20, 20}, Transform::scale_translate(1.0, 0, 0), LcdStyle{});
    // k = 12 at the top edge, 6 a quarter down, 0 from half the height.
    EXPECT_EQ(target.pixel(0, 0), (Rgba8{172, 183, 145, 255}));
    EXPECT_EQ(target.pixel(7, 5), (Rgba8{170, 181, 142, 255}));
    for (int32_t y = 10; y < 20; ++y) EXPECT_EQ(target.word(3, y), covered(kOn, 0)) << y;
    // An empty bitmap draws background only.
    for (int32_t x = 0; x < 20; ++x) EXPECT_EQ(target.word(x, 12), covered(kOn, 0)) << x;
}

TEST(LcdRenderer, WritesExactlyTheRectangleOnTheTarget) {
    LcdBitmap b(8, 4);
    b.text(FONT, 0, -2, "ok", true);
    b.line(0, 3, 7, 0, true);
    const Rect r{3.3f, 4.6f, 17.1f, 9.9f};
    for (double s : {0.75, 1.0, 1.25, 1.5, 2.0, 2.5, 3.0}) {
        for (double t : {0.0, -7.0, 31.5}) {
            Pixmap target(64, 48);
            std::fill(target.words().begin(), target.words().end(), kSentinel);
            b.draw(target, r, Transform::scale_translate(s, t, -t / 2), LcdStyle{});
            // Expected pixel bounds round each transformed edge half up. At s = 1 and t = 0, the
            // left edge 3.3 gives 3 and the right edge 3.3 + 17.1 gives floor(20.9) = 20. With s =
            // 3 and t = 31.5 the right edge lands near 92.7, past the 64-pixel target, so clipping
            // is checked too.
            const auto px = [](double v) { return std::floor(v + 0.5); };
            const double x0 = px(r.x * s + t), x1 = px((double{r.x} + r.w) * s + t);
            const double y0 = px(r.y * s - t / 2), y1 = px((double{r.y} + r.h) * s - t / 2);
            for (int32_t y = 0; y < 48; ++y) {
                for (int32_t x = 0; x < 64; ++x) {
                    const bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
                    const uint32_t w = target.word(x, y);
                    if (inside) {
                        ASSERT_EQ(w >> 24, 0xFFu) << s << " " << t << " at " << x << "," << y;
                    } else {
                        ASSERT_EQ(w, kSentinel) << s << " " << t << " at " << x << "," << y;
                    }
                }
            }
        }
    }
}

TEST(LcdRenderer, TilesDrawTheSamePixelsAsTheWholeFrame) {
    LcdBitmap b(20, 9);
    b.text(FONT, 1, 1, "Hi\xC2\xB0", true);
    b.stroke_rect(0, 0, 20, 9, true);
    LcdStyle style;
    style.glow = 0.3f;
    const Rect r{2.5f, 1.25f, 45.0f, 21.0f};
    for (double s : {0.75, 1.0, 1.5, 2.0}) {
        Pixmap frame(100, 50);
        b.draw(frame, r, Transform::scale_translate(s, 0, 0), style);
        for (int32_t tx : {0, 5, 13, 41, 77}) {
            for (int32_t ty : {0, 3, 17, 33}) {
                // Each 19 by 11 tile is shifted by (-tx, -ty), so tile pixel (x, y) must equal
                // frame pixel (x + tx, y + ty), glow included.
                Pixmap tile(19, 11);
                std::fill(tile.words().begin(), tile.words().end(), kSentinel);
                b.draw(tile, r, Transform::scale_translate(s, -tx, -ty), style);
                for (int32_t y = 0; y < 11; ++y) {
                    for (int32_t x = 0; x < 19; ++x) {
                        if (x + tx >= 100 || y + ty >= 50) continue;
                        const uint32_t want = frame.word(x + tx, y + ty);
                        // A frame word of 0 is taken as never written, so the tile must keep its
                        // sentinel there.
                        ASSERT_EQ(tile.word(x, y), want == 0 ? kSentinel : want)
                            << s << " tile " << tx << "," << ty << " at " << x << "," << y;
                    }
                }
            }
        }
    }
}

TEST(LcdRenderer, DegenerateTransformsAndRectanglesDrawNothing) {
    const LcdBitmap b = checker();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A NaN, zero or negative scale, a NaN offset, or an offset of 1e12 must each leave every word
    // as the sentinel.
    const Transform transforms[] = {
        Transform::scale_translate(nan, 0, 0),   Transform::scale_translate(0, 0, 0),
        Transform::scale_translate(-1, 0, 0),    Transform::scale_translate(1, nan, 0),
        Transform::scale_translate(1, -1e12, 0), Transform::scale_translate(1, 0, 1e12)};
    for (const Transform& t : transforms) {
        Pixmap target(30, 30);
        std::fill(target.words().begin(), target.words().end(), kSentinel);
        b.draw(target, {2, 2, 20, 12}, t, LcdStyle{});
        for (uint32_t w : target.words()) ASSERT_EQ(w, kSentinel) << t.xx << " " << t.x0;
    }
    // These are a zero width, a negative height, a rectangle starting at x 50 past the 30-pixel
    // target, and a 0.2-unit square whose edges 2 and 2.2 both round to pixel 2, which leaves no
    // pixels.
    const Rect rects[] = {{2, 2, 0, 12}, {2, 2, 20, -1}, {50, 2, 20, 12}, {2, 2, 0.2f, 0.2f}};
    for (const Rect& r : rects) {
        Pixmap target(30, 30);
        std::fill(target.words().begin(), target.words().end(), kSentinel);
        b.draw(target, r, Transform{}, LcdStyle{});
        for (uint32_t w : target.words()) ASSERT_EQ(w, kSentinel) << r.x << " " << r.w;
    }
}

TEST(LcdRenderer, DrawsOnACanvasBetweenCairoOperations) {
    Pixmap target(40, 30);
    {
        Canvas canvas(target);
        canvas.set_color(Color::rgb8(255, 0, 0));
        cairo_paint(canvas.cr());
        // The LCD is drawn between two cairo operations on the same canvas. It covers the red
        // paint inside its rectangle, and the later blue fill over x 0..11 covers its left part.
        checker().draw(canvas, {5, 5, 20, 12}, Transform{}, flat_style());
        canvas.set_color(Color::rgb8(0, 0, 255));
        cairo_rectangle(canvas.cr(), 0, 0, 12, 30);
        cairo_fill(canvas.cr());
    }
    // (30, 2) lies outside the LCD rectangle and stays red. (10, 10) is inside the rectangle but
    // under the blue fill. (20, 6) is inside the rectangle but above the matrix, so it shows
    // background.
    EXPECT_EQ(target.word(30, 2), 0xFFFF0000u);
    EXPECT_EQ(target.word(10, 10), 0xFF0000FFu);
    EXPECT_EQ(target.word(12, 9), covered(kOn, 256));  // matrix origin (12, 9)
    EXPECT_EQ(target.word(14, 9), covered(kOff, 256));
    EXPECT_EQ(target.word(20, 6), covered(kOn, 0));
}

TEST(LcdHitTest, EveryDrawnDotMapsBackToItself) {
    const Rect r{3, 2, 21, 13};
    const LcdBitmap dark(5, 4);
    for (float s : {0.75f, 1.0f, 1.5f, 2.0f}) {
        Pixmap all_off(64, 40);
        dark.draw(all_off, r, Transform::scale_translate(s, 0, 0), flat_style());
        for (int32_t c = 0; c < 5; ++c) {
            for (int32_t row = 0; row < 4; ++row) {
                LcdBitmap b(5, 4);
                b.set(c, row, true);
                Pixmap target(64, 40);
                b.draw(target, r, Transform::scale_translate(s, 0, 0), flat_style());
                // The pixels the dot changed, the fully covered one among them.
                int changed = 0, full = 0;
                for (int32_t y = 0; y < 40; ++y) {
                    for (int32_t x = 0; x < 64; ++x) {
                        if (target.word(x, y) == all_off.word(x, y)) continue;
                        ++changed;
                        full += target.word(x, y) == covered(kOn, 256);
                        // Pixel centres are divided by the scale to give the layout coordinates
                        // that dot_at works in.
                        const auto hit =
                            b.dot_at(r, flat_style(), s, (x + 0.5f) / s, (y + 0.5f) / s);
                        ASSERT_EQ(hit, std::make_pair(c, row)) << s << " at " << x << "," << y;
                    }
                }
                // At 0.75 a one-pixel cell peaks at coverage 160, so a dot there may have no fully
                // covered pixel.
                if (s >= 1.0f) {
                    EXPECT_GT(full, 0) << s << " dot " << c << "," << row;
                }
                EXPECT_GT(changed, 0) << s << " dot " << c << "," << row;
            }
        }
    }
}

TEST(LcdHitTest, PositionsOutsideTheMatrixGiveOutOfRangeDots) {
    const LcdBitmap b(3, 2);
    const Rect r{10, 10, 20, 12};  // at scale 1 the matrix spans 17..22 by 14..17
    const LcdStyle style;
    struct Case {
        float x, y;
        int32_t col, row;
    };
    // The results match floor((x - 17) / 2) and floor((y - 14) / 2): (0, 0) gives floor(-8.5) = -9
    // and -7, and (10, 29) gives -4 and 7.
    const Case cases[] = {
        {17.0f, 14.0f, 0, 0}, {22.9f, 17.9f, 2, 1}, {16.9f, 14.0f, -1, 0},
        {23.0f, 18.0f, 3, 2}, {0.0f, 0.0f, -9, -7}, {10.0f, 29.0f, -4, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(b.dot_at(r, style, 1.0f, c.x, c.y), std::make_pair(c.col, c.row))
            << c.x << "," << c.y;
    }
    const float huge = 1e30f, nan = std::numeric_limits<float>::quiet_NaN();
    const auto [fx, fy] = b.dot_at(r, style, 1.0f, huge, -huge);
    EXPECT_GE(fx, 3);
    EXPECT_LT(fy, 0);
    // These results are not checked; a NaN or zero scale only has to return.
    b.dot_at(r, style, nan, nan, 1.0f);
    b.dot_at(r, style, 0.0f, 5.0f, 5.0f);
}

TEST(LcdHitTest, PitchAtIsThePixelPitchInLayoutUnits) {
    struct Case {
        Rect r;
        uint16_t cols, rows;
        float scale;
        float pitch;
    };
    // The pitch is the style's 2 units when it fits. Otherwise it is the rectangle size over the
    // columns or rows, clamped up to one pixel: 4.5 / 3 = 1.5, and 3 / 30 = 0.1 rises to 1 at
    // scale 1. A scale of 0 gives 0.
    const Case cases[] = {
        {{0, 0, 20, 12}, 3, 2, 0.75f, 2.0f}, {{0, 0, 20, 12}, 3, 2, 1.0f, 2.0f},
        {{0, 0, 20, 12}, 3, 2, 1.5f, 2.0f},  {{0, 0, 20, 12}, 3, 2, 2.0f, 2.0f},
        {{0, 0, 3, 3}, 3, 2, 1.0f, 1.0f},  // the rectangle limits it
        {{0, 0, 3, 3}, 3, 2, 2.0f, 1.0f},    {{0, 0, 3, 3}, 30, 2, 1.0f, 1.0f},  // clamped up
        {{0, 0, 4.5f, 3}, 3, 2, 1.0f, 1.5f}, {{0, 0, 20, 12}, 3, 2, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        const LcdBitmap b(c.cols, c.rows);
        EXPECT_FLOAT_EQ(b.pitch_at(c.r, LcdStyle{}, c.scale), c.pitch)
            << c.r.w << " " << c.cols << " " << c.scale;
    }
}

}  // namespace
}  // namespace quillet
