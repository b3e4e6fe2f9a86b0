/*
 * Checks the vector widgets pixel by pixel. Each test draws one widget into a Probe for a layout
 * rect and a control state, then reads single pixels at layout points and compares them with
 * palette entries through shows. The expected positions are worked out from the proportions the
 * drawing code uses, so each case notes the radius, travel or inset it relies on. Most tests
 * repeat every case for both entries of kPlacements, so a result that only holds at scale 1 with
 * no offset fails. Each case gets a fresh Probe and widget, so no drawing shows through into the
 * next.
 */
#include "quillet-core/vector_widgets.h"

#include <gtest/gtest.h>

#include "quillet-core/shapes.h"
#include "widget_probe.h"

namespace quillet {
namespace {

// Every drawn widget is checked at pixel scale 1 and at 2 inside a tile that starts elsewhere,
// as the compositor draws it.
struct Placement {
    // Pixel scale, then the tile's translation in pixels, passed straight to the Probe
    // constructor.
    double scale, tx, ty;
};
// The second placement doubles the scale and shifts by (-8, -30) pixels, so layout (10, 20) lands
// at pixel (12, 10) and the largest rect here still fits the 260-pixel target.
constexpr Placement kPlacements[] = {{1.0, 0.0, 0.0}, {2.0, -8.0, -30.0}};

Probe probe_for(const Placement& p) {
    return Probe(260, 260, p.scale, p.tx, p.ty);
}

// Entry 0 is the knob's track and entry 1 its value arc, matching how Knob::paint_body and
// paint_value use them.
const Color kKnobTrack = Knob::default_palette[0];
const Color kKnobValue = Knob::default_palette[1];

TEST(Knob, ValueArcEndsAtTheValueAndStartsAtTheOrigin) {
    // Probes at radius 44 sit mid-stroke, clear of the cap at 0.66 R (33) and of the pointer,
    // which ends near 0.56 R (28).
    const Rect r{10, 20, 100, 100};  // R 50, arc radius 44, stroke 6
    const Point c = r.centre();
    struct Probe1 {
        float deg;
        bool lit;
    };
    struct Case {
        float value, origin;
        std::vector<Probe1> probes;
    };
    // Angles follow value * 270 - 135, so 0 is -135, 0.5 is 0 and 0.75 is 67.5. Each probe keeps
    // several degrees from an arc end to leave room for the arc's rounded cap.
    const Case cases[] = {
        // unipolar at 0.5: lit from -135 to 0 degrees
        {0.5f, 0.0f, {{-130, true}, {-60, true}, {-5, true}, {9, false}, {120, false}}},
        // bipolar at 0.75: lit from 12 o'clock to +67.5 degrees
        {0.75f, 0.5f, {{-9, false}, {5, true}, {60, true}, {77, false}, {-120, false}}},
        // bipolar below the origin: lit from the value up to 12 o'clock
        {0.25f, 0.5f, {{-77, false}, {-60, true}, {-5, true}, {9, false}}},
        // nothing to light: no value arc at all, not even a dot of its rounded cap
        {0.0f, 0.0f, {{-135, false}, {-130, false}}},
        {0.5f, 0.5f, {{0, false}, {-5, false}, {5, false}}},
    };
    for (const Placement& pl : kPlacements) {
        for (const Case& k : cases) {
            Probe p = probe_for(pl);
            Knob knob;
            p.draw(knob, r, {k.value, k.origin});
            // An unlit probe must show the track, which lies under the whole 270-degree sweep, so
            // any stray value colour fails.
            for (const Probe1& q : k.probes)
                EXPECT_TRUE(shows(p.at(polar(c, 44, q.deg)), q.lit ? kKnobValue : kKnobTrack))
                    << "scale " << pl.scale << " value " << k.value << " origin " << k.origin
                    << " at " << q.deg << " degrees";
        }
    }
}

TEST(Knob, PointerAndCapFollowTheState) {
    const Rect r{10, 20, 100, 100};
    const Point c = r.centre();
    struct Case {
        ControlState state;
        Color pointer, cap;
    };
    // Hover changes only the cap (entry 3 instead of 2). Press lights the cap as well, because lit
    // covers both, and turns the pointer to the value colour.
    const Case cases[] = {
        {{0.3f}, Knob::default_palette[4], Knob::default_palette[2]},
        {{0.3f, 0, 0, true}, Knob::default_palette[4], Knob::default_palette[3]},
        {{0.3f, 0, 0, false, true}, kKnobValue, Knob::default_palette[3]},
    };
    // 0.3 * 270 - 135 = -54 degrees, the pointer's angle.
    const float a1 = 0.3f * 270 - 135;
    for (const Placement& pl : kPlacements) {
        for (const Case& k : cases) {
            Probe p = probe_for(pl);
            Knob knob;
            p.draw(knob, r, k.state);
            // The pointer runs from 0.18 R to 0.56 R, that is 9 to 28 units, and is 4.5 wide, so
            // 18.5 lies in its middle.
            EXPECT_TRUE(shows(p.at(polar(c, 18.5f, a1)), k.pointer)) << pl.scale;
            // Opposite the pointer, 20 units out, only the cap (radius 33) shows.
            EXPECT_TRUE(shows(p.at(polar(c, 20, a1 + 180)), k.cap)) << pl.scale;
            // the pointer ends inside the cap: at 0.56 R plus its rounded end, the cap at 0.66 R
            EXPECT_TRUE(shows(p.at(polar(c, 31.5f, a1)), k.cap)) << pl.scale;
        }
    }
}

TEST(Fader, CapSitsAtTheValueWithTheValueFillBelowIt) {
    const Rect r{10, 20, 20, 100};  // cap 12, travel 88, slot 3.6 wide
    const Color slot = Fader::default_palette[0], value = Fader::default_palette[1],
                cap = Fader::default_palette[2];
    struct Case {
        float value, cap_top;
    };
    // cap_top is r.y + (1 - value) * 88: 0.5 gives 20 + 44 = 64, and 0 gives 108, where the cap
    // ends on the rect's bottom at 120.
    const Case cases[] = {{1.0f, 20.0f}, {0.5f, 64.0f}, {0.25f, 86.0f}, {0.0f, 108.0f}};
    for (const Placement& pl : kPlacements) {
        for (const Case& k : cases) {
            Probe p = probe_for(pl);
            Fader fader;
            p.draw(fader, r, {k.value});
            const float cx = r.x + r.w / 2;
            // The cap is 12 tall, so +2.5 and +9.5 fall inside it near each end, and x 11.5 shows
            // the cap reaching far past the slot's 18.2..21.8.
            EXPECT_TRUE(shows(p.at({cx, k.cap_top + 2.5f}), cap)) << k.value;
            EXPECT_TRUE(shows(p.at({cx, k.cap_top + 9.5f}), cap)) << k.value;
            EXPECT_TRUE(shows(p.at({r.x + 1.5f, k.cap_top + 6}), cap)) << k.value;
            // The slot starts at r.y + cap / 2 = 26, so at value 1 there is no slot above the cap
            // to probe.
            if (k.cap_top > 25) {
                EXPECT_TRUE(shows(p.at({cx, k.cap_top - 3}), slot)) << k.value;
            }
            // The fill runs from the cap's centre down to 114, so at value 0 nothing lies below
            // the cap.
            if (k.cap_top < 100) {
                EXPECT_TRUE(shows(p.at({cx, k.cap_top + 15}), value)) << k.value;
            }
            // nothing beside the slot outside the cap
            EXPECT_EQ(p.at({r.x + 1.5f, k.cap_top > 40 ? 30.0f : 115.0f}).a, 0) << k.value;
        }
    }
}

TEST(Fader, GripLightsWhilePressed) {
    const Rect r{10, 20, 20, 100};
    for (const bool pressed : {false, true}) {
        // At scale 2 the 1.44-unit grip is about 3 pixels tall, enough for a probe to land inside
        // it.
        Probe p(80, 260, 2.0);
        Fader fader;
        p.draw(fader, r, {0.5f, 0, 0, false, pressed});
        // Fader::draw passes the value colour, entry 1, as the pressed grip, and entry 4
        // otherwise.
        const Color want = pressed ? Fader::default_palette[1] : Fader::default_palette[4];
        EXPECT_TRUE(shows(p.at({20, 70.1f}), want)) << pressed;  // the grip spans 69.28..70.72
        // y 66 lies on the cap (64..76) above the grip, where press lights the cap through lit.
        EXPECT_TRUE(
            shows(p.at({20, 66}), pressed ? Fader::default_palette[3] : Fader::default_palette[2]));
    }
}

// How many separate marks one column of a selector shows.
int mark_runs(const Probe& p, float x, float y0, float y1) {
    int runs = 0;
    bool in = false;
    const Rgba8 mark = unpack(pack_premultiplied(Selector::default_palette[5]));
    // Steps of 0.25 units are finer than a mark's 1.2-unit thickness here, so no mark is stepped
    // over.
    for (float y = y0; y < y1; y += 0.25f) {
        const Rgba8 px = p.at({x, y});
        // A pixel counts as a mark only when nearly opaque and its red channel is within 12 of the
        // mark colour; the other channels are not compared.
        const bool on = px.a > 200 && std::abs(px.r - mark.r) < 12;
        // A run starts only on an off-to-on change, so a mark covering several samples counts
        // once.
        if (on && !in) ++runs;
        in = on;
    }
    return runs;
}

TEST(Selector, OnePairOfMarksPerStep) {
    const Rect r{10, 20, 20, 100};
    struct Case {
        uint16_t steps;
        int marks;
    };
    // Fewer than 3 steps, 0 included, still draws two marks, one at each end of the travel.
    const Case cases[] = {{0, 2}, {2, 2}, {3, 3}, {5, 5}, {8, 8}};
    for (const Case& k : cases) {
        Probe p(80, 260, 2.0);
        Selector sel;
        // the cap between marks (for 5 steps), or below the top mark's 6 units otherwise
        p.draw(sel, r, {0.625f, 0, k.steps});
        // x 12 and x 28 fall inside the left mark (10..16.4) and the right mark (23.6..30), clear
        // of the slot at 18.2..21.8.
        const int left = mark_runs(p, r.x + 2, r.y, r.y + r.h);
        const int right = mark_runs(p, r.x + r.w - 2, r.y, r.y + r.h);
        // At value 0.625 the cap spans 53..65. With 8 steps the mark centres are 12.57 apart and
        // the one at 63.7 falls under it, while 5 steps put marks at 48 and 70, either side of it.
        const int hidden = (k.steps == 8) ? 1 : 0;  // 8 steps: one mark lies under the cap
        EXPECT_EQ(left, k.marks - hidden) << k.steps;
        EXPECT_EQ(right, k.marks - hidden) << k.steps;
        // no value fill below the cap
        EXPECT_TRUE(shows(p.at({r.x + 10, 100}), Selector::default_palette[0])) << k.steps;
    }
}

TEST(Bat, LeverUpWhenOnDownWhenOffDotInTheMiddle) {
    const Rect r{10, 20, 40, 40};  // R 20, lever 17 long
    const Point c = r.centre();
    const Color lever = Bat::default_palette[1], pressed = Bat::default_palette[2];
    struct Case {
        ControlState state;
        bool up, down, centre;
        Color colour;
    };
    // A three-way switch shows the dot only within 0.25 of 0.5, so 0.74 is still the dot and 0.75
    // already the lever up. A two-way switch points up from 0.5 on.
    const Case cases[] = {
        {{1.0f}, true, false, true, lever},
        {{0.0f}, false, true, true, lever},
        {{0.5f}, true, false, true, lever},         // two-way at 0.5 is on
        {{0.5f, 0, 3}, false, false, true, lever},  // three-way middle: a dot
        {{0.74f, 0, 3}, false, false, true, lever},
        {{0.75f, 0, 3}, true, false, true, lever},
        {{0.0f, 0, 3}, false, true, true, lever},
        {{1.0f, 0, 0, false, true}, true, false, true, pressed},
        {{0.5f, 0, 3, false, true}, false, false, true, pressed},
    };
    for (const Placement& pl : kPlacements) {
        for (const Case& k : cases) {
            Probe p = probe_for(pl);
            Bat bat;
            p.draw(bat, r, k.state);
            // 14 units from the centre is past the 9-unit body but within the 17-unit lever, so
            // alpha there tells which way the lever points.
            const Rgba8 up = p.at({c.x, c.y - 14}), down = p.at({c.x, c.y + 14});
            EXPECT_EQ(up.a != 0, k.up) << k.state.value << " steps " << k.state.steps;
            EXPECT_EQ(down.a != 0, k.down) << k.state.value << " steps " << k.state.steps;
            if (k.up) {
                EXPECT_TRUE(shows(up, k.colour));
            }
            if (k.down) {
                EXPECT_TRUE(shows(down, k.colour));
            }
            EXPECT_TRUE(shows(p.at(c), k.colour));
            // the body shows beside the lever
            EXPECT_TRUE(shows(p.at({c.x - 7, c.y}), Bat::default_palette[0]));
        }
    }
}

TEST(Lamp, OnOffAndLitColours) {
    const Rect r{10, 20, 30, 30};
    struct Case {
        ControlState state;
        int colour;
    };
    // A value of 0.5 or more gives entry 2 whatever the hover or press; below it, hover or press
    // gives entry 1.
    const Case cases[] = {
        {{0.0f}, 0}, {{0.49f, 0, 0, true}, 1},      {{0.0f, 0, 0, false, true}, 1},
        {{0.5f}, 2}, {{1.0f, 0, 0, true, true}, 2},
    };
    for (const Case& k : cases) {
        Probe p(100, 100, 1.0);
        Lamp lamp;
        p.draw(lamp, r, k.state);
        EXPECT_TRUE(shows(p.at(r.centre()), Lamp::default_palette[k.colour])) << k.state.value;
        // x + 4.5 lies just inside the inset edge at x + 3.6.
        EXPECT_TRUE(shows(p.at({r.x + 4.5f, r.y + 15}), Lamp::default_palette[k.colour]));
        // inset by 12 % of the smaller side: 3.6 units
        EXPECT_EQ(p.at({r.x + 2.5f, r.y + 15}).a, 0);
    }
}

TEST(Push, OnlyAHighlightWhileHoveredOrPressed) {
    const Rect r{0, 0, 40, 20};
    struct Case {
        bool hovered, pressed;
        int alpha;
    };
    // Press wins over hover, so both together give the pressed alpha; with neither, nothing is
    // drawn.
    const Case cases[] = {
        {false, false, 0}, {true, false, 22}, {false, true, 48}, {true, true, 48}};
    for (const Case& k : cases) {
        Probe p(50, 30, 1.0);
        Push push;
        p.draw(push, r, {1.0f, 0, 0, k.hovered, k.pressed});
        const Rgba8 px = p.at(r.centre());
        EXPECT_EQ(px.a, k.alpha);
        EXPECT_EQ(px.r, k.alpha);  // premultiplied white
    }
}

TEST(Field, BoxLightsWhenHoveredAndCarriesAChevron) {
    const Rect r{10, 10, 100, 20};
    for (const bool hovered : {false, true}) {
        Probe p(240, 80, 2.0);
        Field field;
        p.draw(field, r, {0, 0, 0, hovered});
        // (40, 20) is mid-box, well left of the chevron at the right end.
        EXPECT_TRUE(shows(p.at({40, 20}), Field::default_palette[hovered ? 1 : 0]));
        // the chevron's lowest point: (x + w - 8, y + h / 2 + 1.44)
        EXPECT_TRUE(shows(p.at({102, 21.44f}), Field::default_palette[3], 12));
    }
}

TEST(Tab, FillFollowsSelectionAndTheLampTheValue) {
    const Rect r{10, 10, 60, 20};  // lamp dot 6 units at x 59.2
    struct Case {
        bool selected;
        float value;
    };
    for (const Case& k : {Case{false, 0}, Case{true, 0}, Case{false, 1}, Case{true, 1}}) {
        Probe p(100, 50, 1.0);
        Tab tab;
        ControlState s{k.value};
        s.selected = k.selected;
        p.draw(tab, r, s);
        EXPECT_TRUE(shows(p.at({30, 20}), Tab::default_palette[k.selected ? 1 : 0]));
        // 62.2 is the dot's centre, 59.2 plus half its 6 units; a value of 0.5 or more shows entry
        // 4.
        EXPECT_TRUE(shows(p.at({62.2f, 20}), Tab::default_palette[k.value >= 0.5f ? 4 : 3]));
    }
}

TEST(Blank, DrawsNothing) {
    Probe p(50, 50, 1.0);
    Blank blank;
    // Every flag is set, yet every word of the target must stay zero.
    p.draw(blank, {0, 0, 50, 50}, {1.0f, 0, 0, true, true, true, true});
    for (uint32_t w : p.target.words()) ASSERT_EQ(w, 0u);
}

}  // namespace
}  // namespace quillet
