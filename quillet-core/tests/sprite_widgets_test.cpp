/*
 * Checks the sprite-backed controls. Each test builds a TestSprite of plain coloured layers, wraps
 * its cached raster in a SpriteSwitch, SpriteTab, SpriteKnob or SpriteFader, draws it for a given
 * ControlState and scale, and reads pixels back. Layers are told apart by colour through shown, so
 * a pixel names the frame that was picked. The tests pin pixel alignment, frame choice from value,
 * selection and dimming, knob rotation against a hand-made Cairo reference, the fader's track and
 * cap layout, and the errors for sprites with too few layers.
 */
#include "quillet-core/sprite_widgets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <numbers>

#include "quillet-core/shapes.h"
#include "test_sprite.h"
#include "widget_probe.h"

namespace quillet {
namespace {

// Gives each layer index its own colour; for indices 0 to 4 every channel stays within 0..255 and
// no two colours match, so shown can name the layer.
Color layer_colour(int i) {
    return Color::rgb8(20 + 45 * i, 200 - 35 * i, 30 + 20 * i);
}
const Color kCorner = Color::rgb8(250, 250, 0);
const Color kClear{0, 0, 0, 0};

std::vector<TestLayer> plain_layers(int n, float w, float h) {
    std::vector<TestLayer> v;
    for (int i = 0; i < n; ++i) v.push_back(solid_layer(w, h, layer_colour(i), kCorner));
    return v;
}

// Which of the plain layers shows at a point, -1 for none.
int shown(const Rgba8& px, int layers) {
    // Uses a tolerance of 1 per channel; the first matching index wins, and a blended or clear
    // pixel gives -1.
    for (int i = 0; i < layers; ++i)
        if (shows(px, layer_colour(i), 1)) return i;
    return -1;
}

TEST(SpriteWidgets, LayersLandOnePicturePixelPerTargetPixel) {
    // An 8 by 8 control at (3, 5), with the tile starting elsewhere at scale 2.
    struct Case {
        double scale, tx, ty;
    };
    for (const Case& c : {Case{1, 0, 0}, Case{2, -2, -4}, Case{2, 0, 0}}) {
        TestSprite s("sw", plain_layers(2, 8, 8));
        SkinCache cache;
        SpriteSwitch sw(cache.get(s.sprite()));
        Probe p(40, 40, c.scale, c.tx, c.ty);
        p.draw(sw, {3, 5, 8, 8}, {1.0f});
        // This is the target pixel of the control's top-left: at scale 2 with offset (-2, -4) it
        // is (3×2−2, 5×2−4) = (4, 6), and the 8-unit control covers 16 pixels, half of them 8.
        const int x0 = static_cast<int>(3 * c.scale + c.tx),
                  y0 = static_cast<int>(5 * c.scale + c.ty);
        const int size = static_cast<int>(8 * c.scale), half = size / 2;
        const Pixmap& t = p.target;
        // Value 1 picks layer 1, whose top-left quadrant is kCorner; tolerance 0 means picture
        // pixels were copied one to one, with no blending at the quadrant's edge or at the
        // control's border.
        EXPECT_TRUE(shows(t.pixel(x0, y0), kCorner, 0)) << c.scale;
        EXPECT_TRUE(shows(t.pixel(x0 + half - 1, y0 + half - 1), kCorner, 0)) << c.scale;
        EXPECT_TRUE(shows(t.pixel(x0 + half, y0 + half - 1), layer_colour(1), 0)) << c.scale;
        EXPECT_TRUE(shows(t.pixel(x0 + half - 1, y0 + half), layer_colour(1), 0)) << c.scale;
        EXPECT_TRUE(shows(t.pixel(x0 + size - 1, y0 + size - 1), layer_colour(1), 0)) << c.scale;
        EXPECT_TRUE(shows(t.pixel(x0 - 1, y0), kClear, 0)) << c.scale;
        EXPECT_TRUE(shows(t.pixel(x0, y0 - 1), kClear, 0)) << c.scale;
        EXPECT_TRUE(shows(t.pixel(x0 + size, y0 + size - 1), kClear, 0)) << c.scale;
        EXPECT_TRUE(shows(t.pixel(x0 + size - 1, y0 + size), kClear, 0)) << c.scale;
    }
}

TEST(SpriteSwitch, FrameFollowsTheValue) {
    struct Case {
        int layers;
        float value;
        int want;
    };
    // The expected frames step like value times (layers − 1), rounded half up and clamped: 0.6
    // with 5 layers is 2.4, so frame 2; 0.75 with 3 layers is 1.5, so frame 2; values of 7 and −1
    // clamp to the last and first frames.
    const Case cases[] = {{2, 0.49f, 0}, {2, 0.5f, 1},  {2, 1.0f, 1},  {5, 0.6f, 2}, {5, 0.0f, 0},
                          {5, 1.0f, 4},  {3, 0.74f, 1}, {3, 0.75f, 2}, {3, 7.0f, 2}, {3, -1.0f, 0}};
    for (const Case& c : cases) {
        TestSprite s("sw", plain_layers(c.layers, 8, 8));
        SkinCache cache;
        SpriteSwitch sw(cache.get(s.sprite()));
        Probe p(20, 20, 1.0);
        // Point (6, 6) lies in the bottom-right quadrant, where each layer shows its own colour
        // rather than kCorner.
        p.draw(sw, {0, 0, 8, 8}, {c.value});
        EXPECT_EQ(shown(p.at({6, 6}), c.layers), c.want) << c.layers << " layers at " << c.value;
    }
}

TEST(SpriteTab, FrameFollowsSelectionAndValue) {
    struct Case {
        int layers;
        bool selected;
        float value;
        int want;
    };
    // With 4 layers the frame is 2 for selected plus 1 for value 1; with 2 layers only selection
    // counts, picking 1 or 0; a 3-layer sprite, selected at value 1, shows layer 1; a single layer
    // is used for every state.
    const Case
        cases[] = {{4, true, 1, 3},  {4, false, 1, 1}, {4, true, 0, 2},
                   {4, false, 0, 0}, {2, true, 0, 1},  {2, false, 1, 0},
                   {3, true, 1, 1},  {1, true, 1, 0}};  // a single picture serves both states
    for (const Case& c : cases) {
        TestSprite s("tab", plain_layers(c.layers, 8, 8));
        SkinCache cache;
        SpriteTab tab(cache.get(s.sprite()));
        Probe p(20, 20, 2.0);
        ControlState st{c.value};
        st.selected = c.selected;
        p.draw(tab, {0, 0, 8, 8}, st);
        EXPECT_EQ(shown(p.at({6, 6}), c.layers), c.want)
            << c.layers << " layers, selected " << c.selected << ", value " << c.value;
    }
}

// A turning layer: clear, with a white bar from the centre toward 12 o'clock.
TestLayer pointer_layer(float size) {
    // The bar is 4 units wide around the centre column and runs from 1 unit below the top to 1
    // unit short of the centre, so after turning it covers radii 1 to size/2 − 1 in the pointed
    // direction.
    return {size, size, [=](float x, float y) {
                return (std::fabs(x - size / 2) < 2 && y > 1 && y < size / 2 - 1)
                           ? Color::rgb8(255, 255, 255)
                           : Color{0, 0, 0, 0};
            }};
}

TEST(SpriteKnob, PeriodicSpritePicksAFrameAndTurnsLayerZero) {
    // layer 0 turns; layers 1..4 are the fixed frames within one turn of 360 degrees
    std::vector<TestLayer> layers{pointer_layer(20)};
    for (int i = 1; i <= 4; ++i)
        layers.push_back(solid_layer(20, 20, layer_colour(i), layer_colour(i)));
    // Sweep 270 with period 360 turns the pointer by (value − 0.5) × 270 degrees, so value 1 gives
    // 135 and 5/6 gives 90; the cases expect frames 1, 2, 3 and 4 at 0, 90, 135 and −135 degrees.
    TestSprite s("knob", layers, 270, 360);
    struct Case {
        float value;
        int frame;
        float angle;
    };
    const Case cases[] = {{0.5f, 1, 0}, {1.0f, 3, 135}, {0.0f, 4, -135}, {5.0f / 6.0f, 2, 90}};
    for (const double scale : {1.0, 2.0}) {
        for (const Case& c : cases) {
            SkinCache cache;
            SpriteKnob knob(cache.get(s.sprite()));
            Probe p(60, 60, scale);
            const Rect r{0, 0, 20, 20};
            p.draw(knob, r, {c.value});
            // (17, 17) lies beyond the pointer bar's reach, so only the picked frame shows there.
            EXPECT_EQ(shown(p.at({17, 17}), 5), c.frame) << c.value;
            EXPECT_TRUE(shows(p.at(polar(r.centre(), 5, c.angle)), Color::rgb8(255, 255, 255), 2))
                << c.value << " at scale " << scale;
            EXPECT_EQ(shown(p.at(polar(r.centre(), 5, c.angle + 180)), 5), c.frame) << c.value;
        }
    }
}

TEST(SpriteKnob, TurnedLayerDrawsEveryVisiblePixelOfItsPicture) {
    // Only the visible part of the turning layer goes through the rotation; the result must be
    // the whole picture turned, drawn here the plain way: its outline filled with the picture.
    TestSprite s("knob", {pointer_layer(20), solid_layer(20, 20, layer_colour(1), kCorner)}, 270,
                 360);
    for (const double scale : {1.0, 2.0}) {
        for (const float v : {0.0f, 0.3f, 0.5f, 0.8f, 1.0f}) {
            SkinCache cache;
            auto raster = cache.get(s.sprite());
            SpriteKnob knob(raster);
            // A fractional origin and a −1 pixel offset keep the picture's pixels off the target
            // grid, so the knob's resampling is exercised.
            const Rect r{3.25f, 2.5f, 20, 20};
            const Transform t = Transform::scale_translate(scale, -1, 0);
            Pixmap drawn(60, 60), whole(60, 60);
            {
                Canvas c(drawn);
                knob.paint(c, r, t, {v});
            }
            {
                Canvas c(whole);
                // The reference reads its rasters from the same cache entry the knob uses: layer 1
                // is placed as the fixed frame, and layer 0 is turned about the rectangle's
                // centre.
                raster->prepare(static_cast<float>(scale));
                draw_layer(c, raster->layer(1, static_cast<float>(scale)), t, r.x, r.y,
                           static_cast<float>(scale));
                const Pixmap& turning = raster->layer(0, static_cast<float>(scale));
                cairo_t* cr = c.cr();
                // This is the angle in radians: value 0.8 gives 0.3 × 270 = 81 degrees, about
                // 1.41.
                const double a = (v - 0.5) * 270 * std::numbers::pi / 180;
                c.set_transform(t);
                cairo_translate(cr, r.centre().x, r.centre().y);
                cairo_rotate(cr, a);
                cairo_translate(cr, -r.w / 2, -r.h / 2);
                // This scale maps picture pixels back to layout units, so after the centring
                // translate a 40-pixel picture at scale 2 covers the 20-unit rectangle.
                cairo_scale(cr, 1 / scale, 1 / scale);
                cairo_set_source_surface(cr, const_cast<Pixmap&>(turning).surface(), 0, 0);
                cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
                cairo_rectangle(cr, 0, 0, turning.width(), turning.height());
                cairo_fill(cr);
            }
            int worst = 0;
            for (int32_t y = 0; y < 60; ++y)
                for (int32_t x = 0; x < 60; ++x) {
                    const Rgba8 a = drawn.pixel(x, y), b = whole.pixel(x, y);
                    worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g),
                                      std::abs(a.b - b.b), std::abs(a.a - b.a)});
                }
            EXPECT_LE(worst, 2) << "value " << v << " at scale " << scale;
        }
    }
}

// With period 0 and two layers, layer 0 stays fixed and layer 1 turns, so the body colour shows
// opposite the pointer.
TEST(SpriteKnob, WithoutAPeriod) {
    // two layers: a fixed body and a turning pointer
    TestSprite two(
        "two", {solid_layer(20, 20, layer_colour(0), layer_colour(0)), pointer_layer(20)}, 270, 0);
    for (const float v : {0.0f, 0.5f, 1.0f}) {
        SkinCache cache;
        SpriteKnob knob(cache.get(two.sprite()));
        Probe p(30, 30, 1.0);
        p.draw(knob, {0, 0, 20, 20}, {v});
        const float a = (v - 0.5f) * 270;
        EXPECT_TRUE(shows(p.at(polar({10, 10}, 5, a)), Color::rgb8(255, 255, 255), 2)) << v;
        EXPECT_EQ(shown(p.at(polar({10, 10}, 5, a + 180)), 1), 0) << v;
    }
    // a film strip: one picture per position
    TestSprite strip("strip", plain_layers(4, 10, 10), 270, 0);
    struct Case {
        float value;
        int frame;
    };
    // With more layers and no period nothing turns and each layer is a position; the expected
    // frames match value × 3 rounded half up, so 0.3 gives 0.9 and frame 1, and 0.5 gives 1.5 and
    // frame 2.
    for (const Case& c : {Case{0, 0}, Case{0.3f, 1}, Case{0.5f, 2}, Case{1, 3}}) {
        SkinCache cache;
        SpriteKnob knob(cache.get(strip.sprite()));
        Probe p(30, 30, 2.0);
        p.draw(knob, {0, 0, 10, 10}, {c.value});
        EXPECT_EQ(shown(p.at({8, 8}), 4), c.frame) << c.value;
    }
}

// A fader sprite of n layers on a 10 by 40 control: cap 6 high, travel 34.
struct FaderSprite {
    explicit FaderSprite(int n) : sprite("fader", layers(n)) {}
    // For 4 layers, layers 2 and 3 are 6-high caps; otherwise only the last layer is a cap, and
    // the others are 40-high track pictures.
    static std::vector<TestLayer> layers(int n) {
        std::vector<TestLayer> v;
        for (int i = 0; i < n; ++i) {
            const bool cap = (n == 4 && i >= 2) || i == n - 1;
            v.push_back(solid_layer(10, cap ? 6 : 40, layer_colour(i), layer_colour(i)));
        }
        return v;
    }
    TestSprite sprite;
};

TEST(SpriteFader, TrackLitTrackAndCapByLayerCountAndDimming) {
    struct Case {
        int layers;
        bool dimmed;
        int above_cap, cap, below_cap;
    };
    // Value 0.5 puts the 6-high cap halfway along the 34 units of travel, at 17 to 23; the probes
    // at 17.2 and 22.8 sit just inside it, and those at 16.5 and 23.5 just outside.
    const Case cases[] = {
        {4, false, 0, 2, 1},                      // track, lit track, cap, dimmed cap
        {4, true, 0, 3, 0},                       // dimmed: the dimmed cap and no lit track
        {3, false, 0, 2, 1}, {3, true, 0, 2, 1},  // only a 4-layer sprite has a dimmed look
        {2, false, 0, 1, 0},
    };
    for (const double scale : {1.0, 2.0}) {
        for (const Case& c : cases) {
            FaderSprite s(c.layers);
            SkinCache cache;
            SpriteFader fader(cache.get(s.sprite.sprite()), false);
            Probe p(40, 100, scale);
            ControlState st{0.5f};  // cap from 17 to 23
            st.dimmed = c.dimmed;
            p.draw(fader, {0, 0, 10, 40}, st);
            EXPECT_EQ(shown(p.at({5, 10}), c.layers), c.above_cap) << c.layers << c.dimmed;
            EXPECT_EQ(shown(p.at({5, 17.2f}), c.layers), c.cap) << c.layers << c.dimmed;
            EXPECT_EQ(shown(p.at({5, 22.8f}), c.layers), c.cap) << c.layers << c.dimmed;
            EXPECT_EQ(shown(p.at({5, 23.5f}), c.layers), c.below_cap) << c.layers << c.dimmed;
            EXPECT_EQ(shown(p.at({5, 39.5f}), c.layers), c.below_cap) << c.layers << c.dimmed;
            EXPECT_EQ(shown(p.at({5, 16.5f}), c.layers), c.above_cap) << c.layers << c.dimmed;
        }
    }
}

TEST(SpriteFader, SingleLayerCapOverADrawnSlot) {
    for (const bool selector : {false, true}) {
        FaderSprite s(1);
        SkinCache cache;
        SpriteFader fader(cache.get(s.sprite.sprite()), selector);
        Probe p(40, 160, 4.0);
        // With one layer the picture is only the cap, centred at y 20; the slot around it is drawn
        // in Fader::default_palette colours.
        p.draw(fader, {0, 0, 10, 40}, {0.5f, 0, 5});
        EXPECT_EQ(shown(p.at({5, 20}), 1), 0);
        EXPECT_TRUE(shows(p.at({5, 10}), Fader::default_palette[0]));
        // the value fill only as a fader, the marks only as a selector
        EXPECT_TRUE(shows(p.at({5, 30}), Fader::default_palette[selector ? 0 : 1]));
        EXPECT_EQ(p.at({1, 3}).a != 0, selector);  // the top mark, at y 3
    }
}

TEST(SpriteFader, DrawsItsOwnDimmedLookOnlyWithFourLayersAsAFader) {
    for (int n = 1; n <= 5; ++n) {
        FaderSprite s(n);
        SkinCache cache;
        EXPECT_EQ(SpriteFader(cache.get(s.sprite.sprite()), false).draws_dimmed(), n == 4) << n;
        EXPECT_FALSE(SpriteFader(cache.get(s.sprite.sprite()), true).draws_dimmed()) << n;
    }
}

TEST(SpriteWidgets, TooFewLayersAreProgrammingErrors) {
    TestSprite none("bare", {});
    TestSprite one("single", plain_layers(1, 4, 4));
    TestSprite turning("turning", plain_layers(1, 4, 4), 270, 360);
    SkinCache cache;
    struct Case {
        std::function<void()> make;
        const char* message;
    };
    // A knob with a period needs a turning layer plus at least one frame, and a switch needs two
    // pictures to switch between; a fader, a tab and a knob without a period need just one. Each
    // message names the sprite.
    const Case cases[] = {
        {[&] { SpriteKnob k(cache.get(turning.sprite())); },
         "knob sprite \"turning\" turns with a period and needs at least 2 layers"},
        {[&] { SpriteKnob k(cache.get(none.sprite())); }, "knob sprite \"bare\" has no layers"},
        {[&] { SpriteSwitch k(cache.get(one.sprite())); },
         "switch sprite \"single\" needs at least 2 layers"},
        {[&] { SpriteFader k(cache.get(none.sprite()), false); },
         "fader sprite \"bare\" has no layers"},
        {[&] { SpriteTab k(cache.get(none.sprite())); }, "tab sprite \"bare\" has no layers"},
    };
    for (const Case& c : cases) {
        try {
            c.make();
            ADD_FAILURE() << "no error for: " << c.message;
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // a single picture is enough where nothing turns
    EXPECT_NO_THROW(SpriteKnob{cache.get(one.sprite())});
}

}  // namespace
}  // namespace quillet
