// Dot-matrix LCD redraw cost: one full redraw of a 328 x 108 unit LCD (164 x 54 dots at the
// style's 2-unit pitch) holding text, a frame and a curve, at each pixel scale; the target is
// the LCD's own physical size. Also the same redraw with glow (five unlit dot colours), and
// the bitmap writes a readout makes before it redraws.
#include <benchmark/benchmark.h>

#include <cmath>

#include "quillet-core/lcd_bitmap.h"

namespace {

using namespace quillet;

constexpr float kWidth = 328.0f, kHeight = 108.0f;  // layout units
constexpr uint16_t kCols = 164, kRows = 54;         // dots at a 2-unit pitch

void write_picture(LcdBitmap& b) {
    b.clear();
    b.stroke_rect(0, 0, kCols, kRows, true);
    b.text(FONT, 3, 3, "OP1 EG  R1 99  L1 99", true);
    b.text(FONT, 3, 12, "Filter 1.25 kHz  +3.0 dB", true);
    for (int32_t x = 3; x < kCols - 3; ++x) {
        const double v = std::sin(x * 0.09) * std::exp(-x * 0.01);
        b.line(x, 38 - static_cast<int32_t>(v * 14), x + 1,
               38 - static_cast<int32_t>(std::sin((x + 1) * 0.09) * std::exp(-(x + 1) * 0.01) * 14),
               true);
    }
    b.fill_rect(120, 30, 30, 18, true);
}

void BM_LcdRedraw(benchmark::State& state, double scale, float glow) {
    LcdBitmap b(kCols, kRows);
    write_picture(b);
    LcdStyle style;
    style.glow = glow;
    const Rect r{0, 0, kWidth, kHeight};
    Pixmap target(static_cast<int32_t>(std::lround(kWidth * scale)),
                  static_cast<int32_t>(std::lround(kHeight * scale)));
    const Transform t = Transform::scale_translate(scale, 0, 0);
    for (auto _ : state) {
        b.draw(target, r, t, style);
        benchmark::DoNotOptimize(target.words().data());
        benchmark::ClobberMemory();
    }
    // Throughput in pixels per second (items).
    state.SetItemsProcessed(state.iterations() * int64_t{target.width()} * target.height());
}

BENCHMARK_CAPTURE(BM_LcdRedraw, scale_0_75, 0.75, 0.0f);
BENCHMARK_CAPTURE(BM_LcdRedraw, scale_1, 1.0, 0.0f);
BENCHMARK_CAPTURE(BM_LcdRedraw, scale_1_5, 1.5, 0.0f);
BENCHMARK_CAPTURE(BM_LcdRedraw, scale_2, 2.0, 0.0f);
BENCHMARK_CAPTURE(BM_LcdRedraw, scale_2_glow, 2.0, 0.3f);

void BM_LcdWritePicture(benchmark::State& state) {
    LcdBitmap b(kCols, kRows);
    for (auto _ : state) {
        write_picture(b);
        benchmark::DoNotOptimize(b.dots().data());
    }
}
BENCHMARK(BM_LcdWritePicture);

}  // namespace
