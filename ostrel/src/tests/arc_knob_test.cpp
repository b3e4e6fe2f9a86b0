// The synthesizer's knobs show their value as an accent arc over the sprite's track: it starts
// at the origin (7 o'clock, or 12 o'clock for a bipolar parameter) and ends at the value, at
// every zoom, and the editor gives every sprite knob of the layout this look.

#include "ostrel/src/arc_knob.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string_view>

#include "ostrel/src/editor_layout.h"
#include "ostrel/src/knob_look.h"
#include "ostrel/src/synth_editor.h"
#include "quillet-bridge/engine_link.h"
#include "quillet-bridge/null_link.h"
#include "quillet-core/embedded_raster.h"
#include "quillet-core/shapes.h"
#include "quillet/editor_view.h"

namespace ostrel {
namespace {

using quillet::Point;
using quillet::Rect;
using quillet::Rgba8;

// The accent red against the grey track and dark body: red well above green and blue (at zoom
// 0.75 the arc is under 1.5 pixels wide, so its pixels are partly covered).
bool accent(const Rgba8& p) {
    return p.r > 120 && p.r > p.g + 70 && p.r > p.b + 70;
}

std::string show(const Rgba8& p) {
    return "(" + std::to_string(p.r) + ", " + std::to_string(p.g) + ", " + std::to_string(p.b) +
           ", " + std::to_string(p.a) + ")";
}

// The pixel under a layout point of a target drawn through `t`.
Rgba8 pixel_at(const quillet::Pixmap& target, const quillet::Transform& t, Point p) {
    const Point q = t.apply(p);
    return target.pixel(static_cast<int32_t>(std::floor(q.x)),
                        static_cast<int32_t>(std::floor(q.y)));
}

struct Placement {
    double scale, tx, ty;
};
// Zooms 0.75 to 2, each with the knob at a fractional position inside a tile that starts
// elsewhere, as the compositor draws it.
constexpr Placement kPlacements[] = {{0.75, -3, -5}, {1.0, 0, 0}, {1.5, -7, -2}, {2.0, -11, -9}};

TEST(ArcKnob, ArcRunsFromTheOriginToTheValue) {
    const quillet::Sprite& sprite = *sprite_named("knob_30");
    const Rect r{20.5f, 10.25f, 30, 30};  // R 15: the arc at 13.2, 1.8 wide
    const Point c = r.centre();
    const float arc = knob_look::kTrackRadius * 15.0f;
    struct Look {
        float deg;
        bool lit;
    };
    struct Case {
        float value, origin;
        std::vector<Look> looks;
    };
    const Case cases[] = {
        // unipolar: lit from 7 o'clock (-135 degrees) to the value
        {0.5f, 0.0f, {{-128, true}, {-60, true}, {-8, true}, {12, false}, {120, false}}},
        {1.0f, 0.0f, {{-128, true}, {0, true}, {128, true}}},
        {0.2f, 0.0f, {{-128, true}, {-90, true}, {-72, false}, {0, false}}},
        // bipolar: from 12 o'clock toward the value, either way
        {0.75f, 0.5f, {{-12, false}, {8, true}, {60, true}, {80, false}, {-120, false}}},
        {0.25f, 0.5f, {{-80, false}, {-60, true}, {-8, true}, {12, false}}},
        // nothing to light: no arc at all, not even the dot of a rounded end
        {0.0f, 0.0f, {{-135, false}, {-128, false}, {0, false}}},
        {0.5f, 0.5f, {{0, false}, {-8, false}, {8, false}}},
    };
    for (const Placement& pl : kPlacements) {
        const quillet::Transform t = quillet::Transform::scale_translate(pl.scale, pl.tx, pl.ty);
        for (const Case& k : cases) {
            ArcKnob knob(std::make_shared<quillet::SkinCache>(), sprite);
            quillet::Pixmap target(140, 110);
            target.fill(target.bounds(), quillet::Color::rgb8(28, 28, 32));
            {
                quillet::Canvas canvas(target);
                knob.draw_with_state(canvas, r, t, {k.value, k.origin});
            }
            for (const Look& l : k.looks) {
                const Rgba8 p = pixel_at(target, t, quillet::polar(c, arc, l.deg));
                EXPECT_EQ(accent(p), l.lit)
                    << "zoom " << pl.scale << " value " << k.value << " origin " << k.origin
                    << " at " << l.deg << " degrees: " << show(p);
            }
        }
    }
}

TEST(ArcKnob, PressedPointerTakesTheAccentAndHoverLightensTheCap) {
    const quillet::Sprite& sprite = *sprite_named("knob_30");
    const Rect r{0, 0, 30, 30};
    const Point c = r.centre();
    const float a = 0.3f * 270 - 135;  // the pointer's angle at 0.3
    const quillet::Transform t = quillet::Transform::scale_translate(2.0, 0, 0);
    auto draw = [&](const quillet::ControlState& s) {
        ArcKnob knob(std::make_shared<quillet::SkinCache>(), sprite);
        quillet::Pixmap target(60, 60);
        quillet::Canvas canvas(target);
        knob.draw_with_state(canvas, r, t, s);
        canvas.flush();
        return target;
    };
    const quillet::Pixmap plain = draw({0.3f});
    const quillet::Pixmap hovered = draw({0.3f, 0, 0, true});
    const quillet::Pixmap pressed = draw({0.3f, 0, 0, true, true});
    const Point on_pointer = quillet::polar(c, 0.4f * 15, a);
    const Point on_cap = quillet::polar(c, 0.4f * 15, a + 180);
    const Rgba8 pointer = pixel_at(plain, t, on_pointer);
    EXPECT_GT(pointer.g, 200) << "a light pointer: " << show(pointer);
    EXPECT_GT(pixel_at(hovered, t, on_pointer).g, 200);
    EXPECT_TRUE(accent(pixel_at(pressed, t, on_pointer))) << show(pixel_at(pressed, t, on_pointer));
    EXPECT_GT(pixel_at(hovered, t, on_cap).g, pixel_at(plain, t, on_cap).g + 4);
    EXPECT_EQ(pixel_at(pressed, t, on_cap), pixel_at(hovered, t, on_cap));
}

TEST(ArcKnob, EverySpriteKnobOfTheEditorShowsItsValueArc) {
    SynthEditor editor =
        make_synth_editor(std::make_unique<quillet::bridge::NullLink>(), "ostrel", "0.1.7");
    quillet::EditorState& state = *editor.state;
    quillet::EditorView view(state, std::make_unique<quillet::EmbeddedRaster>(FACEPLATE));
    const float zoom = 1.5f;
    view.set_scale(zoom);
    quillet::Pixmap frame(1680, 819);
    const quillet::Transform t = quillet::Transform::scale_translate(zoom, 0, 0);
    int knobs = 0;
    for (const quillet::Control& c : LAYOUT.controls) {
        if (c.kind != static_cast<uint16_t>(quillet::Kind::Knob) || c.page) continue;
        ++knobs;
        const auto params = state.controller().binding(c.index).params();
        ASSERT_FALSE(params.empty()) << c.name;
        // At the top of its range: lit up to 5 o'clock whatever its origin.
        state.set_param_normalized(params.front(), 1.0f);
    }
    view.tick(state, 1000.0);
    view.render(state, frame);
    for (const quillet::Control& c : LAYOUT.controls) {
        if (c.kind != static_cast<uint16_t>(quillet::Kind::Knob) || c.page) continue;
        const auto params = state.controller().binding(c.index).params();
        if (state.controller().binding(c.index).display(state.model()).dimmed) continue;
        const float R = std::min(c.rect.w, c.rect.h) / 2;
        const float arc = knob_look::kTrackRadius * R;
        const Rgba8 end = pixel_at(frame, t, quillet::polar(c.rect.centre(), arc, 120));
        EXPECT_TRUE(accent(end)) << c.name << " " << show(end);
        const bool bipolar = state.model().origin(params.front()) == 0.5f;
        const Rgba8 left = pixel_at(frame, t, quillet::polar(c.rect.centre(), arc, -90));
        EXPECT_EQ(accent(left), !bipolar) << c.name << " " << show(left);
    }
    EXPECT_GT(knobs, 30);

    // A value that changes afterwards repaints the knob with its new arc: the resonance knob at
    // the bottom of its range shows no arc at all.
    for (const quillet::Control& c : LAYOUT.controls) {
        if (c.name != "filter_resonance") continue;
        state.set_param_normalized(state.controller().binding(c.index).params().front(), 0.0f);
        view.tick(state, 1016.0);
        view.render(state, frame);
        const float arc = knob_look::kTrackRadius * c.rect.w / 2;
        for (const float deg : {-90.0f, 0.0f, 120.0f})
            EXPECT_FALSE(accent(pixel_at(frame, t, quillet::polar(c.rect.centre(), arc, deg))))
                << deg;
    }
}

}  // namespace
}  // namespace ostrel
