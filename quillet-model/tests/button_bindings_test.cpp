/*
 * Tests the bindings that raise view requests or show state rather than set values: tab, panel,
 * preset box and preset commands. Each test builds a Rig with one binding, sends events, and
 * checks the requests queued on the model, the display state and the reported params. Most tests
 * set a control id so the requests can be told apart by the id they carry.
 */
#include "quillet-model/button_bindings.h"

#include <gtest/gtest.h>

#include "binding_fixture.h"

namespace quillet {
namespace {

using namespace quillet::testing;

// The id set here is the one the bindings put into their requests, such as show_page(7),
// open_panel(3) or open_browser(5).
ControlInfo with_id(ControlInfo c, ControlId id) {
    c.id = id;
    return c;
}

// The tab is tied to group "op", position 2, and to kOn. Its display follows kOn, and only a press
// asks for its page. A click, a wheel and a Tab key do nothing.
TEST(TabButton, PressShowsItsPageAndAParameterLightsIt) {
    ControlInfo tab = with_id(control(ControlKind::Tab, "op3"), 7);
    tab.group = "op";
    tab.item = 2;
    Rig rig(std::make_unique<TabButton>("op", 2, kOn), tab);
    EXPECT_EQ(rig.display().value, 0.0f);
    rig.preset(kOn, 1.0f);
    EXPECT_EQ(rig.display().value, 1.0f);
    rig.send({click(), wheel(1), key("Tab")});
    EXPECT_TRUE(rig.model.requests().empty());
    rig.send(press(1, 1));
    // The request carries the control's id, 7, not the tab position 2.
    EXPECT_EQ(rig.model.take_requests(), std::vector{ViewRequest::show_page(7)});
    EXPECT_EQ(rig.controller.binding(0).params(), std::vector<uint32_t>{kOn});
    // A default TabButton watches no parameter.
    EXPECT_TRUE(TabButton().params().empty());
}

TEST(PanelButton, ClickOpensItsPanelAndTheTestLightsIt) {
    // The display is lit when Filter Mode is above 0. Unlike the tab, the panel opens on a click,
    // not on the press.
    auto lit = [](const Model& m) { return m.get(kMode) > 0.0f; };
    Rig rig(std::make_unique<PanelButton>(lit, std::vector<uint32_t>{kMode}),
            with_id(control(ControlKind::Action, "matrix"), 3));
    EXPECT_EQ(rig.display().value, 0.0f);
    rig.preset(kMode, 1.0f);
    EXPECT_EQ(rig.display().value, 1.0f);
    rig.send(press(1, 1));
    EXPECT_TRUE(rig.model.requests().empty());
    rig.send(click());
    EXPECT_EQ(rig.model.take_requests(), std::vector{ViewRequest::open_panel(3)});
}

TEST(PresetButton, ArrowZonesStepAndTheMiddleBrowses) {
    // A 276-unit box at x = 100: each arrow zone is 16 units wide.
    struct Case {
        float x;
        ViewRequest request;
    };
    // Worked zones: with width 276 at x = 100, the left zone is 100 ≤ x < 116 and steps back (0).
    // The right zone starts at 100 + 276 − 16 = 360 and steps forward (1). Everything between
    // opens the browser with the control's id 5.
    const Case cases[] = {
        {100.0f, ViewRequest::step_preset(0)},  {115.9f, ViewRequest::step_preset(0)},
        {116.0f, ViewRequest::open_browser(5)}, {359.9f, ViewRequest::open_browser(5)},
        {360.0f, ViewRequest::step_preset(1)},  {375.0f, ViewRequest::step_preset(1)},
    };
    Rig rig(std::make_unique<PresetButton>(),
            with_id(control(ControlKind::Preset, "program", 100, 10, 276, 20), 5));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        // The press records the position and the click acts on it, so each row needs both.
        rig.send({press(c.x, 15), click()});
        EXPECT_EQ(rig.model.take_requests(), std::vector{c.request});
    }
    // A click with no press before it does nothing; so does a press without a click.
    rig.send(click());
    rig.send(press(100, 15));
    EXPECT_TRUE(rig.model.requests().empty());
    // A narrow box: zones of a quarter of its width.
    Rig narrow(std::make_unique<PresetButton>(), control(ControlKind::Preset, "p", 0, 0, 40, 20));
    auto& box = static_cast<const PresetButton&>(narrow.controller.binding(0));
    // With width 40, a quarter is 10: Previous below x = 10, Browse from 10, and Next from 30
    // onward.
    EXPECT_EQ(box.zone_at(9.9f), PresetButton::Zone::Previous);
    EXPECT_EQ(box.zone_at(10.0f), PresetButton::Zone::Browse);
    EXPECT_EQ(box.zone_at(30.0f), PresetButton::Zone::Next);
}

TEST(PresetCommand, EachCommandItsRequestAndName) {
    // Each command queues its request only on a click, and describe gives its menu name. The
    // display stays at the default ControlState.
    struct Case {
        PresetCommandKind command;
        ViewRequest request;
        const char* name;
    };
    const Case cases[] = {
        {PresetCommandKind::Save, ViewRequest::command(ViewRequestKind::SavePreset), "Save preset"},
        {PresetCommandKind::SaveAs, ViewRequest::command(ViewRequestKind::SavePresetAs),
         "Save preset as…"},
        {PresetCommandKind::Init, ViewRequest::command(ViewRequestKind::InitPatch),
         "Init: every control to its default"},
        {PresetCommandKind::Random, ViewRequest::command(ViewRequestKind::RandomPatch),
         "Random: a new sound from scratch"},
        {PresetCommandKind::Previous, ViewRequest::step_preset(0), "Previous preset"},
        {PresetCommandKind::Next, ViewRequest::step_preset(1), "Next preset"},
        {PresetCommandKind::Browse, ViewRequest::open_browser(9), "Browse presets"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(std::make_unique<PresetCommand>(c.command),
                with_id(control(ControlKind::Action, "cmd"), 9));
        // Neither a press nor a wheel may trigger a command.
        rig.send({press(1, 1), wheel(1)});
        EXPECT_TRUE(rig.model.requests().empty());
        rig.send(click());
        EXPECT_EQ(rig.model.take_requests(), std::vector{c.request});
        EXPECT_EQ(rig.controller.binding(0).describe(rig.model), c.name);
        EXPECT_EQ(rig.display(), ControlState{});
    }
}

}  // namespace
}  // namespace quillet
