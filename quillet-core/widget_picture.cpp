#include "quillet-core/widget_picture.h"

#include <cairo.h>

#include <cmath>

namespace quillet {

namespace {

// Kept pictures are a control's size; anything larger is drawn straight rather than held.
constexpr int32_t kMaxSide = 4096;
// Two draws share a pixel phase when their positions differ by whole pixels, up to the
// rounding of the position arithmetic (layout units times the scale plus the tile offset).
constexpr double kPhaseTolerance = 1e-6;

}  // namespace

struct WidgetPicture::Kept {
    Key key;
    Rect rect;
    double scale = 0.0;
    double phase_x = 0.0, phase_y = 0.0;
    float margin = 0.0f;
    int32_t pad = 0;  // pixels around the control's own pixels
    Pixmap pixels;
    std::unique_ptr<Canvas> canvas;  // on `pixels`; made again when they are
    bool valid = false;
    // The base part, for the same rectangle, scale and phase as the picture.
    Key base_key;
    Pixmap base;
    std::unique_ptr<Canvas> base_canvas;
    bool base_valid = false;
};

namespace {

// Makes `pixels` w by h and transparent, with a context on them.
void clear_for(Pixmap& pixels, std::unique_ptr<Canvas>& canvas, int32_t w, int32_t h) {
    if (pixels.width() != w || pixels.height() != h || !canvas) {
        canvas.reset();
        pixels = Pixmap(w, h);
        canvas = std::make_unique<Canvas>(pixels);
    } else {
        pixels.fill(pixels.bounds(), Color{0, 0, 0, 0});
    }
}

// Runs `paint` on `canvas` through `at`, leaving the context as it was, and flushes.
void paint_on(Canvas& canvas, const Transform& at, const WidgetPicture::Paint& paint) {
    cairo_t* cr = canvas.cr();
    cairo_save(cr);
    cairo_new_path(cr);
    canvas.set_transform(at);
    paint(canvas, at);
    cairo_restore(cr);
    canvas.flush();
}

}  // namespace

WidgetPicture::WidgetPicture() = default;
WidgetPicture::~WidgetPicture() = default;
WidgetPicture::WidgetPicture(WidgetPicture&&) noexcept = default;
WidgetPicture& WidgetPicture::operator=(WidgetPicture&&) noexcept = default;

void WidgetPicture::clear() {
    if (kept_) kept_->valid = kept_->base_valid = false;
}

void WidgetPicture::draw(Canvas& target, const Rect& r, const Transform& t, const Key& key,
                         const Paint& paint, float margin) {
    draw_kept(target, r, t, key, paint, nullptr, nullptr, margin);
}

void WidgetPicture::draw(Canvas& target, const Rect& r, const Transform& t, const Key& key,
                         const Paint& paint, const Key& base_key, const Paint& base_paint,
                         float margin) {
    draw_kept(target, r, t, key, paint, &base_key, &base_paint, margin);
}

void WidgetPicture::draw_kept(Canvas& target, const Rect& r, const Transform& t, const Key& key,
                              const Paint& paint, const Key* base_key, const Paint* base_paint,
                              float margin) {
    reused_ = base_reused_ = false;
    const double s = t.xx;
    const bool plain = t.yx == 0.0 && t.xy == 0.0 && t.yy == s && s > 0.0 && std::isfinite(s) &&
                       std::isfinite(t.x0) && std::isfinite(t.y0);
    const double ox = r.x * s + t.x0, oy = r.y * s + t.y0;
    const double base_x = std::floor(ox), base_y = std::floor(oy);
    const double fx = ox - base_x, fy = oy - base_y;
    const double pad_d = std::ceil(std::max(double{margin}, 0.0) * s) + 1.0;
    const double wd = std::ceil(fx + r.w * s) + 2.0 * pad_d;
    const double hd = std::ceil(fy + r.h * s) + 2.0 * pad_d;
    if (!plain || !std::isfinite(ox) || !std::isfinite(oy) || std::fabs(ox) > 1e9 ||
        std::fabs(oy) > 1e9 || !(wd > 0.0 && hd > 0.0 && wd <= kMaxSide && hd <= kMaxSide)) {
        if (base_paint) (*base_paint)(target, t);
        paint(target, t);
        return;
    }
    const auto w = static_cast<int32_t>(wd), h = static_cast<int32_t>(hd);
    const auto pad = static_cast<int32_t>(pad_d);

    if (!kept_) kept_ = std::make_unique<Kept>();
    Kept& k = *kept_;
    const bool same_place = k.rect == r && k.scale == s && k.margin == margin &&
                            std::fabs(k.phase_x - fx) < kPhaseTolerance &&
                            std::fabs(k.phase_y - fy) < kPhaseTolerance && k.pixels.width() == w &&
                            k.pixels.height() == h;
    if (!same_place) k.valid = k.base_valid = false;
    if (k.valid && k.key == key) {
        reused_ = true;
    } else {
        // The control's top-left corner lands at (pad + fx, pad + fy) of the picture.
        const Transform at{s, 0.0, 0.0, s, t.x0 - (base_x - pad), t.y0 - (base_y - pad)};
        clear_for(k.pixels, k.canvas, w, h);
        if (base_paint) {
            if (k.base_valid && k.base_key == *base_key) {
                base_reused_ = true;
            } else {
                clear_for(k.base, k.base_canvas, w, h);
                paint_on(*k.base_canvas, at, *base_paint);
                k.base_key = *base_key;
                k.base_valid = true;
            }
            k.pixels.copy_from(k.base, k.base.bounds(), 0, 0);
        }
        paint_on(*k.canvas, at, paint);
        k.key = key;
        k.rect = r;
        k.scale = s;
        k.margin = margin;
        k.phase_x = fx;
        k.phase_y = fy;
        k.pad = pad;
        k.valid = true;
    }

    // A whole-pixel offset and no scaling: Cairo composites this as a plain source-over copy.
    cairo_t* cr = target.cr();
    const double dx = base_x - k.pad, dy = base_y - k.pad;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source_surface(cr, k.pixels.surface(), dx, dy);
    cairo_new_path(cr);
    cairo_rectangle(cr, dx, dy, w, h);
    cairo_fill(cr);
    cairo_restore(cr);
}

}  // namespace quillet
