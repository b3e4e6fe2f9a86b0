/*
 * Tests Controller on three fronts. It checks that attach refuses each binding that does not suit
 * its control's kind, name, group, skin or parameter, with an exact message. It checks that
 * handle_control sends an event only to the binding at the given index. It checks how drag
 * gestures, undo entries and host writes interact. The DragTest fixture gives every drag test a
 * fresh Rig with a knob on Level, which starts at 0.2.
 */
#include "quillet-model/controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "binding_fixture.h"
#include "quillet-model/button_bindings.h"
#include "quillet-model/param_fader.h"
#include "quillet-model/param_knob.h"
#include "quillet-model/param_switch.h"
#include "quillet-model/wrapping_bindings.h"

namespace quillet {
namespace {

using namespace quillet::testing;

std::vector<std::unique_ptr<Binding>> bindings(std::unique_ptr<Binding> b) {
    std::vector<std::unique_ptr<Binding>> v;
    v.push_back(std::move(b));
    return v;
}

// Turning success into the word "accepted" lets one string comparison cover both outcomes in the
// tables.
std::string attach_error(std::unique_ptr<Binding> b, const ControlInfo& c) {
    Controller controller(bindings(std::move(b)));
    const auto result = controller.attach(std::span(&c, 1), binding_specs());
    return result ? std::string("accepted") : result.error();
}

// The frame count matters: a 3-frame skin marks a three-way switch, which ParamToggle refuses,
// while a 2-frame skin on a button passes.
ControlInfo with_sprite(ControlInfo c, std::string_view name, uint32_t frames) {
    c.sprite = SpriteInfo{name, frames};
    return c;
}

ControlInfo tab(std::string_view group, uint16_t item) {
    ControlInfo c = control(ControlKind::Tab, "op");
    c.group = group;
    c.item = item;
    return c;
}

// Messages name a control as kind.name, and a radio as radio.group.position. A mismatch in tab
// position or radio position gives the same text as a wrong kind. A radio group of 3 buttons is
// refused for Filter Mode's 4 labels.
TEST(ControllerAttach, MessagesForEveryMismatch) {
    using K = ControlKind;
    struct Case {
        std::function<std::unique_ptr<Binding>()> make;
        ControlInfo control;
        std::string message;
    };
    // Index 99 is past the 7-entry table.
    const Case cases[] = {
        {[] { return std::make_unique<ParamKnob>(99); }, control(K::Knob, "op1_level"),
         "control \"knob.op1_level\" is bound to param 99 but the param table has only 7 "
         "entries"},
        {[] { return std::make_unique<ParamKnob>(kLevel); }, control(K::Fader, "volume"),
         "control \"fader.volume\" is a fader but is bound with ParamKnob, which drives knobs. "
         "Use the fader's own binding"},
        {[] { return std::make_unique<ParamFader>(kLevel); }, control(K::Knob, "volume"),
         "control \"knob.volume\" is a knob but is bound with ParamFader, which drives faders. "
         "Use the knob's own binding"},
        {[] { return std::make_unique<Unbound>(); }, control(K::Knob, "cutoff"),
         "control \"knob.cutoff\" is a knob but is bound with Unbound, which binds only display "
         "controls (scope, meter, canvas). Use the knob's own binding"},
        {[] { return std::make_unique<TabButton>(); }, control(K::Toggle, "sync"),
         "control \"toggle.sync\" is a toggle but is bound with TabButton, which drives tabs. "
         "Use the toggle's own binding"},
        {[] { return std::make_unique<TabButton>("op", 2); }, tab("op", 3),
         "control \"tab.op\" is a tab but is bound with TabButton, which drives tabs. Use the "
         "tab's own binding"},
        {[] { return std::make_unique<ParamRadio>(kMode); }, control(K::Knob, "mode"),
         "control \"knob.mode\" is a knob but is bound with ParamRadio, which drives radio "
         "buttons (radio.<group>.<position>). Use the knob's own binding"},
        {[] { return std::make_unique<ParamRadio>(kMode, "filter_mode", 1); },
         radio("filter_mode", 2, 4),
         "control \"radio.filter_mode.2\" is a radio but is bound with ParamRadio, which drives "
         "radio buttons (radio.<group>.<position>). Use the radio's own binding"},
        {[] { return std::make_unique<ParamToggle>(kOn); }, control(K::Knob, "on"),
         "control \"knob.on\" is a knob but is bound with ParamToggle, which drives toggles and "
         "buttons. Use the knob's own binding"},
        {[] { return std::make_unique<PanelButton>(); }, control(K::Knob, "matrix"),
         "control \"knob.matrix\" is a knob but is bound with PanelButton, which opens a panel "
         "from a button or action. Make it button.<name> or action.<name>"},
        {[] { return std::make_unique<ParamKnob>(kOn); }, control(K::Knob, "delay_on"),
         "control \"knob.delay_on\" uses ParamKnob on param \"Delay On\", which is discrete (a "
         "toggle). ParamKnob needs a continuous param; use a selector, toggle or radio control "
         "for discrete ones"},
        {[] { return std::make_unique<ParamFader>(kOn); }, control(K::Fader, "delay_on"),
         "control \"fader.delay_on\" uses ParamFader on param \"Delay On\", which is discrete (a "
         "toggle). ParamFader needs a continuous param; use a selector, toggle or radio control "
         "for discrete ones"},
        {[] { return std::make_unique<ParamToggle>(kLevel); }, control(K::Button, "level"),
         "control \"button.level\" uses ParamToggle on param \"Level\", which is not a toggle. "
         "Make it ParamSpec::toggle(..)"},
        {[] { return std::make_unique<ParamRadio>(kOn); }, radio("delay", 0, 2),
         "control \"radio.delay.0\" uses ParamRadio on param \"Delay On\", which is not stepped. "
         "Make it ParamSpec::stepped(..) with one label per button of group \"delay\""},
        {[] { return std::make_unique<ParamRadio>(kMode); }, radio("filter_mode", 0, 3),
         "control \"radio.filter_mode.0\" is in radio group \"filter_mode\", which has 3 "
         "buttons, but param \"Filter Mode\" has 4 positions. Give the param one label per "
         "button"},
        {[] { return std::make_unique<ParamToggle>(kOn); },
         with_sprite(control(K::Toggle, "legato"), "key_3way", 3),
         "control \"toggle.legato\" has skin \"key_3way\" of 3 frames, a 3-way switch, but is "
         "bound with ParamToggle, which flips between two. Bind it with ParamSelector to a "
         "stepped param"},
        {[] { return std::make_unique<ParamSelector>(kLevel); }, control(K::Selector, "level"),
         "control \"selector.level\" uses ParamSelector on param \"Level\", which is continuous. "
         "ParamSelector needs a stepped param; use a knob or fader control for continuous ones"},
        {[] { return std::make_unique<PresetButton>(); }, control(K::Action, "program"),
         "control \"action.program\" is a action but is bound with PresetButton, which drives "
         "presets. Use the action's own binding"},
        {[] {
             // Dimmed wraps a valid knob binding but lists param 42 itself, and attach also checks
             // that listed index against the table, even with an empty predicate.
             return std::make_unique<Dimmed>(std::make_unique<ParamKnob>(kLevel),
                                             std::function<bool(const Model&)>{},
                                             std::vector<uint32_t>{42});
         },
         control(K::Knob, "op1_pan"),
         "control \"knob.op1_pan\" is bound to param 42 but the param table has only 7 entries"},
    };
    for (const Case& c : cases) EXPECT_EQ(attach_error(c.make(), c.control), c.message);
}

TEST(ControllerAttach, AcceptsWhatSuitsAndNeedsOneBindingPerControl) {
    using K = ControlKind;
    struct Case {
        std::function<std::unique_ptr<Binding>()> make;
        ControlInfo control;
    };
    // A knob may drive the Choices param kMode, unlike the toggle kOn. A 2-frame button skin suits
    // ParamToggle, and display kinds take Unbound or FnBinding.
    const Case cases[] = {
        {[] { return std::make_unique<ParamKnob>(kMode); }, control(K::Knob, "k")},
        {[] { return std::make_unique<ParamFader>(kGain); }, control(K::Fader, "f")},
        {[] { return std::make_unique<ParamSelector>(kOn); }, control(K::Selector, "s")},
        {[] { return std::make_unique<ParamToggle>(kOn); },
         with_sprite(control(K::Button, "b"), "key_50x17", 2)},
        {[] { return std::make_unique<ParamToggle>(kOn); }, control(K::Toggle, "t")},
        {[] { return std::make_unique<ParamRadio>(kMode, "filter_mode", 3); },
         radio("filter_mode", 3, 4)},
        {[] { return std::make_unique<TabButton>("op", 3); }, tab("op", 3)},
        {[] { return std::make_unique<PanelButton>(); }, control(K::Button, "algo_pick")},
        {[] { return std::make_unique<PanelButton>(); }, control(K::Action, "matrix")},
        {[] { return std::make_unique<PresetButton>(); }, control(K::Preset, "program")},
        {[] { return std::make_unique<PresetCommand>(PresetCommandKind::Save); },
         control(K::Action, "save")},
        {[] { return std::make_unique<Unbound>(); }, control(K::Scope, "scope")},
        {[] { return std::make_unique<Unbound>(); }, control(K::Meter, "output")},
        {[] { return std::make_unique<Unbound>(); }, control(K::Canvas, "op1_lcd")},
        {[] { return std::make_unique<FnBinding>(); }, control(K::Canvas, "peg")},
    };
    for (const Case& c : cases) EXPECT_EQ(attach_error(c.make(), c.control), "accepted");

    // One binding for two controls fails, so the counts must match.
    Controller two(bindings(std::make_unique<Unbound>()));
    const ControlInfo controls[2] = {control(K::Scope, "a"), control(K::Scope, "b")};
    EXPECT_EQ(two.attach(controls, binding_specs()).error(), "one binding per control is required");
}

// Index 1 is the Gain knob, so only Gain moves: one wheel step takes it from 1.0 to 1.02. Level
// keeps its default of 0.2, and index 2 matches no control and is ignored.
TEST(Controller, RoutesEventsToTheAddressedControlOnly) {
    std::vector<std::unique_ptr<Binding>> list;
    list.push_back(std::make_unique<ParamKnob>(kLevel));
    list.push_back(std::make_unique<ParamKnob>(kGain));
    Controller controller(std::move(list));
    Model model = *Model::create(binding_specs());
    controller.handle_control(1, wheel(1), model);
    controller.handle_control(2, wheel(1), model);  // no such control
    EXPECT_FLOAT_EQ(model.get(kLevel), 0.2f);
    EXPECT_FLOAT_EQ(model.get(kGain), 1.02f);
}

// ---- gestures around drags, and the host meanwhile ----

class DragTest : public ::testing::Test {
  protected:
    Rig rig{std::make_unique<ParamKnob>(kLevel), control(ControlKind::Knob, "level")};

    // Only editor entries count, so host writes in the same log do not affect the totals.
    std::size_t count(LogKind kind) {
        std::size_t n = 0;
        // log holds whatever the test last took with take_log.
        for (const LogEntry& e : log)
            if (e.kind == kind && e.source == Source::Editor) ++n;
        return n;
    }
    std::vector<LogEntry> log;
};

// Worked: ten moves of dy = −5 raise Level from 0.2 to 0.45, which is 0.005 per unit, with a
// negative dy going up. The whole drag becomes one undo entry between one Begin and one End.
TEST_F(DragTest, OneGestureAndOneUndoEntryPerDrag) {
    rig.send(drag_start());
    for (int i = 0; i < 10; ++i) rig.send(drag_move(-5));
    EXPECT_TRUE(rig.model.gesture(kLevel).active());
    EXPECT_FALSE(rig.model.undo());  // refused during the drag
    rig.send(drag_end());
    log = rig.take_log();
    EXPECT_EQ(count(LogKind::Begin), 1u);
    EXPECT_EQ(count(LogKind::End), 1u);
    EXPECT_EQ(count(LogKind::Value), 10u);
    EXPECT_EQ(log.front().kind, LogKind::Begin);
    EXPECT_EQ(log.back().kind, LogKind::End);
    ASSERT_EQ(rig.model.undo_stack().undo_entries().size(), 1u);
    EXPECT_NEAR(rig.model.get(kLevel), 0.45f, 1e-6f);
    EXPECT_TRUE(rig.model.undo());
    EXPECT_FLOAT_EQ(rig.model.get(kLevel), 0.2f);
    EXPECT_TRUE(rig.model.redo());
    EXPECT_NEAR(rig.model.get(kLevel), 0.45f, 1e-6f);
}

// The wheel's change joins the open gesture, so there is still one Begin, one End and one undo
// entry.
TEST_F(DragTest, AWheelDuringTheDragStaysInsideItsGesture) {
    rig.send({drag_start(), drag_move(-20), wheel(1)});
    EXPECT_TRUE(rig.model.gesture(kLevel).active());
    rig.send(drag_end());
    log = rig.take_log();
    EXPECT_EQ(count(LogKind::Begin), 1u);
    EXPECT_EQ(count(LogKind::End), 1u);
    EXPECT_EQ(rig.model.undo_stack().undo_entries().size(), 1u);
}

// The patch sets Level to 0.9 mid-drag and the gesture stays active. Yet when the drag ends, no
// undo entry is left for it.
TEST_F(DragTest, AHostPatchDuringTheDragLeavesNothingToUndo) {
    rig.send({drag_start(), drag_move(-40)});
    const std::pair<uint32_t, float> patch[] = {{kLevel, 0.9f}};
    Controller::handle_host(rig.model, HostPatch{patch});
    EXPECT_FLOAT_EQ(rig.model.get(kLevel), 0.9f);
    EXPECT_TRUE(rig.model.gesture(kLevel).active());
    rig.send(drag_end());
    EXPECT_FALSE(rig.model.any_gesture());
    EXPECT_TRUE(rig.model.undo_stack().undo_entries().empty());
    EXPECT_FALSE(rig.model.undo());
    log = rig.take_log();
    EXPECT_EQ(count(LogKind::Begin), 1u);
    EXPECT_EQ(count(LogKind::End), 1u);
}

// After the −40 move, the log holds four entries: Begin, Level's value, the host's Gain value and
// End. The undo entry holds Level alone, going from 0.2 to its final value.
TEST_F(DragTest, HostAutomationDuringTheDragIsNotRecorded) {
    rig.send({drag_start(), drag_move(-40)});
    Controller::handle_host(rig.model, HostValue{kGain, 1.5f});
    // Index 99 is past the table and NaN is not a value, so neither write reaches the model or the
    // log.
    Controller::handle_host(rig.model, HostValue{99, 1.0f});              // skipped
    Controller::handle_host(rig.model, HostValue{kGain, std::nanf("")});  // skipped
    rig.send(drag_end());
    EXPECT_FLOAT_EQ(rig.model.get(kGain), 1.5f);
    ASSERT_EQ(rig.model.undo_stack().undo_entries().size(), 1u);
    EXPECT_EQ(rig.model.undo_stack().undo_entries()[0],
              (UndoEntry{{kLevel, 0.2f, rig.model.get(kLevel)}}));
    log = rig.take_log();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[2], (LogEntry{LogKind::Value, Source::Host, kGain, 1.5f}));
}

// This second controller shares the rig's model, so both of its knobs act on the same Level
// gesture.
TEST_F(DragTest, ASecondBindingOnTheParameterDoesNotEndTheDragsGesture) {
    // Two knobs on one parameter: a wheel on the second while the first drags.
    std::vector<std::unique_ptr<Binding>> list;
    list.push_back(std::make_unique<ParamKnob>(kLevel));
    list.push_back(std::make_unique<ParamKnob>(kLevel));
    Controller controller(std::move(list));
    Model& model = rig.model;
    controller.handle_control(0, drag_start(), model);
    controller.handle_control(1, wheel(1), model);
    controller.handle_control(1, click(2), model);
    EXPECT_TRUE(model.gesture(kLevel).active());
    controller.handle_control(1, drag_start(), model);  // its own drag joins the gesture
    // Ending the second knob's drag must not release a gesture the first drag still holds. Only
    // the first knob's DragEnd frees it.
    controller.handle_control(1, drag_end(), model);
    EXPECT_TRUE(model.gesture(kLevel).active());
    controller.handle_control(0, drag_end(), model);
    EXPECT_FALSE(model.any_gesture());
}

}  // namespace
}  // namespace quillet
