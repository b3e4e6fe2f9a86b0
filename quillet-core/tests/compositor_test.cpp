/*
 * Tests the compositor, which paints a layout's controls through one widget each over a faceplate
 * from a raster source and tracks damage as physical-pixel rectangles. render redraws only the
 * damaged rectangles, returns them and leaves the list empty. The Editor fixture builds a 200 by
 * 120 layout with a two-page group, seven counting Swatch widgets whose colour follows the
 * control's value, and a PatternRaster whose pixels all differ, so a wrong copy shows. The tests
 * check input validation, damage clipping and merging under overlays, scaling, page switches,
 * dimming, the badge and overlays, and that a partial repaint equals a whole frame and stays
 * inside the frame.
 */
#include "quillet-core/compositor.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <string>

#include "quillet-core/embedded_raster.h"
#include "test_png.h"

namespace quillet {
namespace {

using testing::solid_png;

// Fills its rectangle (or the inscribed disc) in a colour that follows the value, and counts
// how often it was asked to draw.
class Swatch final : public Widget {
  public:
    enum Shape { Square, Disc };
    explicit Swatch(Shape shape, bool own_dim = false) : shape_(shape), own_dim_(own_dim) {}
    // Red is 40 + 200 * v, truncated: value 0 gives (40, 90, 30) and value 1 gives (240, 90, 30),
    // the colours the page, dimming and overlay tests expect.
    static Color colour(float v) { return Color::rgb8(40 + int(200 * v), 90, 30); }
    // The transform is set before the path is built, so r stays in layout units and the scale
    // comes from t; draws lets tests see which widgets the compositor asked to paint.
    void draw(Canvas& c, const Rect& r, const Transform& t, const ControlState& s) override {
        ++draws;
        c.set_transform(t);
        if (shape_ == Square) {
            cairo_rectangle(c.cr(), r.x, r.y, r.w, r.h);
        } else {
            const Point m = r.centre();
            // The radius is half the shorter side, so the corners of the rectangle keep whatever
            // was under the control.
            cairo_arc(c.cr(), m.x, m.y, std::min(r.w, r.h) / 2, 0, 2 * M_PI);
        }
        c.set_color(colour(s.value));
        cairo_fill(c.cr());
    }
    // make() gives true only to control 6, which the dimming test expects to see undimmed.
    bool draws_dimmed() const override { return own_dim_; }
    int draws = 0;

  private:
    Shape shape_;
    bool own_dim_;
};

class Panel final : public Overlay {
  public:
    Panel(Rect r, std::optional<Rect> opaque = std::nullopt) : r_(r), opaque_(opaque) {}
    Rect rect() const override { return r_; }
    // This overload paints in any colour; the override below counts draws and uses the fixed grey
    // the overlay test checks.
    void draw(Canvas& c, const Transform& t, Color colour) {
        c.set_transform(t);
        // The fill is inset by half a unit on each side, so it stays inside rect().
        cairo_rectangle(c.cr(), r_.x + 0.5, r_.y + 0.5, r_.w - 1, r_.h - 1);
        c.set_color(colour);
        cairo_fill(c.cr());
    }
    void draw(Canvas& c, const Transform& t) override {
        ++draws;
        draw(c, t, Color::rgb8(200, 200, 210));
    }
    // With an opaque rectangle set, a control lying wholly under it is not damaged, as the overlay
    // test shows.
    std::optional<Rect> opaque() const override { return opaque_; }
    int draws = 0;

  private:
    Rect r_;
    std::optional<Rect> opaque_;
};

// A faceplate whose every pixel is different, so misplaced copies show: opaque, red = x,
// green = y (both modulo 256), blue 64.
class PatternRaster final : public RasterSource {
  public:
    explicit PatternRaster(Extent size) : size_(size) {}
    Extent size() const override { return size_; }
    // Each scale is rendered once and cached, so later calls return the same Pixmap; the size is
    // rounded and never below 1, e.g. 200 by 120 at 1.5 gives 300 by 180.
    const Pixmap& faceplate(float scale) override {
        auto it = cache_.find(scale);
        if (it != cache_.end()) return it->second;
        const auto w = std::max(int32_t(std::round(size_.width * scale)), 1);
        const auto h = std::max(int32_t(std::round(size_.height * scale)), 1);
        Pixmap p(w, h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) p.row(y)[x] = pattern(x, y);
        // std::map keeps its nodes in place, so the returned reference stays valid as other scales
        // are added.
        return cache_.emplace(scale, std::move(p)).first->second;
    }
    // Coordinates wrap at 256: x = 300 gives red 44.
    static uint32_t pattern(int32_t x, int32_t y) {
        return 0xFF000040u | (uint32_t(x & 255) << 16) | (uint32_t(y & 255) << 8);
    }

  private:
    Extent size_;
    std::map<float, Pixmap> cache_;
};

constexpr uint16_t kKnob = 0;
// Switching pages damages exactly this region; at scale 1.5 that is (150, 60, 135, 90).
const Rect kFxRegion{100, 40, 90, 60};
// Each page's PNG is a solid fill in one of these, so a pixel inside kFxRegion tells which page is
// shown.
const Color kPage0 = Color::rgb8(10, 200, 10), kPage1 = Color::rgb8(10, 10, 200);

// A 200 by 120 editor: two plain controls, one control on each page of "fx", one hanging over
// the bottom-right corner, two at fractional positions.
struct Editor {
    std::vector<uint8_t> png0 = solid_png(200, 120, kPage0), png1 = solid_png(200, 120, kPage1);
    // Members are initialised in declaration order and each later one is built from earlier ones
    // (entries from the PNG bytes, pages from the entries, groups, layout and comp after them), so
    // the order must stay.
    std::array<SkinEntry, 1> e0{{{1.0f, png0}}}, e1{{{1.0f, png1}}};
    std::array<SkinSet, 2> pages{{{200, 120, e0}, {200, 120, e1}}};
    std::array<PageGroupRecord, 1> groups{{{"fx", pages, kFxRegion}}};
    // Controls 2 and 3 share a rectangle on pages 0 and 1 of group 0. "edge" runs past the frame's
    // corner. At scale 1, "c" becomes {10, 40, 16, 17}: x floors 10.3 to 10 and the far edge ceils
    // 25.5 to 26.
    std::array<Control, 7> controls{{
        {{10, 10, 20, 20}, "a", nullptr, kKnob, 0, "", 0, {}},
        {{40, 10, 20, 20}, "b", nullptr, kKnob, 0, "", 1, {}},
        {{110, 50, 20, 20}, "fx0", nullptr, kKnob, 0, "", 2, PageRef{0, 0}},
        {{110, 50, 20, 20}, "fx1", nullptr, kKnob, 0, "", 3, PageRef{0, 1}},
        {{185, 105, 20, 20}, "edge", nullptr, kKnob, 0, "", 4, {}},
        {{10.3f, 40.6f, 15.2f, 15.7f}, "c", nullptr, kKnob, 0, "", 5, {}},
        {{30.5f, 40.5f, 20, 20}, "d", nullptr, kKnob, 0, "", 6, {}},
    }};
    Layout layout{controls, groups, 200, 120};
    // Raw pointers to widgets the compositor owns; make() fills them and they are valid while comp
    // lives.
    std::array<Swatch*, 7> swatch{};
    // One default state per control: value 0, so every swatch starts at (40, 90, 30).
    std::vector<ControlState> states = std::vector<ControlState>(7);
    PatternRaster raster{{200, 120}};
    // Declared last so make() runs after controls, layout and swatch exist.
    Compositor comp = make();

    Compositor make() {
        const Swatch::Shape shapes[] = {Swatch::Square, Swatch::Disc, Swatch::Square,
                                        Swatch::Square, Swatch::Disc, Swatch::Disc,
                                        Swatch::Square};
        std::vector<std::unique_ptr<Widget>> w;
        for (size_t i = 0; i < controls.size(); ++i) {
            // Only the last control, "d", draws its own dimmed look.
            auto s = std::make_unique<Swatch>(shapes[i], i == 6);
            swatch[i] = s.get();
            w.push_back(std::move(s));
        }
        // The widgets move into the compositor, one per control in control order.
        return Compositor::with_widgets(layout, std::move(w));
    }
    // render refuses any target whose size differs from frame_size(), so every frame is made here.
    Pixmap frame() const {
        return Pixmap(int32_t(comp.frame_size().width), int32_t(comp.frame_size().height));
    }
    // Returns the rectangles that were redrawn.
    std::vector<PhysRect> render(Pixmap& target) { return comp.render(target, raster, states); }
    // Renders everything pending into a fresh frame and forgets it: the damage list is empty.
    void settle() {
        Pixmap f = frame();
        render(f);
    }
    // Damage is reported in physical pixels at the current scale, so expected rectangles are
    // converted the same way.
    PhysRect phys(const Rect& r) const { return r.to_physical(comp.scale()); }
};

// Only logic_error is caught; any other exception leaves the test.
std::string what(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::logic_error& e) {
        return e.what();
    }
    return "no error";
}

TEST(Compositor, ChecksItsStaticInputs) {
    Editor e;
    const Layout& layout = e.layout;
    // The empty widget list fails against the seven controls.
    EXPECT_EQ(what([&] { (void)Compositor::with_widgets(layout, {}); }),
              "one widget per control is required");
    Pixmap wrong(199, 120), right = e.frame();
    EXPECT_EQ(what([&] { e.render(wrong); }), "render target must match Compositor::frame_size()");
    EXPECT_EQ(what([&] { e.comp.render(right, e.raster, {}); }), "one state per control");
    // Both the page number and the group number are checked, and the message names both.
    EXPECT_EQ(what([&] { e.comp.show_page(0, 2); }), "page group 0 has no page 2");
    EXPECT_EQ(what([&] { e.comp.show_page(3, 0); }), "page group 3 has no page 0");
}

TEST(Compositor, DamageIsClippedAndKeptFreeOfContainedRectangles) {
    struct Case {
        std::vector<PhysRect> add;
        std::vector<PhysRect> want;
    };
    // Contained rectangles are dropped, and a later rectangle that encloses earlier ones replaces
    // them. Overlapping ones stay separate. Everything is clipped to the 200 by 120 frame, e.g.
    // {190, 110, 30, 30} to {190, 110, 10, 10}, and rectangles outside the frame or with zero
    // width vanish.
    const Case cases[] = {
        {{{10, 10, 20, 20}, {12, 12, 5, 5}}, {{10, 10, 20, 20}}},
        {{{10, 10, 5, 5}, {20, 20, 5, 5}, {0, 0, 50, 50}}, {{0, 0, 50, 50}}},
        {{{10, 10, 20, 20}, {20, 20, 20, 20}}, {{10, 10, 20, 20}, {20, 20, 20, 20}}},
        {{{-10, -10, 20, 20}}, {{0, 0, 10, 10}}},
        {{{190, 110, 30, 30}}, {{190, 110, 10, 10}}},
        {{{300, 30, 5, 5}, {-20, 0, 20, 5}, {0, 0, 0, 5}}, {}},
    };
    for (const Case& c : cases) {
        Editor e;
        // Settling first means the list holds only the rectangles added below.
        e.settle();
        for (const PhysRect& r : c.add) e.comp.damage(r);
        EXPECT_EQ(e.comp.damage_list(), c.want) << c.add.size();
    }
    Editor e;
    e.settle();
    e.comp.damage({1, 1, 1, 1});
    // The whole frame absorbs the earlier small rectangle.
    e.comp.damage_all();
    EXPECT_EQ(e.comp.damage_list(), (std::vector<PhysRect>{{0, 0, 200, 120}}));
}

TEST(Compositor, MergesDamageOnlyUnderOverlays) {
    const PhysRect a{40, 45, 20, 10}, b{100, 80, 20, 20}, far{150, 5, 10, 10};
    // Merging under the second overlay makes a box that reaches under the first one, which
    // takes a second pass.
    const PhysRect d1{10, 10, 10, 10}, d3{35, 45, 70, 60}, d4{45, 30, 60, 75};
    struct Case {
        std::vector<Rect> overlays;
        std::vector<PhysRect> damage;
        std::vector<PhysRect> want;
    };
    // Case 2: a and b each overlap the overlay (x 50 to 110, y 50 to 90), so they merge into x 40
    // to 120, y 45 to 100, and far stays apart. Case 4: d3 and d4 meet the second overlay and
    // merge to x 35 to 105, y 30 to 105, which then reaches under the first and takes in d1.
    const Case cases[] = {
        {{}, {a, b, far}, {a, b, far}},
        {{{50, 50, 60, 40}}, {a, b, far}, {far, {40, 45, 80, 55}}},
        {{{0, 100, 10, 10}}, {a, b, far}, {a, b, far}},  // an overlay away from the damage
        {{{0, 0, 40, 40}, {100, 100, 40, 40}}, {d1, d3, d4}, {{10, 10, 95, 95}}},
    };
    for (const Case& c : cases) {
        Editor e;
        // Overlays are pushed before settling, so their own damage does not show in the list.
        for (const Rect& o : c.overlays) e.comp.push_overlay(std::make_shared<Panel>(o));
        e.settle();
        for (const PhysRect& r : c.damage) e.comp.damage(r);
        // The merged list is read after prepare().
        e.comp.prepare();
        EXPECT_EQ(e.comp.damage_list(), c.want) << c.overlays.size();
    }
}

TEST(Compositor, ScaleSetsTheFrameAndDamagesAllOfIt) {
    struct Case {
        float scale;
        FrameSize want;
    };
    // Sizes are ceiled: 546 * 0.75 = 409.5 gives 410, and 546 * 1.25 = 682.5 gives 683.
    const Case cases[] = {{0.75f, {840, 410}},
                          {1.0f, {1120, 546}},
                          {1.25f, {1400, 683}},
                          {1.5f, {1680, 819}},
                          {2.0f, {2240, 1092}}};
    const Layout layout{{}, {}, 1120, 546};
    Compositor comp = Compositor::with_widgets(layout, {});
    EXPECT_EQ(comp.frame_size(), (FrameSize{1120, 546}));
    for (const Case& c : cases) {
        // A small rectangle is damaged first to show that set_scale replaces it with the whole
        // frame.
        comp.damage({0, 0, 5, 5});
        comp.set_scale(c.scale);
        EXPECT_EQ(comp.frame_size(), c.want) << c.scale;
        EXPECT_EQ(comp.damage_list(),
                  (std::vector<PhysRect>{{0, 0, int32_t(c.want.width), int32_t(c.want.height)}}));
    }
    // A 0.2 by 0 layout still gets a 1 by 1 frame.
    const Layout tiny{{}, {}, 0.2f, 0};
    EXPECT_EQ(Compositor::with_widgets(tiny, {}).frame_size(), (FrameSize{1, 1}));
}

TEST(Compositor, PageSwitchDamagesTheGroupAndDrawsOnlyTheShownPage) {
    Editor e;
    e.comp.set_scale(1.5f);
    Pixmap f = e.frame();
    e.render(f);
    EXPECT_EQ(e.swatch[2]->draws, 1);
    EXPECT_EQ(e.swatch[3]->draws, 0);
    // (270, 142) lies inside the fx region but outside every control, so it shows the page-0
    // picture.
    EXPECT_EQ(f.pixel(int(180 * 1.5), int(95 * 1.5)), (Rgba8{10, 200, 10, 255}));
    // Outside the region, the faceplate comes from the raster.
    EXPECT_EQ(f.pixel(150, 20), unpack(PatternRaster::pattern(150, 20)));

    // The control of the hidden page is neither damaged nor drawn.
    e.comp.damage_control(3);
    EXPECT_TRUE(e.comp.damage_list().empty());
    e.comp.damage_all();
    EXPECT_FALSE(e.comp.will_draw(3));
    EXPECT_TRUE(e.comp.will_draw(2));
    e.render(f);
    EXPECT_EQ(e.swatch[3]->draws, 0);

    // Showing the page that is already shown damages nothing.
    e.comp.show_page(0, 0);
    EXPECT_TRUE(e.comp.damage_list().empty());
    e.comp.show_page(0, 1);
    EXPECT_EQ(e.comp.damage_list(), (std::vector<PhysRect>{e.phys(kFxRegion)}));
    e.states[3].value = 1;
    EXPECT_EQ(e.render(f), (std::vector<PhysRect>{e.phys(kFxRegion)}));
    // Control 2 drew on the first two renders but not after its page was hidden.
    EXPECT_EQ(e.swatch[2]->draws, 2);
    EXPECT_EQ(e.swatch[3]->draws, 1);
    EXPECT_EQ(f.pixel(int(180 * 1.5), int(95 * 1.5)), (Rgba8{10, 10, 200, 255}));
    // (180, 90) is inside control 3's square, drawn at value 1.
    EXPECT_EQ(f.pixel(int(120 * 1.5), int(60 * 1.5)), (Rgba8{240, 90, 30, 255}));
}

// The pixels of `want` blended as the compositor dims: 40 % widget over 60 % background.
Rgba8 dimmed(Rgba8 drawn, Rgba8 saved) {
    // 102 / 256 is about 40 % and 154 / 256 about 60 %, with + 128 rounding to nearest: red (40 *
    // 102 + 10 * 154 + 128) / 256 = 22.
    auto mix = [](int d, int s) { return uint8_t((d * 102 + s * 154 + 128) / 256); };
    return {mix(drawn.r, saved.r), mix(drawn.g, saved.g), mix(drawn.b, saved.b),
            mix(drawn.a, saved.a)};
}

TEST(Compositor, DimmedControlIsBlendedUnlessItDrawsItsOwnDimmedLook) {
    Editor e;
    for (ControlState& s : e.states) s.dimmed = true;
    Pixmap f = e.frame();
    e.render(f);
    // The swatch colour is opaque, so packing it premultiplied and unpacking it keeps it
    // unchanged.
    const Rgba8 knob = unpack(pack_premultiplied(Swatch::colour(0)));
    // All three points are inside control 0's square, from 10 to 30.
    for (auto [x, y] : {std::pair{10, 10}, {20, 20}, {29, 29}})
        EXPECT_EQ(f.pixel(x, y), dimmed(knob, unpack(PatternRaster::pattern(x, y))));
    EXPECT_EQ(knob, (Rgba8{40, 90, 30, 255}));
    EXPECT_EQ(dimmed(knob, {10, 20, 64, 255}), (Rgba8{22, 48, 50, 255}));
    // One pixel left of control 0, so the faceplate is untouched.
    EXPECT_EQ(f.pixel(9, 10), unpack(PatternRaster::pattern(9, 10)));
    // (40, 50) lies inside control 6's square.
    EXPECT_EQ(f.pixel(40, 50), knob);  // control 6 draws its own dimmed look
}

TEST(Compositor, BadgeDamagesItsBoxAndDrawsOverTheControls) {
    Editor e;
    Pixmap f = e.frame();
    e.render(f);
    const std::string text = "v0.1.7 a1b2c3d 01:23";
    ASSERT_EQ(text.size(), 20u);
    e.comp.set_badge(text);
    // 6 + 79 * 1.5 = 124.5 units wide: x 4 to 128.5, y 102.5 to 116.
    EXPECT_EQ(e.comp.damage_list(), (std::vector<PhysRect>{{4, 102, 125, 14}}));
    e.render(f);
    e.comp.set_badge(text);
    // Setting the same text again adds no damage.
    EXPECT_TRUE(e.comp.damage_list().empty());
    const Rgba8 under = unpack(PatternRaster::pattern(5, 110));
    const Rgba8 box = f.pixel(5, 110);
    // The box darkens what is under it to 55 / 255 of its colour, within one step of rounding.
    EXPECT_NEAR(box.r, under.r * 55 / 255.0, 1.0);
    EXPECT_NEAR(box.g, under.g * 55 / 255.0, 1.0);
    EXPECT_EQ(box.a, 255);
    // The "v" starts at (7, 105.5): its first whole pixel is (7, 106).
    EXPECT_EQ(f.pixel(7, 106), (Rgba8{230, 230, 230, 255}));
    // x = 3 is just left of the box.
    EXPECT_EQ(f.pixel(3, 110), unpack(PatternRaster::pattern(3, 110)));
    e.comp.set_badge(std::nullopt);
    // Removing the badge damages the same box, and the next render restores the faceplate.
    EXPECT_EQ(e.comp.damage_list(), (std::vector<PhysRect>{{4, 102, 125, 14}}));
    e.render(f);
    EXPECT_EQ(f.pixel(5, 110), under);
}

TEST(Compositor, OverlaysDamageTheirAreaAndHideControlsUnderThem) {
    Editor e;
    e.settle();
    auto panel = std::make_shared<Panel>(Rect{5, 5, 60, 30}, Rect{5, 5, 60, 30});
    e.comp.push_overlay(panel);
    // Pushing an overlay damages exactly its rectangle.
    EXPECT_EQ(e.comp.damage_list(), (std::vector<PhysRect>{{5, 5, 60, 30}}));
    Pixmap f = e.frame();
    e.render(f);
    EXPECT_EQ(panel->draws, 1);
    EXPECT_EQ(f.pixel(20, 20), (Rgba8{200, 200, 210, 255}));
    e.comp.damage_control(0);  // wholly under the opaque panel
    EXPECT_TRUE(e.comp.damage_list().empty());
    e.comp.damage_control(5);  // not under it
    EXPECT_EQ(e.comp.damage_list().size(), 1u);
    e.render(f);

    auto tip = std::make_shared<Panel>(Rect{150, 10, 30, 10});
    // The top overlay is set apart from the stack and damages its own rectangle.
    e.comp.set_top(tip);
    EXPECT_EQ(e.comp.damage_list(), (std::vector<PhysRect>{{150, 10, 30, 10}}));
    e.render(f);
    e.comp.set_top(nullptr);
    e.comp.set_overlays({panel});  // unchanged: no damage for it
    // Only the removed top overlay is damaged, because the stack set here is the one already
    // shown.
    EXPECT_EQ(e.comp.damage_list(), (std::vector<PhysRect>{{150, 10, 30, 10}}));
    e.render(f);
    // Popping damages the panel's area, and control 0 under it paints again at value 0.
    e.comp.pop_overlay();
    EXPECT_EQ(e.comp.damage_list(), (std::vector<PhysRect>{{5, 5, 60, 30}}));
    e.render(f);
    EXPECT_EQ(f.pixel(20, 20), (Rgba8{40, 90, 30, 255}));
    EXPECT_TRUE(e.render(f).empty());  // nothing new: nothing drawn
}

constexpr float kZooms[] = {0.75f, 1.0f, 1.25f, 1.5f, 2.0f};

TEST(Compositor, RepaintingOneControlChangesOnlyItsRectangleAndMatchesAFullFrame) {
    for (float scale : kZooms) {
        Editor e;
        e.comp.set_scale(scale);
        Pixmap f = e.frame();
        e.render(f);
        const std::vector<uint32_t> before(f.words().begin(), f.words().end());
        const int b_draws = e.swatch[1]->draws;

        e.states[5].value = 1;
        e.comp.damage_control(5);
        // The only rectangle expected is control 5's, at this zoom.
        const PhysRect r = e.controls[5].rect.to_physical(scale);
        EXPECT_EQ(e.render(f), (std::vector<PhysRect>{r})) << scale;
        EXPECT_EQ(e.swatch[1]->draws, b_draws) << scale;  // far away: not asked to draw
        int changed_inside = 0, changed_outside = 0;
        for (int32_t y = 0; y < f.height(); ++y)
            for (int32_t x = 0; x < f.width(); ++x) {
                const bool changed = f.word(x, y) != before[size_t(y) * f.width() + x];
                (r.contains({x, y, 1, 1}) ? changed_inside : changed_outside) += changed;
            }
        EXPECT_GT(changed_inside, 0) << scale;
        EXPECT_EQ(changed_outside, 0) << scale;

        // The same frame drawn whole with the new state: no seams at the rectangle's edges.
        Editor whole;
        whole.states = e.states;
        whole.comp.set_scale(scale);
        Pixmap g = whole.frame();
        whole.render(g);
        EXPECT_TRUE(std::equal(f.words().begin(), f.words().end(), g.words().begin())) << scale;
        // After a render nothing is pending.
        EXPECT_TRUE(e.render(f).empty());
    }
}

TEST(Compositor, NeverWritesOutsideTheFrame) {
    constexpr uint32_t kGuard = 0xDEADBEEFu;
    constexpr size_t kGuardWords = 4096;
    for (float scale : kZooms) {
        Editor e;
        e.comp.set_scale(scale);
        // The text is longer than the frame is wide, so the badge must be clipped.
        e.comp.set_badge("v0.1.7 a1b2c3d 01:23 and more text than fits in the frame");
        // The panel hangs over the bottom-right corner of the frame.
        e.comp.push_overlay(std::make_shared<Panel>(Rect{150, 90, 80, 60}));
        e.states[5].dimmed = true;
        const auto [w, h] = e.comp.frame_size();
        // Guard words sit before and after the frame in one buffer, and the Pixmap wraps only the
        // middle, so a stray write lands on a guard.
        std::vector<uint32_t> buffer(kGuardWords + size_t(w) * h + kGuardWords, kGuard);
        Pixmap f = Pixmap::wrap(std::span(buffer).subspan(kGuardWords, size_t(w) * h), int32_t(w),
                                int32_t(h));
        e.render(f);
        for (ControlId id = 0; id < e.controls.size(); ++id) e.comp.damage_control(id);
        // This rectangle runs past the left, right and bottom edges.
        e.comp.damage({-5, int32_t(h) - 3, int32_t(w) + 10, 10});
        e.render(f);
        const auto guard_intact = [&](size_t from) {
            return std::all_of(buffer.begin() + from, buffer.begin() + from + kGuardWords,
                               [](uint32_t v) { return v == kGuard; });
        };
        EXPECT_TRUE(guard_intact(0)) << scale;
        EXPECT_TRUE(guard_intact(kGuardWords + size_t(w) * h)) << scale;
        // No frame word still holds the guard value, so the renders wrote every pixel.
        EXPECT_EQ(std::count(buffer.begin() + kGuardWords, buffer.end() - kGuardWords, kGuard), 0)
            << scale;
    }
}

TEST(Compositor, DrawsTheEmbeddedFaceplate) {
    Editor e;
    // With no pictures, the raster gives the plain background (32, 32, 36).
    EmbeddedRaster raster(SkinSet{200, 120, {}});
    Pixmap f = e.frame();
    e.comp.render(f, raster, e.states);
    // (90, 5) is away from every control, so it shows the bare faceplate.
    EXPECT_EQ(f.pixel(90, 5), (Rgba8{32, 32, 36, 255}));
}

}  // namespace
}  // namespace quillet
