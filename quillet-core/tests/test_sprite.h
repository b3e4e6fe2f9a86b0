#pragma once
// Sprites made in the test: every layer a small picture at scales 1 and 2, encoded as PNG in
// memory by Cairo, painted by a function of the layout point at each pixel's centre.

#include <cairo.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "quillet-core/layout.h"
#include "quillet-core/pixmap.h"

namespace quillet {

struct TestLayer {
    float w = 0.0f, h = 0.0f;                  // layout units
    std::function<Color(float, float)> paint;  // colour at a layout point inside the layer
};

// A layer of one colour, with its top-left quadrant in `corner` so that placement and
// orientation show.
inline TestLayer solid_layer(float w, float h, Color main, Color corner) {
    return {w, h, [=](float x, float y) { return (x < w / 2 && y < h / 2) ? corner : main; }};
}

inline std::vector<uint8_t> png_of(int32_t w, int32_t h, const std::function<Color(int, int)>& f) {
    Pixmap p(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) p.row(y)[x] = pack_premultiplied(f(x, y));
    p.mark_dirty();
    std::vector<uint8_t> out;
    cairo_surface_write_to_png_stream(
        p.surface(),
        [](void* closure, const unsigned char* data, unsigned int length) {
            auto* v = static_cast<std::vector<uint8_t>*>(closure);
            v->insert(v->end(), data, data + length);
            return CAIRO_STATUS_SUCCESS;
        },
        &out);
    return out;
}

class TestSprite {
  public:
    TestSprite(std::string name, const std::vector<TestLayer>& layers, float sweep = 0.0f,
               float period = 0.0f)
        : name_(std::move(name)) {
        pngs_.reserve(layers.size() * 2);
        entries_.reserve(layers.size());
        for (const TestLayer& l : layers) {
            std::array<SkinEntry, 2> e;
            for (int k = 0; k < 2; ++k) {
                const float scale = k == 0 ? 1.0f : 2.0f;
                pngs_.push_back(png_of(
                    static_cast<int32_t>(l.w * scale), static_cast<int32_t>(l.h * scale),
                    [&](int x, int y) { return l.paint((x + 0.5f) / scale, (y + 0.5f) / scale); }));
                e[k] = {scale, pngs_.back()};
            }
            entries_.push_back(e);
        }
        for (size_t i = 0; i < layers.size(); ++i)
            sets_.push_back({layers[i].w, layers[i].h, entries_[i]});
        sprite_ = {name_, sets_, sweep, period};
    }
    TestSprite(const TestSprite&) = delete;
    TestSprite& operator=(const TestSprite&) = delete;

    const Sprite& sprite() const { return sprite_; }

  private:
    std::string name_;
    std::vector<std::vector<uint8_t>> pngs_;
    std::vector<std::array<SkinEntry, 2>> entries_;
    std::vector<SkinSet> sets_;
    Sprite sprite_;
};

}  // namespace quillet
