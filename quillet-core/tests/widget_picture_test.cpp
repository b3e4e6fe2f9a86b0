/*
 * Checks WidgetPicture, the cache a Knob draws through. Drawing through it must match painting
 * straight at any scale and pixel phase. A picture must be reused just when nothing the look
 * depends on has changed. Transforms it does not keep must fall back to calling the paint function
 * on every draw. Targets carry a gradient background, so a picture composited with the wrong alpha
 * or offset differs from the straight drawing. Knob::paint gives the reference image, Knob::draw
 * the cached one, and last_was_reused and last_base_was_reused report what the last draw did.
 */
#include "quillet-core/widget_picture.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "quillet-core/vector_widgets.h"
#include "widget_probe.h"

namespace quillet {
namespace {

// A target with a non-uniform background, so a picture composited wrongly shows.
Pixmap background(int32_t w, int32_t h) {
    Pixmap p(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            p.row(y)[x] = pack_premultiplied(Color::rgb8((x * 7) % 256, (y * 5) % 256, 90));
    return p;
}

// The largest difference of any channel between two pixmaps of one size.
int max_difference(const Pixmap& a, const Pixmap& b) {
    int worst = 0;
    // b is read at a's coordinates, so it must be at least as large as a.
    for (int32_t y = 0; y < a.height(); ++y)
        for (int32_t x = 0; x < a.width(); ++x) {
            const Rgba8 p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b),
                              std::abs(p.a - q.a)});
        }
    return worst;
}

TEST(WidgetPicture, KeptPictureMatchesDrawingStraightAtEveryPhase) {
    // Scales and tile offsets that put the knob's corner on fractional pixel positions.
    struct Case {
        double scale, tx, ty;
    };
    // Each scale and offset puts the rect's corner at a different fraction of a pixel: at 0.75, x
    // 10.3 maps to 7.725.
    const Case cases[] = {{0.75, 0, 0}, {1.0, -3, -7}, {1.25, -11, 0}, {1.5, 0, -5}, {2.0, -1, -1}};
    const Rect r{10.3f, 6.7f, 30, 30};
    // A bipolar value, an empty arc, and a full value with hover and press, so both the body and
    // the value layer change between states.
    const ControlState states[] = {{0.62f, 0.5f}, {0.0f}, {1.0f, 0.0f, 0, true, true}};
    for (const Case& c : cases) {
        const Transform t = Transform::scale_translate(c.scale, c.tx, c.ty);
        // One Knob per case across all states, so its picture meets each state change in turn.
        Knob cached;
        for (const ControlState& s : states) {
            Pixmap straight = background(100, 100), kept = background(100, 100);
            {
                Canvas canvas(straight);
                // paint skips the picture and draws body and value straight, giving the reference.
                Knob().paint(canvas, r, t, s);
            }
            for (int pass = 0; pass < 2; ++pass) {  // a new picture, then the kept one
                Pixmap& target = kept;
                // target refers to kept, so this assigns a fresh background into kept; pass 0
                // draws onto the background filled above.
                if (pass == 1) target = background(100, 100);
                Canvas canvas(target);
                cached.draw(canvas, r, t, s);
                canvas.flush();
                // Each state is new to the picture on pass 0, and pass 1 repeats it unchanged, so
                // only pass 1 may reuse.
                EXPECT_EQ(cached.picture().last_was_reused(), pass == 1) << c.scale;
                // One level per channel allows for rounding when the kept picture is composited.
                EXPECT_LE(max_difference(straight, target), 1)
                    << "scale " << c.scale << " value " << s.value << " pass " << pass;
            }
        }
    }
}

TEST(WidgetPicture, AnythingTheLookDependsOnMakesANewPicture) {
    const Rect r{10, 10, 20, 20};
    const Transform t = Transform::scale_translate(1.5, -4, -4);
    Pixmap target(80, 80);
    Canvas canvas(target);
    Knob knob;
    knob.draw(canvas, r, t, {0.3f});
    // A knob keeps its body (track and cap) apart: a new value draws over a copy of it, a
    // change of hover makes it again.
    struct Change {
        const char* what;
        ControlState state;
        Transform t;
        bool reused, body_reused;
    };
    // Against t this moves the tile by -16 and +7 whole pixels.
    const Transform moved = Transform::scale_translate(1.5, -20, 3);
    // Half a pixel in x from t, a new pixel phase.
    const Transform shifted = Transform::scale_translate(1.5, -4.5, -4);
    // Each change is drawn after the row above it and judged against that row, not against the
    // first draw. Press after hover keeps the body because the body key holds only whether either
    // is set.
    const Change changes[] = {
        {"nothing", {0.3f}, t, true, false},
        {"a whole-pixel move of the tile", {0.3f}, moved, true, false},
        {"the value", {0.31f}, t, false, true},
        {"the origin", {0.31f, 0.5f}, t, false, true},
        {"hover", {0.31f, 0.5f, 0, true}, t, false, false},
        {"press as well", {0.31f, 0.5f, 0, true, true}, t, false, true},
        {"a focus the knob does not show", {0.31f, 0.5f, 0, true, true, true}, t, true, false},
        {"the pixel phase", {0.31f, 0.5f, 0, true, true}, shifted, false, false},
        {"the scale",
         {0.31f, 0.5f, 0, true, true},
         Transform::scale_translate(2, -4.5, -4),
         false,
         false},
    };
    for (const Change& c : changes) {
        knob.draw(canvas, r, c.t, c.state);
        EXPECT_EQ(knob.picture().last_was_reused(), c.reused) << c.what;
        EXPECT_EQ(knob.picture().last_base_was_reused(), c.body_reused) << c.what;
    }
    // Entry 1 is the value colour; its change reaches the key through palette_digest.
    knob.palette[1] = Color::rgb8(0, 255, 0);
    // Same transform and state as the last change, so only the palette differs.
    knob.draw(canvas, r, Transform::scale_translate(2, -4.5, -4), changes[8].state);
    EXPECT_FALSE(knob.picture().last_was_reused()) << "the palette";
}

TEST(WidgetPicture, TurnedOrDegenerateTransformsDrawStraight) {
    const Rect r{0, 0, 20, 20};
    Pixmap target(60, 60);
    Canvas canvas(target);
    int painted = 0;
    WidgetPicture picture;
    // Counts calls so the test can tell straight painting from reuse.
    const WidgetPicture::Paint paint = [&](Canvas&, const Transform&) { ++painted; };
    // Its 2 by 2 part is a quarter turn; such a transform is painted straight on every draw.
    const Transform turned{0.0, 1.0, -1.0, 0.0, 40.0, 0.0};
    for (int i = 0; i < 2; ++i) picture.draw(canvas, r, turned, {}, paint);
    // Two draws, two paints: nothing was kept under the turned transform.
    EXPECT_EQ(painted, 2);
    EXPECT_FALSE(picture.last_was_reused());
    // a control far larger than any kept picture
    for (int i = 0; i < 2; ++i)
        picture.draw(canvas, {0, 0, 5000, 10}, Transform::scale_translate(1, 0, 0), {}, paint);
    // Both draws of the 5000-wide control painted again.
    EXPECT_EQ(painted, 4);
    // a zero scale draws nothing through the picture and keeps nothing
    picture.draw(canvas, r, Transform::scale_translate(0, 0, 0), {}, paint);
    EXPECT_EQ(painted, 5);
    EXPECT_FALSE(picture.last_was_reused());
}

}  // namespace
}  // namespace quillet
