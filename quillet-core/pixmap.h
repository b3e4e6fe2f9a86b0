#pragma once
// Pixel buffers and the drawing context on them. Pixels are Cairo's ARGB32: one 32-bit word
// per pixel, premultiplied alpha, 0xAARRGGBB in the word (bytes B, G, R, A in memory on
// x86-64), rows top to bottom with no padding. The window presents the same words as
// 0x00RRGGBB, so a frame leaves for the X server without conversion. Main thread only.

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "quillet-core/geom.h"

namespace quillet {

// A colour as four floats 0..1, not premultiplied.
struct Color {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
    // From 0..255 integers.
    static constexpr Color rgb8(int r, int g, int b, int a = 255) {
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }
    bool operator==(const Color&) const = default;
};

// One pixel read back: premultiplied 0..255 channels.
struct Rgba8 {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba8&) const = default;
};

// Packs a colour into a premultiplied ARGB32 word (channels rounded to the nearest byte).
uint32_t pack_premultiplied(const Color& c);
Rgba8 unpack(uint32_t word);

// A pixel buffer: owns its pixels, or wraps words owned elsewhere (a shared-memory frame).
// Movable, not copyable; the Cairo surface on it is made on first use.
class Pixmap {
  public:
    Pixmap() = default;
    // Owned pixels, all transparent black. Sizes below 0 count as 0.
    Pixmap(int32_t width, int32_t height);
    // Wraps `words` (width * height of them, which must outlive the pixmap).
    static Pixmap wrap(std::span<uint32_t> words, int32_t width, int32_t height);
    ~Pixmap();
    Pixmap(Pixmap&& o) noexcept;
    Pixmap& operator=(Pixmap&& o) noexcept;
    Pixmap(const Pixmap&) = delete;
    Pixmap& operator=(const Pixmap&) = delete;

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    PhysRect bounds() const { return {0, 0, width_, height_}; }
    bool empty() const { return width_ <= 0 || height_ <= 0; }

    std::span<uint32_t> words() { return {data_, static_cast<size_t>(width_) * height_}; }
    std::span<const uint32_t> words() const {
        return {data_, static_cast<size_t>(width_) * height_};
    }
    uint32_t* row(int32_t y) { return data_ + static_cast<size_t>(y) * width_; }
    const uint32_t* row(int32_t y) const { return data_ + static_cast<size_t>(y) * width_; }
    uint32_t word(int32_t x, int32_t y) const { return row(y)[x]; }
    Rgba8 pixel(int32_t x, int32_t y) const { return unpack(word(x, y)); }

    // Fills a rectangle (clipped to the buffer) with a colour, replacing what was there.
    void fill(const PhysRect& r, const Color& c);
    // Copies `src`'s pixels of rectangle `r` (in src coordinates) to (dx, dy) here; both sides
    // are clipped.
    void copy_from(const Pixmap& src, const PhysRect& r, int32_t dx, int32_t dy);

    // The Cairo surface on these pixels. Call `mark_dirty` after writing words directly while a
    // surface exists, and flush the surface (cairo_surface_flush) before reading words after
    // Cairo drew; Canvas does both.
    cairo_surface_t* surface();
    void mark_dirty();

  private:
    void release();

    std::vector<uint32_t> owned_;
    uint32_t* data_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
    cairo_surface_t* surface_ = nullptr;
};

// A Cairo context on a pixmap: what widgets, text and overlays draw with. Construction marks
// the pixmap dirty for Cairo; destruction flushes Cairo's drawing into the words.
class Canvas {
  public:
    explicit Canvas(Pixmap& target);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    Pixmap& pixmap() { return target_; }
    cairo_t* cr() { return cr_; }

    // Sets the context's matrix to `t` (layout units to target pixels).
    void set_transform(const Transform& t);
    void set_color(const Color& c);
    // Flushes Cairo's pending drawing into the words (before reading or copying them).
    void flush();

  private:
    Pixmap& target_;
    cairo_t* cr_ = nullptr;
};

}  // namespace quillet
