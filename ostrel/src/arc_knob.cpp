/*
 * Gives each layout knob that has a turning sprite an ArcKnob, which paints the sprite, a lit cap
 * on hover or press, an accent arc from origin to value and, while pressed, an accent pointer.
 * Painting goes through a kept picture keyed on value, origin, hover and press, so the knob is
 * repainted only when one of these changes. The knobs built for one state share a single skin
 * cache.
 */
#include "ostrel/src/arc_knob.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ostrel/src/knob_look.h"
#include "quillet-core/layout.h"
#include "quillet-core/shapes.h"

namespace ostrel {

namespace {

namespace look = knob_look;

quillet::Color colour(const look::Rgba& c) {
    return quillet::Color::rgb8(c.r, c.g, c.b, c.a);
}

// A weak hold on the skin cache of the view being built: the knobs of one view share it, and
// it goes when they do.
struct SharedSkins {
    std::weak_ptr<quillet::SkinCache> cache;
    // Hands out the existing cache while any knob still holds it, and makes a new one once all of
    // them have let it go.
    std::shared_ptr<quillet::SkinCache> get() {
        std::shared_ptr<quillet::SkinCache> c = cache.lock();
        if (!c) {
            c = std::make_shared<quillet::SkinCache>();
            cache = c;
        }
        return c;
    }
};

}  // namespace

ArcKnob::ArcKnob(std::shared_ptr<quillet::SkinCache> skins, const quillet::Sprite& sprite)
    : skins_(std::move(skins)), sprite_(skins_->get(sprite)) {}

void ArcKnob::draw(quillet::Canvas& target, const quillet::Rect& rect,
                   const quillet::Transform& t) {
    draw_with_state(target, rect, t, {});
}

void ArcKnob::draw_with_state(quillet::Canvas& target, const quillet::Rect& r,
                              const quillet::Transform& t, const quillet::ControlState& s) {
    // The negated comparison also rejects NaN sizes.
    if (!(std::min(r.w, r.h) > 0.0f)) return;
    // Hover is bit 0 and press is bit 1 of the key's state.
    const quillet::WidgetPicture::Key key{quillet::unit(s.value), quillet::unit(s.origin),
                                          (s.hovered ? 1u : 0u) | (s.pressed ? 2u : 0u)};
    picture_.draw(
        target, r, t, key,
        [&](quillet::Canvas& c, const quillet::Transform& at) { paint(c, r, at, s); },
        quillet::SpriteKnob::turn_margin(r));
}

void ArcKnob::paint(quillet::Canvas& target, const quillet::Rect& r, const quillet::Transform& t,
                    const quillet::ControlState& s) {
    const float R = std::min(r.w, r.h) / 2.0f;
    if (!(R > 0.0f)) return;
    sprite_.paint(target, r, t, s);

    quillet::SavedContext saved(target, t);
    cairo_t* cr = target.cr();
    const quillet::Point c = r.centre();
    if (s.hovered || s.pressed) {
        const quillet::Color lit = colour(look::kLitCap);
        cairo_new_path(cr);
        cairo_arc(cr, c.x, c.y, look::kBodyRadius * R, 0.0, 2.0 * std::numbers::pi);
        target.set_color(lit);
        cairo_fill(cr);
    }

    // The value arc from the origin to the value, over the body's track.
    const float half = look::kSweep / 2.0f;
    // Unit values map linearly onto a sweep centred on angle 0: 0 gives -half, 1 gives +half and
    // 0.5 gives the middle.
    const float a0 = quillet::unit(s.origin) * look::kSweep - half;
    const float a1 = quillet::unit(s.value) * look::kSweep - half;
    const float lo = std::min(a0, a1), hi = std::max(a0, a1);
    // A value sitting at its origin therefore draws no arc.
    if (hi - lo > 0.01f) {
        quillet::stroke_arc(cr, c, look::kTrackRadius * R, lo, hi,
                            quillet::arc_segments(hi - lo, R, t.pixel_scale()),
                            look::kTrackWidth * R, colour(look::kAccent));
    }

    if (s.pressed) {
        const quillet::Point from = quillet::polar(c, look::kPointerFrom * R, a1);
        const quillet::Point to = quillet::polar(c, look::kPointerTo * R, a1);
        cairo_new_path(cr);
        cairo_move_to(cr, from.x, from.y);
        cairo_line_to(cr, to.x, to.y);
        quillet::stroke_path(cr, colour(look::kAccent),
                             std::max(look::kPointerMinWidth, look::kPointerWidth * R),
                             CAIRO_LINE_CAP_ROUND);
    }
}

void install_arc_knobs(quillet::EditorState& state) {
    auto skins = std::make_shared<SharedSkins>();
    for (const quillet::Control& c : state.layout().controls) {
        const quillet::Sprite* sprite = c.sprite;
        // Only knobs whose sprite has a positive period and at least the body and pointer layers
        // get an ArcKnob; the others are left as they are.
        if (c.kind != static_cast<uint16_t>(quillet::Kind::Knob) || sprite == nullptr ||
            !(sprite->period > 0.0f) || sprite->layers.size() < 2)
            continue;
        // Each factory call asks the shared holder for the cache, so a knob made while another one
        // lives reuses that knob's cache.
        state.set_widget(c.index, [skins, sprite](quillet::EditorState&) {
            return std::make_shared<ArcKnob>(skins->get(), *sprite);
        });
    }
}

}  // namespace ostrel
