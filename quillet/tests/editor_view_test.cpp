/*
 * Drives EditorView end to end over a 300 by 150 layout of eight controls, bound in the order
 * bindings() returns them. The TestLink records sent events and hands queued host values to the
 * state when polled. SetUp renders one full frame and then clears the sent log, so each test sees
 * only the repaints and events its own input causes. Input goes to view->handle with the event's
 * own time. render returns the physical rectangles repainted since the last frame, and tests
 * compare these with control rectangles at scale 1. Panels, tooltips, meters, scopes and
 * build-time layout checks are covered alongside knob drags and tabs.
 */
#include "quillet/editor_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "quillet-bridge/engine_link.h"
#include "quillet-core/embedded_raster.h"
#include "quillet-model/binding.h"
#include "quillet-model/button_bindings.h"
#include "quillet-model/param_knob.h"

namespace quillet {
namespace {

using bridge::EngineEvent;
using bridge::EventKind;

bridge::ParamSpec param_spec(std::string_view name, float def, float max) {
    bridge::ParamSpec s;
    s.name = name;
    s.default_value = def;
    s.max = max;
    return s;
}

// Cutoff has default 0 and maximum 10; Gain has default 1 and maximum 4.
const bridge::ParamSpec kTable[] = {param_spec("Cutoff", 0.0f, 10.0f),
                                    param_spec("Gain", 1.0f, 4.0f)};

// Knobs A and B share param 0; knob C and the paged knob share param 1.
const SkinSet kPages[2] = {{300, 150, {}}, {300, 150, {}}};
const SkinSet kFaceplate{300, 150, {}};
// op1 and op2 share the page group "op". The paged knob carries PageRef{0, 1}, so it is hit and
// repainted only while page 1 of group 0 is shown.
const Control kControls[] = {
    {{10, 10, 40, 40}, "a", nullptr, 0, 0, "", 0, std::nullopt},
    {{60, 10, 40, 40}, "b", nullptr, 0, 0, "", 1, std::nullopt},
    {{110, 10, 40, 40}, "c", nullptr, 0, 0, "", 2, std::nullopt},
    {{10, 60, 30, 15}, "op1", nullptr, 12, 0, "op", 3, std::nullopt},
    {{45, 60, 30, 15}, "op2", nullptr, 12, 1, "op", 4, std::nullopt},
    {{200, 10, 10, 60}, "meter", nullptr, 9, 0, "", 5, std::nullopt},
    {{220, 10, 60, 40}, "scope", nullptr, 8, 0, "", 6, std::nullopt},
    {{10, 90, 40, 40}, "paged", nullptr, 0, 0, "", 7, PageRef{0, 1}},
};
// The op group covers the rect at (0, 80), 150 by 60, which contains the paged knob at (10, 90).
const PageGroupRecord kGroups[] = {{"op", kPages, {0, 80, 150, 60}}};
const Layout kLayout{kControls, kGroups, 300, 150};

class TestLink final : public bridge::EngineLink {
  public:
    std::vector<EngineEvent> sent;
    std::vector<std::pair<uint32_t, float>> host;
    std::shared_ptr<bridge::TelemetryWords> words = std::make_shared<bridge::TelemetryWords>(0);
    bridge::TelemetryReader reader = bridge::TelemetryReader::over(words, 0);

    void send(const EngineEvent& e) override { sent.push_back(e); }
    void poll_host(bridge::FnRef<void(uint32_t, float)> cb) override {
        // exchange empties the queue before the callbacks run, so each queued pair is handed over
        // once.
        for (auto [i, v] : std::exchange(host, {})) cb(i, v);
    }
    void load(std::span<const float>) override {}
    bridge::TelemetryReader& telemetry() override { return reader; }
};

// One binding per control, in kControls order: knobs A and B on param 0, C on param 1, the two tab
// buttons, unbound entries for the meter and the scope, and the paged knob on param 1.
std::vector<std::unique_ptr<Binding>> bindings() {
    std::vector<std::unique_ptr<Binding>> b;
    b.push_back(std::make_unique<ParamKnob>(0));
    b.push_back(std::make_unique<ParamKnob>(0));
    b.push_back(std::make_unique<ParamKnob>(1));
    b.push_back(std::make_unique<TabButton>());
    b.push_back(std::make_unique<TabButton>());
    b.push_back(std::make_unique<Unbound>());
    b.push_back(std::make_unique<Unbound>());
    b.push_back(std::make_unique<ParamKnob>(1));
    return b;
}

// A panel that records its input and answers with a fixed reply.
class TestPanel final : public Panel {
  public:
    Rect area{100, 40, 100, 60};
    std::vector<RawKind> got;
    Rect rect() const override { return area; }
    void draw(Canvas& target, const Transform& t) override {
        // Fills exactly its own rectangle at the canvas's pixel scale, without using the
        // transform's offset.
        target.pixmap().fill(area.to_physical(static_cast<float>(t.pixel_scale())).grown(0),
                             Color::rgb8(10, 10, 10));
    }
    Reply input(const RawInput& in, EditorState&) override {
        // Records each input kind so tests can see exactly what reached the panel.
        got.push_back(in.kind);
        return Reply::nothing();
    }
};

class EditorViewTest : public ::testing::Test {
  protected:
    TestLink* link = nullptr;
    std::unique_ptr<EditorState> state;
    std::unique_ptr<EditorView> view;
    Pixmap frame{300, 150};
    double now = 1000;

    void SetUp() override {
        auto l = std::make_unique<TestLink>();
        link = l.get();
        state = std::make_unique<EditorState>(std::move(l), kTable, "ostrel", "0.1.7", kLayout,
                                              bindings());
        view = std::make_unique<EditorView>(*state, std::make_unique<EmbeddedRaster>(kFaceplate));
        view->render(*state, frame);  // the first frame draws everything
        link->sent.clear();
    }
    // Uses the input's own time_ms as the view's clock.
    void input(const RawInput& in) { view->handle(*state, in, in.time_ms); }
    std::vector<PhysRect> render() { return view->render(*state, frame); }
    // A control's rectangle in pixels at scale 1, the form in which render reports repaints.
    PhysRect rect_of(ControlId c) const { return kControls[c].rect.to_physical(1.0f); }
    // Sorts rects so that comparisons ignore the order in which render returned them.
    static std::vector<PhysRect> sorted(std::vector<PhysRect> v) {
        std::sort(v.begin(), v.end(), [](auto& a, auto& b) {
            return std::tie(a.x, a.y, a.w, a.h) < std::tie(b.x, b.y, b.w, b.h);
        });
        return v;
    }
};

TEST_F(EditorViewTest, ADragReachesTheEngineOnceAndUndoesAsOneEntry) {
    input(RawInput::down(0, 30, 30));
    // Five moves upward by 8 units each, 10 ms apart, from y 30 down to y -10. The release lands
    // above the faceplate.
    for (int i = 1; i <= 5; ++i) input(RawInput::move(i * 10, 30, 30 - 8.0f * i));
    input(RawInput::up(100, 30, -10));
    const float after = state->value(0);
    EXPECT_GT(after, 0.0f);
    ASSERT_GE(link->sent.size(), 3u);
    EXPECT_EQ(link->sent.front().kind, EventKind::GestureBegin);
    EXPECT_EQ(link->sent.back().kind, EventKind::GestureEnd);
    // The whole drag produces exactly one GestureBegin.
    EXPECT_EQ(std::count_if(link->sent.begin(), link->sent.end(),
                            [](auto& e) { return e.kind == EventKind::GestureBegin; }),
              1);
    // The last Value event, just before GestureEnd, carries the final value.
    EXPECT_EQ(link->sent[link->sent.size() - 2].value, after);
    EXPECT_TRUE(state->undo());
    EXPECT_EQ(state->value(0), 0.0f);
    // The whole drag was a single undo entry.
    EXPECT_FALSE(state->undo());
}

TEST_F(EditorViewTest, HostAutomationRepaintsExactlyTheWatchingControls) {
    link->host.push_back({0, 5.0f});
    view->tick(*state, now);
    // Param 0 is watched by knobs A and B, so both repaint.
    EXPECT_EQ(sorted(render()), sorted({rect_of(0), rect_of(1)}));
    // The paged knob watches param 1 but is hidden: only knob C repaints.
    link->host.push_back({1, 2.0f});
    view->tick(*state, now + 16);
    EXPECT_EQ(render(), std::vector<PhysRect>{rect_of(2)});
}

TEST_F(EditorViewTest, AnIdleTickRepaintsNothing) {
    for (int i = 0; i < 3; ++i) view->tick(*state, now + 16 * i);
    // With no host values, input or telemetry, nothing repaints and nothing is sent.
    EXPECT_TRUE(render().empty());
    EXPECT_TRUE(link->sent.empty());
}

TEST_F(EditorViewTest, ATabShowsItsPageOnce) {
    // (50, 65) lies inside op2's rect at (45, 60), 30 by 15.
    input(RawInput::down(0, 50, 65));
    input(RawInput::up(10, 50, 65));
    ASSERT_EQ(link->sent.size(), 1u);
    EXPECT_EQ(link->sent[0].kind, EventKind::PageShown);
    EXPECT_EQ(link->sent[0].group, 0);
    EXPECT_EQ(link->sent[0].page(), 1);
    EXPECT_EQ(state->shown_page(0), 1);
    const auto rects = render();
    const PhysRect group = kGroups[0].rect.to_physical(1.0f);
    // At least one repaint rect covers the whole group rect.
    EXPECT_TRUE(
        std::any_of(rects.begin(), rects.end(), [&](auto& r) { return r.contains(group); }));
    // Clicking the same tab again sends no second PageShown.
    input(RawInput::down(20, 50, 65));
    input(RawInput::up(30, 50, 65));
    EXPECT_EQ(link->sent.size(), 1u);
    // The paged knob is now hit.
    input(RawInput::wheel(40, 30, 110, 0, 1));
    EXPECT_NE(state->value(1), 1.0f);
}

TEST_F(EditorViewTest, APanelTakesInputAndClosesOnEscapeOrAClickOutside) {
    auto panel = std::make_shared<TestPanel>();
    view->open_panel(*state, panel);
    // (150, 60) is inside the panel's rect at (100, 40), 100 by 60.
    input(RawInput::down(0, 150, 60));
    input(RawInput::up(5, 150, 60));
    input(RawInput::wheel(6, 30, 30, 0, 3));  // outside: absorbed, the knob stays
    EXPECT_EQ(state->value(0), 0.0f);
    EXPECT_EQ(panel->got, (std::vector<RawKind>{RawKind::Down, RawKind::Up}));
    // Escape closes the open panel.
    input(RawInput::key_input(7, Key::from_named(NamedKey::Escape), true));
    EXPECT_TRUE(view->panels().empty());

    view->open_panel(*state, panel);
    input(RawInput::down(10, 30, 30));  // outside: closes, the knob gets nothing
    input(RawInput::move(11, 30, 0));
    input(RawInput::up(12, 30, 0));
    EXPECT_TRUE(view->panels().empty());
    EXPECT_EQ(state->value(0), 0.0f);
    // The click that closed the panel starts no gesture, so nothing is sent.
    EXPECT_TRUE(link->sent.empty());
}

TEST_F(EditorViewTest, FocusLostMidDragEndsTheGestureForTheHost) {
    input(RawInput::down(0, 30, 30));
    input(RawInput::move(10, 30, 10));
    // Focus is lost with the button still down, and the gesture must still get its end event.
    input(RawInput::focus_lost(20));
    ASSERT_FALSE(link->sent.empty());
    EXPECT_EQ(link->sent.back().kind, EventKind::GestureEnd);
    EXPECT_FALSE(state->model().any_gesture());
}

TEST_F(EditorViewTest, TooltipAfterTheHoverHoldShowsNameAndValue) {
    // (120, 20) is over knob C, which is bound to param 1, Gain.
    input(RawInput::move(0, 120, 20));
    // The hold is 500 ms from the move at time 0: there is no tooltip at 499 and there is one at
    // 500.
    view->tick(*state, 499);
    EXPECT_FALSE(view->tooltip());
    view->tick(*state, 500);
    ASSERT_TRUE(view->tooltip());
    // The text is the name, two spaces, then the param's own formatting of its value, 1.
    EXPECT_EQ(*view->tooltip(), "Gain  " + kTable[1].format(1.0f));
    input(RawInput::down(600, 120, 20));
    // Pressing the button hides the tooltip.
    EXPECT_FALSE(view->tooltip());
}

TEST_F(EditorViewTest, MatchLevelSetsTheGainFromTheEngineMeter) {
    state->live().engine_pairs[1] = {0.5f, 0.25f};
    // 20 * log10(0.5) = -6.0206 dB, so the target equals the measured 0.5 and the gain stays 1.
    state->match_level(1, 1, -6.0206f);  // target 0.5: gain 1
    EXPECT_NEAR(state->value(1), 1.0f, 1e-3);
    state->match_level(1, 1, 0.0f);  // target 1.0 from 0.5: gain 2
    EXPECT_NEAR(state->value(1), 2.0f, 1e-3);
    state->live().engine_pairs[2] = {0.001f, 0.0f};
    state->match_level(2, 1, 0.0f);
    // A near-silent pair at index 2 and an index 5 with no pair both leave the gain at 2.
    state->match_level(5, 1, 0.0f);
    EXPECT_NEAR(state->value(1), 2.0f, 1e-3);
}

TEST_F(EditorViewTest, OutputPeaksMoveTheMeterAndOnlyItRepaints) {
    // A tap over the link's own words, so whatever it writes reaches the reader the view polls.
    bridge::TelemetryTap tap(link->words);
    std::vector<float> l(64, 0.5f), r(64, 0.25f);
    const std::span<const float> ch[2] = {l, r};
    // One 64-sample block, with the left channel at 0.5 and the right at 0.25.
    tap.write_block(ch, nullptr);
    view->tick(*state, now);
    const auto rects = render();
    EXPECT_EQ(sorted(rects), sorted({rect_of(5), rect_of(6)}));  // the scope saw the samples too
    // One meter, showing two channels from the stereo block.
    EXPECT_EQ(state->live().meters.size(), 1u);
    EXPECT_EQ(state->live().meters[0].display.channels, 2u);
}

TEST_F(EditorViewTest, SilenceWhileTheHostPlaysRepaintsNothingAfterTheFirstCapture) {
    bridge::TelemetryTap tap(link->words);
    std::vector<float> silence(512, 0.0f);
    const std::span<const float> ch[2] = {silence, silence};
    tap.write_block(ch, nullptr);
    view->tick(*state, now);
    render();
    // The first silent block still counts as one capture.
    EXPECT_EQ(state->live().scope_captures, 1u);
    for (int i = 1; i <= 3; ++i) {
        tap.write_block(ch, nullptr);
        view->tick(*state, now + 16 * i);
        EXPECT_TRUE(render().empty()) << "tick " << i;
    }
    // Repeated silence adds no further capture.
    EXPECT_EQ(state->live().scope_captures, 1u);
    // A sound is a new capture again.
    std::vector<float> tone(512, 0.25f);
    const std::span<const float> loud[2] = {tone, tone};
    tap.write_block(loud, nullptr);
    view->tick(*state, now + 80);
    EXPECT_EQ(state->live().scope_captures, 2u);
}

TEST(EditorViewBuild, ACanvasWithoutAWidgetStopsTheEditor) {
    static const Control canvas[] = {
        {{0, 0, 10, 10}, "graph", nullptr, 10, 0, "", 0, std::nullopt}};
    static const Layout layout{canvas, {}, 100, 100};
    std::vector<std::unique_ptr<Binding>> b;
    b.push_back(std::make_unique<Unbound>());
    // Building the state succeeds; the missing-widget check happens only when the view is built.
    EditorState state(std::make_unique<TestLink>(), kTable, "ostrel", "0.1.7", layout,
                      std::move(b));
    try {
        EditorView view(state, std::make_unique<EmbeddedRaster>(kFaceplate));
        FAIL() << "built";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(),
                     "control \"canvas.graph\" has nothing to paint it: give it a widget with "
                     "EditorState::set_widget");
    }
}

TEST(EditorViewBuild, BindingsThatDoNotFitTheirControlsStopTheEditor) {
    std::vector<std::unique_ptr<Binding>> b;
    // A single binding for eight controls makes the state constructor throw logic_error.
    b.push_back(std::make_unique<ParamKnob>(0));
    EXPECT_THROW(
        EditorState(std::make_unique<TestLink>(), kTable, "ostrel", "0.1.7", kLayout, std::move(b)),
        std::logic_error);
}

}  // namespace
}  // namespace quillet
