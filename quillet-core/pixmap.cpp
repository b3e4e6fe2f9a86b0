/*
 * Packs colours into premultiplied ARGB32 words, manages pixel buffers that own or wrap their
 * words, and keeps one lazily made Cairo surface per buffer. Direct writes go through `row` and
 * then `mark_dirty`. Cairo drawing goes through a `Canvas`, which marks the pixmap dirty on
 * creation and flushes on `flush` and destruction, so both paths see the same words.
 */
#include "quillet-core/pixmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace quillet {

namespace {
uint32_t to_byte(float v) {
    // NaN and negatives give 0.
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    return static_cast<uint32_t>(std::lround(v * 255.0f));
}
}  // namespace

uint32_t pack_premultiplied(const Color& c) {
    const float a = std::clamp(c.a, 0.0f, 1.0f);
    // Each channel is multiplied by alpha first: r 1 at alpha 0.5 gives lround(127.5) = 128.
    return (to_byte(a) << 24) | (to_byte(c.r * a) << 16) | (to_byte(c.g * a) << 8) |
           to_byte(c.b * a);
}

Rgba8 unpack(uint32_t w) {
    return {static_cast<uint8_t>(w >> 16), static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w),
            static_cast<uint8_t>(w >> 24)};
}

// The size is multiplied in size_t, so large sizes do not overflow int32.
Pixmap::Pixmap(int32_t width, int32_t height)
    : owned_(static_cast<size_t>(std::max(width, 0)) * std::max(height, 0), 0u),
      data_(owned_.data()),
      width_(std::max(width, 0)),
      height_(std::max(height, 0)) {}

Pixmap Pixmap::wrap(std::span<uint32_t> words, int32_t width, int32_t height) {
    Pixmap p;
    // `owned_` stays empty, which the move assignment reads as not owning.
    p.data_ = words.data();
    p.width_ = std::max(width, 0);
    p.height_ = std::max(height, 0);
    return p;
}

Pixmap::~Pixmap() {
    release();
}

void Pixmap::release() {
    if (surface_) cairo_surface_destroy(surface_);
    surface_ = nullptr;
}

Pixmap::Pixmap(Pixmap&& o) noexcept {
    *this = std::move(o);
}

Pixmap& Pixmap::operator=(Pixmap&& o) noexcept {
    if (this == &o) return *this;
    release();
    // A vector move keeps its buffer, so owned words are re-pointed at the new `owned_`; wrapped
    // words keep `o.data_`.
    const bool o_owns = o.data_ == o.owned_.data() && !o.owned_.empty();
    owned_ = std::move(o.owned_);
    data_ = o_owns ? owned_.data() : o.data_;
    width_ = o.width_;
    height_ = o.height_;
    surface_ = o.surface_;  // the surface points at the same words, which did not move
    o.surface_ = nullptr;
    o.data_ = nullptr;
    o.width_ = o.height_ = 0;
    o.owned_.clear();
    return *this;
}

void Pixmap::fill(const PhysRect& r, const Color& c) {
    const PhysRect d = r.intersect(bounds());
    if (d.empty()) return;
    const uint32_t w = pack_premultiplied(c);
    for (int32_t y = d.y; y < d.y + d.h; ++y) std::fill_n(row(y) + d.x, d.w, w);
    mark_dirty();
}

void Pixmap::copy_from(const Pixmap& src, const PhysRect& r, int32_t dx, int32_t dy) {
    PhysRect s = r.intersect(src.bounds());
    if (s.empty()) return;
    // Move the destination along with the clipped source, then clip against this buffer.
    int64_t tx = int64_t{dx} + (s.x - r.x), ty = int64_t{dy} + (s.y - r.y);
    const PhysRect dest =
        PhysRect{static_cast<int32_t>(tx), static_cast<int32_t>(ty), s.w, s.h}.intersect(bounds());
    if (dest.empty()) return;
    // The source start moves by however much the destination was clipped.
    const int32_t sx = static_cast<int32_t>(s.x + (dest.x - tx));
    const int32_t sy = static_cast<int32_t>(s.y + (dest.y - ty));
    for (int32_t y = 0; y < dest.h; ++y)
        std::memcpy(row(dest.y + y) + dest.x, src.row(sy + y) + sx, sizeof(uint32_t) * dest.w);
    mark_dirty();
}

cairo_surface_t* Pixmap::surface() {
    if (!surface_) {
        // The stride is width * 4 with no padding, matching `row`; the surface is reused until
        // `release`.
        surface_ =
            cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(data_),
                                                CAIRO_FORMAT_ARGB32, width_, height_, width_ * 4);
    }
    return surface_;
}

void Pixmap::mark_dirty() {
    if (surface_) cairo_surface_mark_dirty(surface_);
}

Canvas::Canvas(Pixmap& target) : target_(target) {
    // Marking dirty before `cairo_create` makes Cairo reread words written directly.
    target_.mark_dirty();
    cr_ = cairo_create(target_.surface());
}

Canvas::~Canvas() {
    flush();
    cairo_destroy(cr_);
}

void Canvas::set_transform(const Transform& t) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.xx, t.yx, t.xy, t.yy, t.x0, t.y0);
    cairo_set_matrix(cr_, &m);
}

void Canvas::set_color(const Color& c) {
    cairo_set_source_rgba(cr_, c.r, c.g, c.b, c.a);
}

void Canvas::flush() {
    cairo_surface_flush(target_.surface());
}

}  // namespace quillet
