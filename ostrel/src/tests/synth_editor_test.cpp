// The synthesizer's editor as a whole: every control sits where the layout says, is hit there,
// and drives the parameter it names through the controller; the tooltips, dimming and the
// synth's own small bindings behave as musicians expect.

#include "ostrel/src/synth_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "ostrel/engine/param_desc.h"
#include "ostrel/src/editor_layout.h"
#include "ostrel/src/param_table.h"
#include "quillet-bridge/engine_link.h"
#include "quillet-bridge/null_link.h"
#include "quillet-core/embedded_raster.h"
#include "quillet/editor_view.h"
#include "tolvane-dsp/tempo_divisions.h"

namespace ostrel {
namespace {

using quillet::ControlEvent;
using quillet::ControlId;

// Linear search by name; an unknown name records a test failure and returns 0, so the test goes
// on.
ControlId id_of(std::string_view name) {
    for (const auto& c : CONTROLS)
        if (c.name == name) return c.index;
    ADD_FAILURE() << "no control " << name;
    return 0;
}

class SynthEditorTest : public ::testing::Test {
  protected:
    // A fresh editor per test over a NullLink; state is declared after editor because it binds to
    // the state that editor owns.
    SynthEditor editor =
        make_synth_editor(std::make_unique<quillet::bridge::NullLink>(), "ostrel", "0.1.7");
    quillet::EditorState& state = *editor.state;

    // Unlike the readout fixture, this sends nothing on to the engine; only the model changes.
    void send(ControlId id, const ControlEvent& e) {
        state.controller().handle_control(id, e, state.model());
    }
    void click(ControlId id) { send(id, ControlEvent::Click{}); }
    // One whole gesture: a start, a single vertical move of dy, and an end.
    void drag(ControlId id, float dy) {
        send(id, ControlEvent::DragStart{});
        send(id, ControlEvent::DragMove{{}, 0.0f, dy, 0.0f, 0.0f});
        send(id, ControlEvent::DragEnd{});
    }
    void set(std::size_t index, float v) { state.set_param(static_cast<uint32_t>(index), v); }
    float get(std::size_t index) const { return state.value(index); }
    // Empty when the control has no description.
    std::string tooltip(std::string_view name) { return state.describe(id_of(name)).value_or(""); }
    bool dimmed(std::string_view name) {
        return state.controller().binding(id_of(name)).display(state.model()).dimmed;
    }
};

TEST(EditorLayoutTest, HoldsTheControlsPagesAndPictures) {
    EXPECT_EQ(CONTROLS.size(), 191u);
    EXPECT_EQ(LAYOUT.controls.size(), 191u);
    EXPECT_EQ(LAYOUT.width, 1120.0f);
    EXPECT_EQ(LAYOUT.height, 546.0f);
    ASSERT_EQ(PAGES.size(), 3u);
    EXPECT_EQ(PAGES[0].name, "fx");
    EXPECT_EQ(PAGES[1].pages.size(), 6u);
    EXPECT_EQ(PAGES[2].rect.x, 814.0f);
    // Each control's index equals its position, which id_of and the CONTROLS[id] lookups need.
    for (std::size_t i = 0; i < CONTROLS.size(); ++i) EXPECT_EQ(CONTROLS[i].index, i);

    // 13 skin sets, each drawn natively at 1.0, 1.5 and 2.0: PNG width and height read from
    // the IHDR chunk.
    std::vector<const quillet::SkinSet*> sets{&FACEPLATE};
    for (const auto& g : PAGES)
        for (const auto& s : g.pages) sets.push_back(&s);
    for (const auto& sp : std::span(SPRITES, kSpriteCount))
        for (const auto& l : sp.layers) sets.push_back(&l);
    // One faceplate plus 4 fx, 6 op and 2 show pages make 13; the sprite layers add 35, for 48
    // sets.
    EXPECT_EQ(sets.size(), 13u + 2 * 16 + 3);
    for (const quillet::SkinSet* s : sets) {
        ASSERT_EQ(s->entries.size(), 3u);
        for (const auto& e : s->entries) {
            // A PNG holds an 8-byte signature, then the IHDR length and type, then the width at
            // byte 16 and the height at byte 20, both big-endian; more than 24 bytes makes both
            // readable.
            ASSERT_GT(e.png.size(), 24u);
            auto be32 = [&](std::size_t at) {
                return (uint32_t{e.png[at]} << 24) | (uint32_t{e.png[at + 1]} << 16) |
                       (uint32_t{e.png[at + 2]} << 8) | uint32_t{e.png[at + 3]};
            };
            // Each entry is drawn at its own scale: a 1120-wide set at 1.5 must be 1680 pixels
            // wide.
            EXPECT_EQ(be32(16), static_cast<uint32_t>(std::lround(s->width * e.scale)));
            EXPECT_EQ(be32(20), static_cast<uint32_t>(std::lround(s->height * e.scale)));
        }
    }

    // A few known entries.
    const auto& feedback = CONTROLS[10];
    EXPECT_EQ(feedback.name, "feedback");
    EXPECT_EQ(feedback.rect.x, 165.0f);
    EXPECT_EQ(feedback.rect.w, 30.0f);
    EXPECT_EQ(feedback.sprite, sprite_named("knob_30"));
    const auto& fine = CONTROLS[id_of("op3_fine")];
    // Operator columns are 71 units apart, so op3, two columns from op1's 475, sits at 617.
    EXPECT_EQ(fine.rect.x, 475.0f + 71 * 2);
    // Page 2 of group 1, the op group, is the third operator's page.
    EXPECT_EQ(fine.page, (quillet::PageRef{1, 2}));
    EXPECT_EQ(CONTROLS[190].name, "curve_right");
    EXPECT_EQ(CONTROLS[190].page, (quillet::PageRef{2, 1}));
    EXPECT_EQ(CONTROLS[62].group, "stack_distrib");
    EXPECT_EQ(CONTROLS[62].item, 2);
    EXPECT_EQ(sprite_named("fader_18x68")->layers[2].height, 10.8f);
    EXPECT_EQ(sprite_named("knob_24")->period, 360.0f);
}

// The parameter a control names: its name (or its radio group's) with '-' for '_'; the group
// "quality" is Quality (331); the synth's own buttons drive what they flip.
std::optional<std::size_t> expected_param(const quillet::Control& c) {
    // Controls whose names don't spell a parameter; both algorithm step keys drive 132.
    static const std::map<std::string_view, std::size_t> special{
        {"mod_env_shape", 152}, {"curve_eg", 325},  {"curve_left", 313},
        {"curve_right", 314},   {"algo_prev", 132}, {"algo_next", 132}};
    if (auto it = special.find(c.name); it != special.end()) return it->second;
    auto kind = static_cast<quillet::Kind>(c.kind);
    // A radio button is looked up by its group, and every other control by its own name.
    std::string name(kind == quillet::Kind::Radio ? c.group : c.name);
    // Checked before the kind test, so the name quality maps to 331 whatever the control's kind.
    if (name == "quality") return 331;
    if (kind != quillet::Kind::Knob && kind != quillet::Kind::Fader &&
        kind != quillet::Kind::Button && kind != quillet::Kind::Radio)
        return std::nullopt;
    // For example, op3_fine becomes op3-fine, which param_index_of resolves to 47.
    std::replace(name.begin(), name.end(), '_', '-');
    return engine::param_index_of(name);
}

TEST_F(SynthEditorTest, EveryControlIsHitWhereItSitsAndDrivesItsParameter) {
    EXPECT_EQ(expected_param(CONTROLS[id_of("op3_fine")]), 47u);
    EXPECT_EQ(expected_param(CONTROLS[id_of("master_volume")]), 184u);
    EXPECT_EQ(expected_param(CONTROLS[id_of("filter_mode_2")]), 188u);
    set(132, 5);  // an algorithm away from both ends, for the step keys
    int driven = 0;
    for (const quillet::Control& c : CONTROLS) {
        SCOPED_TRACE(std::string(c.name));
        // Every group is on page 0 except the control's own, which shows the control's page.
        std::vector<uint16_t> shown(PAGES.size(), 0);
        if (c.page) shown[c.page->group] = c.page->page;
        auto kind = static_cast<quillet::Kind>(c.kind);
        // Scopes and meters draw but must not take hits.
        bool display_only = kind == quillet::Kind::Scope || kind == quillet::Kind::Meter;
        quillet::Point centre{c.rect.x + c.rect.w / 2, c.rect.y + c.rect.h / 2};
        EXPECT_EQ(LAYOUT.hit_test_shown(shown, centre),
                  display_only ? std::nullopt : std::optional<ControlId>(c.index));

        std::optional<std::size_t> param = expected_param(c);
        if (!param) continue;
        ASSERT_LT(*param, kParamCount);
        std::vector<float> before(state.model().values().begin(), state.model().values().end());
        if (kind == quillet::Kind::Radio) {
            // Starting from a value other than the button's item makes the click a visible change:
            // item 0 starts at 1, and any other item starts at 0.
            float other = c.item == 0 ? 1.0f : 0.0f;
            set(*param, other);
            // The snapshot is retaken after the setup, so only the click's effect is compared.
            before.assign(state.model().values().begin(), state.model().values().end());
            click(c.index);
            EXPECT_EQ(get(*param), static_cast<float>(c.item));
        } else if (kind == quillet::Kind::Knob || kind == quillet::Kind::Fader) {
            // Start from mid travel so both directions move it.
            state.set_param_normalized(static_cast<uint32_t>(*param), 0.5f);
            before.assign(state.model().values().begin(), state.model().values().end());
            drag(c.index, -60.0f);
        } else {
            click(c.index);
        }
        std::vector<std::size_t> changed;
        for (std::size_t i = 0; i < before.size(); ++i)
            if (state.value(i) != before[i]) changed.push_back(i);
        // Exactly one value may move: the control's parameter and no other.
        EXPECT_EQ(changed, std::vector<std::size_t>{*param});
        ++driven;
    }
    EXPECT_EQ(driven, 149);  // every control but the commands, tabs and displays
}

TEST_F(SynthEditorTest, TooltipsNameTheParameterAndItsEngineValue) {
    set(22 + 3, 100);  // Op 2 Fine at table 100 is engine 0
    // The expected text is the parameter's name, two spaces, then the engine value.
    EXPECT_EQ(tooltip("op2_fine"), std::string(PARAMS[25].name) + "  0");

    set(192, 1);
    set(186, 261.6f);
    // With Cutoff Tuned on (192), 261.6 Hz reads as the note C4.
    EXPECT_EQ(tooltip("filter_cutoff"), "Filter Cutoff  C4");

    set(171, 1);  // LFO1 Sync
    std::string rate = tooltip("lfo1_rate");
    // Takes the part after the two spaces, which must be one of the tempo division labels.
    std::string value = rate.substr(rate.find("  ") + 2);
    EXPECT_TRUE(std::any_of(tolvane::dsp::kTempoDivisions.begin(),
                            tolvane::dsp::kTempoDivisions.end(),
                            [&](const auto& d) { return d.label == value; }))
        << rate;
}

TEST_F(SynthEditorTest, TunedCutoffDragsByExactSemitones) {
    set(192, 1);
    set(186, 261.6f);
    ControlId knob = id_of("filter_cutoff");
    send(knob, ControlEvent::DragStart{});
    // After each move, n = 69 + 12·log2(f / 440) must be a whole note; 261.6 Hz gives n close to
    // 60.
    for (int i = 0; i < 40; ++i) {
        send(knob, ControlEvent::DragMove{{}, 0.0f, 5.0f, 0.0f, 0.0f});
        double n = 69.0 + 12.0 * std::log2(get(186) / 440.0);
        EXPECT_NEAR(n, std::round(n), 1e-3) << get(186);
    }
    send(knob, ControlEvent::DragEnd{});
    // The drag ends at C0, 16.3516 Hz, where n = 69 + 12·log2(16.3516 / 440) = 12, and the knob
    // shows the bottom of its travel.
    EXPECT_NEAR(get(186), 16.3516f, 0.01f);
    EXPECT_NEAR(state.controller().binding(knob).display(state.model()).value, 0.0f, 1e-6f);
    // One wheel step up is one semitone.
    send(knob, ControlEvent::Wheel{{}, 0.0f, 1.0f});
    // One semitone above C0 is 16.3516 × 2^(1/12), about 17.32 Hz.
    EXPECT_NEAR(get(186), 16.3516f * std::exp2(1.0f / 12.0f), 0.01f);
}

TEST_F(SynthEditorTest, DimsControlsThatDoNotApply) {
    // Op3 starts in ratio mode: its ratio controls are live and its fixed frequency is dimmed.
    for (const char* n : {"op3_num", "op3_denom", "op3_fine", "op3_detune"})
        EXPECT_FALSE(dimmed(n));
    EXPECT_TRUE(dimmed("op3_fixed_hz"));
    set(22 * 2 + 20, 1);  // op3 ratio mode Fixed
    for (const char* n : {"op3_num", "op3_denom", "op3_fine", "op3_detune"}) EXPECT_TRUE(dimmed(n));
    EXPECT_FALSE(dimmed("op3_fixed_hz"));

    set(132, 0);  // algorithm 1: operator 2 modulates operator 1
    // Under algorithm 1, operator 2 only modulates, so its pan is dimmed while operator 1's is
    // not.
    EXPECT_TRUE(dimmed("op2_pan"));
    EXPECT_FALSE(dimmed("op1_pan"));
    set(132, 31);  // algorithm 32: every operator sounds
    EXPECT_FALSE(dimmed("op2_pan"));
}

TEST_F(SynthEditorTest, SmallButtonsStepFlipAndAsk) {
    set(132, 31);
    // 31 is the last algorithm and algo_next does not wrap past it; algo_prev then steps down to
    // 30.
    click(id_of("algo_next"));
    EXPECT_EQ(get(132), 31.0f);
    click(id_of("algo_prev"));
    EXPECT_EQ(get(132), 30.0f);
    // The step key's display value stays 0 after the clicks.
    EXPECT_EQ(state.controller().binding(id_of("algo_next")).display(state.model()).value, 0.0f);

    set(313, 1);
    // From 1, curve_left gives 3, and a second click brings it back to 1.
    click(id_of("curve_left"));
    EXPECT_EQ(get(313), 3.0f);
    click(id_of("curve_left"));
    EXPECT_EQ(get(313), 1.0f);

    editor.op_view->op = 4;  // the curve keys follow the operator shown
    click(id_of("curve_eg"));
    // With operator 4 shown, curve_eg writes 325 + 3 and leaves operator 1's 325 at 0.
    EXPECT_EQ(get(325 + 3), 1.0f);
    EXPECT_EQ(get(325), 0.0f);

    // Drains earlier requests, so only the two clicks' requests are counted, in click order.
    state.model().take_requests();
    click(id_of("random"));
    click(id_of("save_as"));
    auto requests = state.model().take_requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].kind, quillet::ViewRequestKind::RandomPatch);
    EXPECT_EQ(requests[1].kind, quillet::ViewRequestKind::SavePresetAs);
    EXPECT_EQ(tooltip("random"), "Random: a new sound from one of twelve flavours");
}

TEST_F(SynthEditorTest, InstallsTheLcdTheme) {
    // The theme comes installed by make_synth_editor, with no set_theme call here.
    EXPECT_EQ(state.theme().slots[0], (quillet::Rgba{168, 180, 140, 255}));
    EXPECT_EQ(state.theme().slots[7], (quillet::Rgba{156, 34, 18, 255}));
    EXPECT_EQ(state.page_groups().size(), 3u);
    EXPECT_EQ(state.page_groups()[1].name, "op");
}

}  // namespace
}  // namespace ostrel

namespace ostrel {
namespace {

TEST(DisplayTextTest, ShowsEngineValuesAndNothingForUndescribedRows) {
    std::vector<float> values(kParamCount);
    for (std::size_t i = 0; i < kParamCount; ++i) values[i] = PARAMS[i].default_value;
    values[0] = 0;  // Op 1 Num: table 0 is engine 1
    EXPECT_EQ(display_text(values, 0), "1");
    EXPECT_EQ(display_text(values, 250), "");  // a matrix slot field
    // An index one past the table gives empty text instead of failing.
    EXPECT_EQ(display_text(values, kParamCount), "");
    EXPECT_EQ(display_text(values, 332), engine::param_desc(332)->display(values[332]));
    values[192] = 1;  // Cutoff Tuned: notes clamp to C0..C4
    values[186] = 20000;
    EXPECT_EQ(display_text(values, 186), "C4");
    values[186] = 1;
    EXPECT_EQ(display_text(values, 186), "C0");
}

TEST(SynthEditorViewTest, DrawsTheWholeEditorWithTheRealArtwork) {
    auto editor =
        make_synth_editor(std::make_unique<quillet::bridge::NullLink>(), "ostrel", "0.1.7");
    quillet::EditorView view(*editor.state, std::make_unique<quillet::EmbeddedRaster>(FACEPLATE));
    quillet::Pixmap frame(1120, 546);
    // render must return something non-empty for the first full frame.
    EXPECT_FALSE(view.render(*editor.state, frame).empty());
    // The faceplate's panel colour in an empty corner, a lit accent lamp on the selected
    // operator tab (op_0 at 234, 97), and the LCD glass of the algorithm display.
    auto px = [&](int x, int y) { return frame.pixel(x, y); };
    // Dark panel: red below 40.
    EXPECT_LT(px(3, 300).r, 40);
    // The lamp is sampled 5 right and 11 down from op_0's corner at 234, 97, and must show strong
    // red and little green.
    auto lamp = px(234 + 5, 97 + 11);
    EXPECT_GT(lamp.r, 180);
    EXPECT_LT(lamp.g, 110);
    auto lcd = px(110, 170);  // glass or a lit dot, both far lighter than the panel
    EXPECT_GT(lcd.r, 90);
    EXPECT_GT(lcd.g, 100);
}

}  // namespace
}  // namespace ostrel
