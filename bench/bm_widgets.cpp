// Drawn widget cost: one knob drawn into a compositor tile (the knob's rectangle grown by a
// 1-pixel margin) at pixel scales 1 and 2, the Cairo context made once as the compositor does
// per tile. The arc's segment count grows with the scale, so scale 2 draws about twice the
// points of scale 1. The knob's value changes every draw, so it is drawn anew each time; the
// redraw of an unchanged knob (its kept picture) is timed separately.
#include <benchmark/benchmark.h>

#include "quillet-core/meter.h"
#include "quillet-core/vector_widgets.h"

namespace {

using namespace quillet;

// A tile around a 40 by 40 unit control at (100, 200), as the compositor makes it.
struct Tile {
    explicit Tile(double scale, Rect r) : rect(r) {
        const PhysRect p = r.to_physical(static_cast<float>(scale)).grown(1);
        pixels = Pixmap(p.w, p.h);
        pixels.fill(pixels.bounds(), Color::rgb8(24, 24, 27));
        t = Transform::scale_translate(scale, -p.x, -p.y);
    }
    Rect rect;
    Pixmap pixels;
    Transform t;
};

void BM_KnobDraw(benchmark::State& state) {
    const double scale = state.range(0) / 100.0;
    Tile tile(scale, {100, 200, 40, 40});
    Canvas canvas(tile.pixels);
    Knob knob;
    ControlState s{0.62f, 0.5f};
    s.hovered = true;
    int step = 0;
    for (auto _ : state) {
        s.value = (++step & 1) ? 0.62f : 0.63f;
        knob.draw(canvas, tile.rect, tile.t, s);
        canvas.flush();
        benchmark::DoNotOptimize(tile.pixels.word(10, 10));
    }
}
BENCHMARK(BM_KnobDraw)->Arg(100)->Arg(200)->ArgName("scale_x100");

// The same knob drawn again with nothing changed: one blit of the picture it kept.
void BM_KnobRedraw(benchmark::State& state) {
    const double scale = state.range(0) / 100.0;
    Tile tile(scale, {100, 200, 40, 40});
    Canvas canvas(tile.pixels);
    Knob knob;
    ControlState s{0.62f, 0.5f};
    s.hovered = true;
    for (auto _ : state) {
        knob.draw(canvas, tile.rect, tile.t, s);
        canvas.flush();
        benchmark::DoNotOptimize(tile.pixels.word(10, 10));
    }
}
BENCHMARK(BM_KnobRedraw)->Arg(200)->ArgName("scale_x100");

void BM_MeterDraw(benchmark::State& state) {
    const double scale = state.range(0) / 100.0;
    Tile tile(scale, {100, 200, 12, 140});
    Canvas canvas(tile.pixels);
    Meter meter;
    *meter.levels = {2, {-12.0f, -20.0f}, {-3.0f, -9.0f}};
    for (auto _ : state) {
        meter.draw(canvas, tile.rect, tile.t, {});
        canvas.flush();
        benchmark::DoNotOptimize(tile.pixels.word(5, 5));
    }
}
BENCHMARK(BM_MeterDraw)->Arg(200)->ArgName("scale_x100");

}  // namespace
