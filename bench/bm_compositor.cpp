// Editor drawing: the compositor over a layout as dense as the synthesizer's (190 controls:
// knobs, faders, keys, two LCD-sized canvases, a meter and a scope) on a 1120 by 546 faceplate
// made here as PNGs at scales 1, 1.5 and 2, like the embedded skins. Figures are per frame on
// the main thread (wall-clock and CPU time; on a shared machine read the CPU time). Set
// OSTREL_BENCH_FRAMES to a folder to also write the first frame of each full-frame run there as
// a PNG, to look at.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "quillet-core/compositor.h"
#include "quillet-core/embedded_raster.h"
#include "quillet-core/skin_cache.h"
#include "quillet-core/widget_factory.h"

namespace {

using namespace quillet;

constexpr float kWidth = 1120.0f, kHeight = 546.0f;

void set_rgb(cairo_t* cr, int r, int g, int b, int a = 255) {
    cairo_set_source_rgba(cr, r / 255.0, g / 255.0, b / 255.0, a / 255.0);
}

void rounded(cairo_t* cr, double x, double y, double w, double h, double r) {
    r = std::clamp(r, 0.0, std::min(w, h) / 2);
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// Angles clockwise from 12 o'clock, degrees, to Cairo's radians from 3 o'clock.
double rad(double deg) {
    return (deg - 90.0) * M_PI / 180.0;
}

// Stand-ins with the Cairo work of the real widgets until the widget kit is in: a knob is two
// stroked arcs, a filled circle and a line; a fader three rounded rectangles; a key a rounded
// rectangle; the meter 54 segments; the scope a 256-point polyline.
class StandIn final : public Widget {
  public:
    explicit StandIn(uint16_t kind) : kind_(kind) {}
    void draw(Canvas& c, const Rect& r, const Transform& t, const ControlState& s) override {
        cairo_t* cr = c.cr();
        c.set_transform(t);
        const double v = std::clamp(s.value, 0.0f, 1.0f);
        switch (static_cast<Kind>(kind_)) {
            case Kind::Knob: {
                const Point m = r.centre();
                const double rr = std::min(r.w, r.h) / 2;
                cairo_set_line_width(cr, 0.12 * rr);
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                cairo_arc(cr, m.x, m.y, 0.88 * rr, rad(-135), rad(135));
                set_rgb(cr, 70, 70, 74);
                cairo_stroke(cr);
                cairo_arc(cr, m.x, m.y, 0.88 * rr, rad(-135), rad(v * 270 - 135));
                set_rgb(cr, 255, 154, 46);
                cairo_stroke(cr);
                cairo_arc(cr, m.x, m.y, 0.66 * rr, 0, 2 * M_PI);
                set_rgb(cr, 38, 38, 42);
                cairo_fill(cr);
                const double a = rad(v * 270 - 135);
                cairo_move_to(cr, m.x + 0.18 * rr * std::cos(a), m.y + 0.18 * rr * std::sin(a));
                cairo_line_to(cr, m.x + 0.56 * rr * std::cos(a), m.y + 0.56 * rr * std::sin(a));
                cairo_set_line_width(cr, 0.09 * rr);
                set_rgb(cr, 236, 236, 236);
                cairo_stroke(cr);
                break;
            }
            case Kind::Fader: {
                const double cap = std::min(0.6 * r.w, 0.25 * r.h),
                             travel = std::max(double(r.h) - cap, 1.0);
                const double g = std::max(0.18 * r.w, 1.0), top = r.y + (1 - v) * travel;
                rounded(cr, r.x + r.w / 2 - g / 2, r.y + cap / 2, g, travel, g * 0.3);
                set_rgb(cr, 70, 70, 74);
                cairo_fill(cr);
                rounded(cr, r.x + r.w / 2 - g / 2, top + cap / 2, g, r.y + r.h - cap - top,
                        g * 0.3);
                set_rgb(cr, 255, 154, 46);
                cairo_fill(cr);
                rounded(cr, r.x, top, r.w, cap, std::min(0.3 * std::min(double(r.w), cap), 4.0));
                set_rgb(cr, 58, 58, 64);
                cairo_fill(cr);
                break;
            }
            case Kind::Meter: {
                const int n = 27;
                const double gap = 1, sh = (r.h - (n - 1) * gap) / n, cw = (r.w - gap) / 2;
                for (int col = 0; col < 2; ++col)
                    for (int i = 0; i < n; ++i) {
                        cairo_rectangle(cr, r.x + col * (cw + gap),
                                        r.y + r.h - (i + 1) * sh - i * gap, cw, sh);
                        const bool lit = i < v * n;
                        set_rgb(cr, i < 15 ? 47 : 226, i < 15 ? 196 : 38, i < 15 ? 75 : 46,
                                lit ? 255 : 60);
                        cairo_fill(cr);
                    }
                break;
            }
            case Kind::Scope: {
                const int n = 256;
                for (int i = 0; i < n; ++i) {
                    const double y = r.y + r.h / 2 - std::sin(i * 0.1 + v * 6) * (r.h / 2 - 2);
                    const double x = r.x + i * r.w / (n - 1);
                    i == 0 ? cairo_move_to(cr, x, y) : cairo_line_to(cr, x, y);
                }
                cairo_set_line_width(cr, 1.0);
                cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
                set_rgb(cr, 226, 38, 46);
                cairo_stroke(cr);
                break;
            }
            case Kind::Canvas: {
                cairo_rectangle(cr, r.x, r.y, r.w, r.h);
                set_rgb(cr, 12, 22, 14);
                cairo_fill(cr);
                break;
            }
            default: {
                const double e = 0.12 * std::min(r.w, r.h);
                rounded(cr, r.x + e, r.y + e, r.w - 2 * e, r.h - 2 * e,
                        0.2 * std::min(r.w - 2 * e, r.h - 2 * e));
                v >= 0.5 ? set_rgb(cr, 255, 154, 46) : set_rgb(cr, 70, 70, 76);
                cairo_fill(cr);
                break;
            }
        }
    }

  private:
    uint16_t kind_;
};

// The widget each control gets in the vector run: the widget kit's own drawn widget.
std::unique_ptr<Widget> bench_widget(uint16_t kind) {
    return default_widget(kind);
}

// Draws nothing: what the compositor costs on its own (faceplate, crops, tile copies).
class Nothing final : public Widget {
  public:
    void draw(Canvas&, const Rect&, const Transform&, const ControlState&) override {}
};

cairo_status_t append_png(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// Section frames of the faceplate, layout units.
constexpr std::array<Rect, 5> kSections{{{6, 30, 680, 360},
                                         {692, 30, 230, 360},
                                         {928, 30, 186, 360},
                                         {6, 396, 860, 130},
                                         {872, 396, 242, 130}}};

// The faceplate drawn at `scale` as a PNG, as the artwork generator would embed it.
std::vector<uint8_t> faceplate_png(float scale, int tint) {
    const int w = int(std::round(kWidth * scale)), h = int(std::round(kHeight * scale));
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, scale, scale);
    cairo_pattern_t* grad = cairo_pattern_create_linear(0, 0, 0, kHeight);
    cairo_pattern_add_color_stop_rgb(grad, 0, 28 / 255.0, 28 / 255.0, (31 + tint) / 255.0);
    cairo_pattern_add_color_stop_rgb(grad, 1, 20 / 255.0, 20 / 255.0, (23 + tint) / 255.0);
    cairo_set_source(cr, grad);
    cairo_paint(cr);
    cairo_pattern_destroy(grad);
    cairo_set_line_width(cr, 1.0);
    for (const Rect& r : kSections) {
        rounded(cr, r.x + 0.5, r.y + 0.5, r.w - 1, r.h - 1, 4);
        set_rgb(cr, 60, 60, 66);
        cairo_stroke(cr);
        cairo_rectangle(cr, r.x + 10, r.y + 6, 60, 6);  // where a section title goes
        set_rgb(cr, 150, 150, 158);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    std::vector<uint8_t> png;
    cairo_surface_write_to_png_stream(s, append_png, &png);
    cairo_surface_destroy(s);
    return png;
}

// A picture of w by h layout units drawn at `scale` by `draw` (in layout units), as a PNG.
template <class Draw>
std::vector<uint8_t> layer_png(float w, float h, float scale, Draw draw) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(std::round(w * scale)),
                                                    int(std::round(h * scale)));
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, scale, scale);
    draw(cr);
    cairo_destroy(cr);
    std::vector<uint8_t> png;
    cairo_surface_write_to_png_stream(s, append_png, &png);
    cairo_surface_destroy(s);
    return png;
}

// A sprite made here as PNGs at scales 1, 1.5 and 2, like the synthesizer's embedded ones.
struct BenchSprite {
    std::vector<std::vector<uint8_t>> pngs;
    std::vector<std::vector<SkinEntry>> entries;
    std::vector<SkinSet> layers;
    Sprite sprite;

    // Each layer: its size and its drawing.
    template <class Draw>
    BenchSprite(const char* name, std::vector<std::pair<Point, Draw>> parts, float period) {
        pngs.reserve(parts.size() * 3);
        entries.reserve(parts.size());
        for (auto& [size, draw] : parts) {
            std::vector<SkinEntry> e;
            for (float sc : {1.0f, 1.5f, 2.0f}) {
                pngs.push_back(layer_png(size.x, size.y, sc, draw));
                e.push_back({sc, pngs.back()});
            }
            entries.push_back(std::move(e));
            layers.push_back({size.x, size.y, entries.back()});
        }
        sprite = {name, layers, 270.0f, period};
    }
};

using DrawFn = std::function<void(cairo_t*)>;

// A knob of `d` units: layer 0 the pointer (turning), layer 1 the track and cap.
BenchSprite knob_sprite(const char* name, float d) {
    const double rr = d / 2;
    DrawFn pointer = [=](cairo_t* cr) {
        cairo_move_to(cr, rr, rr - 0.18 * rr);
        cairo_line_to(cr, rr, rr - 0.56 * rr);
        cairo_set_line_width(cr, 0.09 * rr);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        set_rgb(cr, 236, 236, 236);
        cairo_stroke(cr);
    };
    DrawFn body = [=](cairo_t* cr) {
        cairo_set_line_width(cr, 0.12 * rr);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_arc(cr, rr, rr, 0.88 * rr, rad(-135), rad(135));
        set_rgb(cr, 70, 70, 74);
        cairo_stroke(cr);
        cairo_arc(cr, rr, rr, 0.66 * rr, 0, 2 * M_PI);
        set_rgb(cr, 38, 38, 42);
        cairo_fill(cr);
    };
    return BenchSprite(
        name, std::vector<std::pair<Point, DrawFn>>{{{d, d}, pointer}, {{d, d}, body}}, 360.0f);
}

// A fader of w by h units: the slot, then the cap.
BenchSprite fader_sprite(float w, float h) {
    const double cap = std::min(0.6 * w, 0.25 * h), g = std::max(0.18 * w, 1.0);
    DrawFn track = [=](cairo_t* cr) {
        rounded(cr, w / 2 - g / 2, cap / 2, g, std::max(double(h) - cap, 1.0), g * 0.3);
        set_rgb(cr, 70, 70, 74);
        cairo_fill(cr);
    };
    DrawFn cap_layer = [=](cairo_t* cr) {
        rounded(cr, 0, 0, w, cap, std::min(0.3 * std::min(double(w), cap), 4.0));
        set_rgb(cr, 58, 58, 64);
        cairo_fill(cr);
        cairo_rectangle(cr, 0.15 * w, cap / 2 - 0.6, 0.7 * w, 1.2);
        set_rgb(cr, 236, 236, 236);
        cairo_fill(cr);
    };
    return BenchSprite(
        "fader",
        std::vector<std::pair<Point, DrawFn>>{{{w, h}, track}, {{w, float(cap)}, cap_layer}}, 0.0f);
}

// A key of w by h units: off, then on.
BenchSprite key_sprite(const char* name, float w, float h) {
    auto key = [=](bool on) -> DrawFn {
        return [=](cairo_t* cr) {
            const double e = 0.12 * std::min(w, h);
            rounded(cr, e, e, w - 2 * e, h - 2 * e, 0.2 * std::min(w - 2 * e, h - 2 * e));
            on ? set_rgb(cr, 255, 154, 46) : set_rgb(cr, 70, 70, 76);
            cairo_fill(cr);
        };
    };
    return BenchSprite(
        name, std::vector<std::pair<Point, DrawFn>>{{{w, h}, key(false)}, {{w, h}, key(true)}},
        0.0f);
}

struct Synthetic {
    std::vector<std::vector<uint8_t>> pngs;
    std::vector<SkinEntry> face_entries, page_entries[2];
    SkinSet face;
    std::array<SkinSet, 2> pages;
    std::array<PageGroupRecord, 1> groups;
    std::vector<Control> controls;
    Layout layout;
    std::vector<ControlState> states;
    uint16_t knob = 0;  // the knob the repaint benchmark turns
    // The pictures of the sprite run (widgets 2).
    BenchSprite knob34 = knob_sprite("knob_34", 34), knob24 = knob_sprite("knob_24", 24);
    BenchSprite fader = fader_sprite(16, 96);
    BenchSprite toggle = key_sprite("key_20x14", 20, 14), key = key_sprite("key_34x16", 34, 16);

    Synthetic() {
        pngs.reserve(9);
        for (float s : {1.0f, 1.5f, 2.0f}) {
            pngs.push_back(faceplate_png(s, 0));
            face_entries.push_back({s, pngs.back()});
            for (int p = 0; p < 2; ++p) {
                pngs.push_back(faceplate_png(s, 6 + 6 * p));
                page_entries[p].push_back({s, pngs.back()});
            }
        }
        face = {kWidth, kHeight, face_entries};
        for (int p = 0; p < 2; ++p) pages[p] = {kWidth, kHeight, page_entries[p]};
        groups = {{{"op", pages, {6, 30, 680, 360}}}};

        auto add = [&](Rect r, Kind kind, std::optional<PageRef> page = {}) {
            const auto id = ControlId(controls.size());
            const Sprite* sprite = nullptr;
            if (kind == Kind::Knob) sprite = r.w > 30 ? &knob34.sprite : &knob24.sprite;
            if (kind == Kind::Fader) sprite = &fader.sprite;
            if (kind == Kind::Toggle) sprite = &toggle.sprite;
            if (kind == Kind::Button) sprite = &key.sprite;
            controls.push_back({r, "c", sprite, uint16_t(kind), 0, "", id, page});
        };
        // Operators: 6 rows of 14 knobs and an on/off key, half of them on the "op" pages.
        for (int row = 0; row < 6; ++row) {
            for (int k = 0; k < 14; ++k)
                add({16.0f + k * 46, 48.0f + row * 56, 34, 34}, Kind::Knob,
                    row >= 3 ? std::optional<PageRef>(PageRef{0, 0}) : std::nullopt);
            add({660, 56.0f + row * 56, 20, 14}, Kind::Toggle);
        }
        // Envelopes: 3 banks of 8 faders.
        for (int bank = 0; bank < 3; ++bank)
            for (int f = 0; f < 8; ++f)
                add({700.0f + f * 27, 50.0f + bank * 112, 16, 96}, Kind::Fader);
        // Bottom strip: 30 knobs, 40 keys.
        for (int k = 0; k < 30; ++k) add({14.0f + k * 28, 404, 24, 24}, Kind::Knob);
        for (int k = 0; k < 40; ++k)
            add({14.0f + (k % 20) * 42, 444.0f + (k / 20) * 24, 34, 16}, Kind::Button);
        // Two LCDs, the meter, the scope, two page tabs.
        add({936, 48, 170, 64}, Kind::Canvas);
        add({936, 124, 170, 64}, Kind::Canvas);
        add({1080, 200, 24, 180}, Kind::Meter);
        add({936, 200, 136, 80}, Kind::Scope);
        add({880, 404, 60, 16}, Kind::Tab);
        add({946, 404, 60, 16}, Kind::Tab);
        knob = 20;
        layout = Layout{controls, groups, kWidth, kHeight};
        states.resize(controls.size());
        for (size_t i = 0; i < states.size(); ++i) {
            states[i].value = float((i * 37) % 100) / 100.0f;
            states[i].dimmed = i % 29 == 3;
        }
    }

    // widgets: 0 draw nothing, 1 the kit's drawn widgets, 2 the kit's sprite widgets (knobs,
    // faders, keys) with drawn ones for the rest.
    Compositor compositor(int64_t widgets_kind = 1) const {
        std::vector<std::unique_ptr<Widget>> widgets;
        SkinCache skins;
        for (const Control& c : controls) {
            if (widgets_kind == 0)
                widgets.push_back(std::make_unique<Nothing>());
            else if (widgets_kind == 2)
                widgets.push_back(widget_for(c, skins));
            else
                widgets.push_back(bench_widget(c.kind));
        }
        return Compositor::with_widgets(layout, std::move(widgets));
    }
};

const Synthetic& synthetic() {
    static const Synthetic s;
    return s;
}

void write_frame(const Pixmap& frame, float scale, int64_t widgets) {
    const char* dir = std::getenv("OSTREL_BENCH_FRAMES");
    if (!dir) return;
    cairo_surface_t* s = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(frame.words().data())),
        CAIRO_FORMAT_ARGB32, frame.width(), frame.height(), frame.width() * 4);
    const std::string path = std::string(dir) + "/compositor_frame_" +
                             std::to_string(int(scale * 100)) + "_widgets_" +
                             std::to_string(widgets) + ".png";
    cairo_surface_write_to_png(s, path.c_str());
    cairo_surface_destroy(s);
}

// The whole frame redrawn at pixel scale range(0) / 100: one tile the size of the frame.
// range(1): 1 the kit's drawn widgets, 2 its sprite widgets, 0 widgets that draw nothing.
void BM_CompositorFullFrame(benchmark::State& state) {
    const Synthetic& syn = synthetic();
    const float scale = float(state.range(0)) / 100.0f;
    Compositor comp = syn.compositor(state.range(1));
    EmbeddedRaster raster(syn.face);
    comp.set_scale(scale);
    comp.set_badge("v0.1.7 a1b2c3d 01:23");
    Pixmap frame(int32_t(comp.frame_size().width), int32_t(comp.frame_size().height));
    comp.render(frame, raster, syn.states);  // faceplate and page crops made once per scale
    write_frame(frame, scale, state.range(1));
    for (auto _ : state) {
        comp.damage_all();
        benchmark::DoNotOptimize(comp.render(frame, raster, syn.states).data());
    }
    state.counters["frame_px"] = double(frame.width()) * frame.height();
}
BENCHMARK(BM_CompositorFullFrame)
    ->ArgNames({"scale", "widgets"})
    ->Args({100, 1})
    ->Args({150, 1})
    ->Args({200, 1})
    ->Args({200, 2})
    ->Args({200, 0})
    ->Unit(benchmark::kMillisecond);

// Every control shows a new value, then the whole frame is redrawn at pixel scale range(0) /
// 100: no widget can reuse the picture it kept, as in the first frame after a zoom change or a
// preset load. range(1) as above.
void BM_CompositorFullFrameNewValues(benchmark::State& state) {
    const Synthetic& syn = synthetic();
    const float scale = float(state.range(0)) / 100.0f;
    Compositor comp = syn.compositor(state.range(1));
    EmbeddedRaster raster(syn.face);
    comp.set_scale(scale);
    std::vector<ControlState> states = syn.states;
    Pixmap frame(int32_t(comp.frame_size().width), int32_t(comp.frame_size().height));
    comp.render(frame, raster, states);
    int step = 0;
    for (auto _ : state) {
        ++step;
        for (size_t i = 0; i < states.size(); ++i)
            states[i].value = float((i * 37 + step * 11) % 100) / 100.0f;
        comp.damage_all();
        benchmark::DoNotOptimize(comp.render(frame, raster, states).data());
    }
}
BENCHMARK(BM_CompositorFullFrameNewValues)
    ->ArgNames({"scale", "widgets"})
    ->Args({200, 1})
    ->Args({200, 2})
    ->Unit(benchmark::kMillisecond);

// One knob's value changes: its rectangle is repainted at pixel scale range(0) / 100.
// range(1): 1 the kit's drawn widgets, 2 its sprite widgets, 0 widgets that draw nothing.
void BM_CompositorKnobRepaint(benchmark::State& state) {
    const Synthetic& syn = synthetic();
    const float scale = float(state.range(0)) / 100.0f;
    Compositor comp = syn.compositor(state.range(1));
    EmbeddedRaster raster(syn.face);
    comp.set_scale(scale);
    std::vector<ControlState> states = syn.states;
    Pixmap frame(int32_t(comp.frame_size().width), int32_t(comp.frame_size().height));
    comp.render(frame, raster, states);
    int step = 0;
    for (auto _ : state) {
        states[syn.knob].value = float(++step % 100) / 100.0f;
        comp.damage_control(syn.knob);
        benchmark::DoNotOptimize(comp.render(frame, raster, states).data());
    }
}
BENCHMARK(BM_CompositorKnobRepaint)
    ->ArgNames({"scale", "widgets"})
    ->Args({100, 1})
    ->Args({200, 1})
    ->Args({200, 2})
    ->Args({200, 0})
    ->Unit(benchmark::kMicrosecond);

// The stand-in knob alone, drawn into a 68 by 68 pixel buffer at pixel scale 2: the widget's
// own share of a knob repaint.
void BM_StandInKnob(benchmark::State& state) {
    StandIn knob(uint16_t(Kind::Knob));
    Pixmap tile(68, 68);
    Canvas canvas(tile);
    ControlState s;
    int step = 0;
    for (auto _ : state) {
        s.value = float(++step % 100) / 100.0f;
        knob.draw(canvas, {0, 0, 34, 34}, Transform::scale_translate(2, 0, 0), s);
        canvas.flush();
    }
}
BENCHMARK(BM_StandInKnob)->Unit(benchmark::kMicrosecond);

}  // namespace
