#pragma once
// Geometry in the editor's two coordinate spaces. Layout units are the design units of the
// layout (floats); physical pixels are layout units times the pixel scale (zoom times the
// window scale) and are used only for damage, pixel buffers and rasterisation.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace quillet {

// Float to int32, saturating; NaN gives 0.
inline int32_t saturate_i32(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

struct Point {
    float x = 0.0f;
    float y = 0.0f;
    bool operator==(const Point&) const = default;
};

// A rectangle in physical pixels.
struct PhysRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;

    int64_t right() const { return int64_t{x} + w; }
    int64_t bottom() const { return int64_t{y} + h; }
    bool empty() const { return w <= 0 || h <= 0; }
    // Whether `o` lies wholly inside (an empty `o` is contained by any non-empty rectangle).
    bool contains(const PhysRect& o) const {
        return o.x >= x && o.y >= y && o.right() <= right() && o.bottom() <= bottom();
    }
    // Overlap with positive area.
    bool overlaps(const PhysRect& o) const {
        return std::max<int64_t>(x, o.x) < std::min(right(), o.right()) &&
               std::max<int64_t>(y, o.y) < std::min(bottom(), o.bottom());
    }
    // The common part; empty (w or h 0) when they do not overlap.
    PhysRect intersect(const PhysRect& o) const {
        const int64_t x0 = std::max<int64_t>(x, o.x), y0 = std::max<int64_t>(y, o.y);
        const int64_t x1 = std::min(right(), o.right()), y1 = std::min(bottom(), o.bottom());
        if (x1 <= x0 || y1 <= y0) return {static_cast<int32_t>(x0), static_cast<int32_t>(y0), 0, 0};
        return {static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1 - x0),
                static_cast<int32_t>(y1 - y0)};
    }
    // The smallest rectangle holding both.
    PhysRect bounding(const PhysRect& o) const {
        const int64_t x0 = std::min<int64_t>(x, o.x), y0 = std::min<int64_t>(y, o.y);
        const int64_t x1 = std::max(right(), o.right()), y1 = std::max(bottom(), o.bottom());
        return {static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1 - x0),
                static_cast<int32_t>(y1 - y0)};
    }
    PhysRect grown(int32_t d) const { return {x - d, y - d, w + 2 * d, h + 2 * d}; }
    bool operator==(const PhysRect&) const = default;
};

// A rectangle in layout units.
struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;

    float right() const { return x + w; }
    float bottom() const { return y + h; }
    Point centre() const { return {x + w * 0.5f, y + h * 0.5f}; }
    // Left and top edges inclusive, right and bottom exclusive.
    bool contains(Point p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
    Rect inset(float d) const { return {x + d, y + d, w - 2 * d, h - 2 * d}; }

    // floor of the top-left corner, ceiling of the bottom-right corner, sizes at least 0;
    // every float-to-int step saturates.
    PhysRect to_physical(float scale) const {
        const double s = scale;
        const int32_t x0 = saturate_i32(std::floor(double{x} * s));
        const int32_t y0 = saturate_i32(std::floor(double{y} * s));
        const int32_t x1 = saturate_i32(std::ceil((double{x} + w) * s));
        const int32_t y1 = saturate_i32(std::ceil((double{y} + h) * s));
        const int64_t w64 = std::max<int64_t>(int64_t{x1} - x0, 0);
        const int64_t h64 = std::max<int64_t>(int64_t{y1} - y0, 0);
        return {x0, y0, static_cast<int32_t>(std::min<int64_t>(w64, INT32_MAX)),
                static_cast<int32_t>(std::min<int64_t>(h64, INT32_MAX))};
    }
    bool operator==(const Rect&) const = default;
};

// An affine map from layout units to a target's pixels, as Cairo holds one:
// x' = xx x + xy y + x0, y' = yx x + yy y + y0.
struct Transform {
    double xx = 1.0, yx = 0.0, xy = 0.0, yy = 1.0, x0 = 0.0, y0 = 0.0;

    // Scale, then translate by (tx, ty) pixels: the compositor's (pixel scale, -tile origin).
    static Transform scale_translate(double s, double tx, double ty) {
        return {s, 0.0, 0.0, s, tx, ty};
    }
    Point apply(Point p) const {
        return {static_cast<float>(xx * p.x + xy * p.y + x0),
                static_cast<float>(yx * p.x + yy * p.y + y0)};
    }
    // The length of the first column: pixels per layout unit.
    double pixel_scale() const { return std::sqrt(xx * xx + yx * yx); }
    // This map applied after a translation by (tx, ty) layout units.
    Transform pre_translate(double tx, double ty) const {
        return {xx, yx, xy, yy, x0 + xx * tx + xy * ty, y0 + yx * tx + yy * ty};
    }
    // This map applied after a uniform scale by s.
    Transform pre_scale(double s) const { return {xx * s, yx * s, xy * s, yy * s, x0, y0}; }
    bool operator==(const Transform&) const = default;
};

}  // namespace quillet
