#include "quillet-core/sprite_widgets.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include "quillet-core/check.h"
#include "quillet-core/fader_geometry.h"
#include "quillet-core/shapes.h"

namespace quillet {

namespace {

// Cairo wants a mutable surface to read from; drawing only reads the picture's pixels, and the
// surface is made once and kept by the pixmap.
cairo_surface_t* source_of(const Pixmap& picture) {
    return const_cast<Pixmap&>(picture).surface();
}

// Draws the picture through `m` (picture pixels to target pixels). The area filled is the
// bounding box on the target, in whole pixels, of `part` (picture pixels; the whole picture when
// empty), with the picture as a pattern that is transparent beyond its edges: Cairo then
// composites an upright box from a transformed source instead of rasterising the picture's
// turned outline as a polygon, which for a turned layer costs several times as much and covers
// the same pixels. A `part` holding every pixel that is not transparent, grown by one for the
// bilinear filter's reach, gives the same picture as the whole.
void paint_picture(Canvas& target, const Pixmap& picture, const Transform& m, PhysRect part = {}) {
    if (picture.empty()) return;
    if (part.empty()) part = picture.bounds();
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    bool first = true;
    for (const double px : {double(part.x), double(part.right())})
        for (const double py : {double(part.y), double(part.bottom())}) {
            const double x = m.xx * px + m.xy * py + m.x0, y = m.yx * px + m.yy * py + m.y0;
            if (first) {
                x0 = x1 = x, y0 = y1 = y, first = false;
            } else {
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y),
                y1 = std::max(y1, y);
            }
        }
    if (!(std::isfinite(x0) && std::isfinite(x1) && std::isfinite(y0) && std::isfinite(y1))) return;
    cairo_t* cr = target.cr();
    cairo_save(cr);
    target.set_transform(m);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source_surface(cr, source_of(picture), 0.0, 0.0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_NONE);
    cairo_identity_matrix(cr);
    cairo_new_path(cr);
    const double left = std::floor(x0), top = std::floor(y0);
    cairo_rectangle(cr, left, top, std::ceil(x1) - left, std::ceil(y1) - top);
    cairo_fill(cr);
    cairo_restore(cr);
}

// `t` applied after a clockwise turn of `deg` degrees about the layout point `c`.
Transform turned_about(const Transform& t, Point c, double deg) {
    const double a = deg * std::numbers::pi / 180.0;
    const double cs = std::cos(a), sn = std::sin(a);
    const Transform m = t.pre_translate(c.x, c.y);
    const Transform r{m.xx * cs + m.xy * sn,
                      m.yx * cs + m.yy * sn,
                      -m.xx * sn + m.xy * cs,
                      -m.yx * sn + m.yy * cs,
                      m.x0,
                      m.y0};
    return r.pre_translate(-c.x, -c.y);
}

// The pixel scale the layers are fetched at; none (nothing to draw) for a degenerate map.
bool pixel_scale_of(const Transform& t, float& s) {
    s = static_cast<float>(t.pixel_scale());
    return s > 0.0f && std::isfinite(s);
}

// "{widget} sprite "{name}" {problem}"
[[noreturn]] void bad_sprite(std::string_view widget, const Sprite& sprite,
                             std::string_view problem) {
    std::string m;
    m.append(widget).append(" sprite \"").append(sprite.name).append("\" ").append(problem);
    programming_error(m);
}

int rounded(float v) {
    return static_cast<int>(std::lround(v));
}

}  // namespace

void draw_layer(Canvas& target, const Pixmap& picture, const Transform& t, float x, float y,
                float scale) {
    paint_picture(target, picture, t.pre_translate(x, y).pre_scale(1.0 / scale));
}

SpriteKnob::SpriteKnob(std::shared_ptr<SkinRaster> raster)
    : raster_(std::move(raster)),
      sweep_(raster_->sprite().sweep),
      period_(raster_->sprite().period) {
    const size_t n = raster_->layer_count();
    if (period_ > 0.0f && n < 2)
        bad_sprite("knob", raster_->sprite(), "turns with a period and needs at least 2 layers");
    if (n < 1) bad_sprite("knob", raster_->sprite(), "has no layers");
}

PhysRect SpriteKnob::visible_part(size_t layer, float scale, const Pixmap& picture) {
    // A layer's pixels at one scale never change, so its visible part is found once.
    for (const VisiblePart& v : visible_)
        if (v.layer == layer && v.scale == scale) return v.part;
    int32_t x0 = picture.width(), y0 = picture.height(), x1 = -1, y1 = -1;
    for (int32_t y = 0; y < picture.height(); ++y)
        for (int32_t x = 0; x < picture.width(); ++x)
            if (picture.word(x, y) >> 24) {
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    // Nothing visible: a one-pixel part draws nothing, like the whole would.
    const PhysRect part =
        x1 < 0 ? PhysRect{0, 0, 1, 1}
               : PhysRect{x0, y0, x1 - x0 + 1, y1 - y0 + 1}.grown(1).intersect(picture.bounds());
    if (visible_.size() >= 4) visible_.erase(visible_.begin());
    visible_.push_back({layer, scale, part});
    return part;
}

float SpriteKnob::turn_margin(const Rect& r) {
    return 0.21f * std::max(r.w, r.h);
}

void SpriteKnob::draw(Canvas& target, const Rect& r, const Transform& t, const ControlState& st) {
    float s;
    if (!pixel_scale_of(t, s)) return;
    // The layers of one scale never change, so the value is all the picture depends on.
    picture_.draw(
        target, r, t, {unit(st.value)},
        [&](Canvas& c, const Transform& at) { paint(c, r, at, st); }, turn_margin(r));
}

void SpriteKnob::paint(Canvas& target, const Rect& r, const Transform& t, const ControlState& st) {
    float s;
    if (!pixel_scale_of(t, s)) return;
    raster_->prepare(s);
    const int n = static_cast<int>(raster_->layer_count());
    const float v = unit(st.value);
    const float a = (v - 0.5f) * sweep_;
    const Point c = r.centre();
    auto turning = [&](size_t layer) {
        const Transform m = turned_about(t, c, a).pre_translate(r.x, r.y).pre_scale(1.0 / s);
        const Pixmap& picture = raster_->layer(layer, s);
        paint_picture(target, picture, m, visible_part(layer, s, picture));
    };
    if (period_ > 0.0f) {
        float m = std::fmod(a, period_);
        if (m < 0.0f) m += period_;
        const int f = 1 + rounded(m / period_ * static_cast<float>(n - 1)) % (n - 1);
        draw_layer(target, raster_->layer(f, s), t, r.x, r.y, s);
        turning(0);
    } else if (n < 3) {
        draw_layer(target, raster_->layer(0, s), t, r.x, r.y, s);
        if (n == 2) turning(1);
    } else {
        const int f = std::min(rounded(static_cast<float>(n - 1) * v), n - 1);
        draw_layer(target, raster_->layer(f, s), t, r.x, r.y, s);
    }
}

SpriteFader::SpriteFader(std::shared_ptr<SkinRaster> raster, bool selector_mode)
    : raster_(std::move(raster)), selector_mode_(selector_mode) {
    if (raster_->layer_count() < 1) bad_sprite("fader", raster_->sprite(), "has no layers");
}

bool SpriteFader::draws_dimmed() const {
    return raster_->layer_count() == 4 && !selector_mode_;
}

void SpriteFader::draw(Canvas& target, const Rect& r, const Transform& t, const ControlState& st) {
    float s;
    if (!pixel_scale_of(t, s)) return;
    raster_->prepare(s);
    const size_t n = raster_->layer_count();
    const FaderGeometry g = FaderGeometry::of(r);
    const Rect cap = g.cap(st.value);
    const bool four = n == 4;

    if (n == 1) {
        if (selector_mode_) {
            draw_fader_slot(target, r, t, st.value, palette[0], nullptr);
            draw_selector_marks(target, r, t, st.steps, marks);
        } else {
            draw_fader_slot(target, r, t, st.value, palette[0], &palette[1]);
        }
    } else {
        draw_layer(target, raster_->layer(0, s), t, r.x, r.y, s);
    }

    if (n > 2 && !(four && st.dimmed)) {
        // The lit track shows from the cap's centre down, as a pattern placed at the control's
        // top-left one picture pixel per target pixel.
        const Pixmap& lit = raster_->layer(1, s);
        const float from = cap.y + cap.h / 2.0f;
        const float to = r.y + r.h;
        if (to > from && !lit.empty()) {
            cairo_t* cr = target.cr();
            cairo_save(cr);
            target.set_transform(t.pre_translate(r.x, r.y).pre_scale(1.0 / s));
            cairo_set_source_surface(cr, source_of(lit), 0.0, 0.0);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
            cairo_new_path(cr);
            cairo_rectangle(cr, 0.0, (from - r.y) * s, r.w * s, (to - from) * s);
            cairo_fill(cr);
            cairo_restore(cr);
        }
    }

    const size_t cap_layer = four ? (st.dimmed ? 3 : 2) : n - 1;
    draw_layer(target, raster_->layer(cap_layer, s), t, r.x, cap.y, s);
}

SpriteSwitch::SpriteSwitch(std::shared_ptr<SkinRaster> raster) : raster_(std::move(raster)) {
    if (raster_->layer_count() < 2)
        bad_sprite("switch", raster_->sprite(), "needs at least 2 layers");
}

void SpriteSwitch::draw(Canvas& target, const Rect& r, const Transform& t, const ControlState& st) {
    float s;
    if (!pixel_scale_of(t, s)) return;
    raster_->prepare(s);
    const int n = static_cast<int>(raster_->layer_count());
    const float v = unit(st.value);
    const int f =
        n == 2 ? (v >= 0.5f ? 1 : 0) : std::min(rounded(static_cast<float>(n - 1) * v), n - 1);
    draw_layer(target, raster_->layer(f, s), t, r.x, r.y, s);
}

SpriteTab::SpriteTab(std::shared_ptr<SkinRaster> raster) : raster_(std::move(raster)) {
    if (raster_->layer_count() < 1) bad_sprite("tab", raster_->sprite(), "has no layers");
}

void SpriteTab::draw(Canvas& target, const Rect& r, const Transform& t, const ControlState& st) {
    float s;
    if (!pixel_scale_of(t, s)) return;
    raster_->prepare(s);
    const int n = static_cast<int>(raster_->layer_count());
    int f =
        n < 4 ? (st.selected ? 1 : 0) : (unit(st.value) >= 0.5f ? 1 : 0) + (st.selected ? 2 : 0);
    // A 1-layer tab has no selected picture: it shows its only one.
    f = std::min(f, n - 1);
    draw_layer(target, raster_->layer(f, s), t, r.x, r.y, s);
}

}  // namespace quillet
