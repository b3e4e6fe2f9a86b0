/*
 * Tests for the wrapping bindings. They check that Described gives fixed text or the result of a
 * text function, and falls back to the wrapped binding's own description when that function
 * returns none. They check that Dimmed dims the display on a model test yet still passes edits
 * through, and that both wrappers check the control through the binding they wrap.
 */
#include "quillet-model/wrapping_bindings.h"

#include <gtest/gtest.h>

#include "binding_fixture.h"
#include "quillet-model/button_bindings.h"
#include "quillet-model/param_knob.h"

namespace quillet {
namespace {

using namespace quillet::testing;

TEST(Described, FixedTextOrTheWrappedBindingsOwn) {
    Model model = *Model::create(binding_specs());
    const Described fixed(std::make_unique<PresetCommand>(PresetCommandKind::Random),
                          std::string("Random: a new sound from one of twelve flavours"));
    EXPECT_EQ(fixed.describe(model), "Random: a new sound from one of twelve flavours");
    const Described dynamic(std::make_unique<PresetCommand>(PresetCommandKind::Save),
                            Described::TextFn([](const Model& m) -> std::optional<std::string> {
                                if (m.get(kOn) < 0.5f) return std::nullopt;
                                return "on";
                            }));
    // The function returns none while kOn is off, so the wrapped Save command's own text is shown.
    EXPECT_EQ(dynamic.describe(model), "Save preset");
    model.edit(Source::Host).set(kOn, 1.0f);
    EXPECT_EQ(dynamic.describe(model), "on");
}

TEST(Dimmed, TheWrappedBindingDimmedByATestAndStillWorking) {
    auto fixed_mode = [](const Model& m) { return m.get(kOn) >= 0.5f; };
    Rig rig(std::make_unique<Dimmed>(std::make_unique<ParamKnob>(kLevel), fixed_mode,
                                     std::vector<uint32_t>{kOn, kLevel}),
            control(ControlKind::Knob, "op1_num"));
    // The wrapped knob's kLevel comes first and kOn follows once; kLevel is not repeated from the
    // extra list.
    EXPECT_EQ(rig.controller.binding(0).params(), (std::vector<uint32_t>{kLevel, kOn}));
    EXPECT_FALSE(rig.display().dimmed);
    rig.preset(kOn, 1.0f);
    EXPECT_TRUE(rig.display().dimmed);
    EXPECT_FLOAT_EQ(rig.display().value, 0.2f);
    // The display is dimmed, yet the drag still changes kLevel through the wrapped knob.
    rig.send({drag_start(), drag_move(-100), drag_end()});
    EXPECT_NEAR(rig.model.get(kLevel), 0.7f, 1e-6f);
}

TEST(Wrappers, CheckTheirControlThroughTheWrappedBinding) {
    Dimmed dimmed(std::make_unique<ParamKnob>(kLevel), {});
    // The attach check is the wrapped ParamKnob's, so a fader is refused with its message.
    EXPECT_EQ(dimmed.attach(control(ControlKind::Fader, "x"), binding_specs()),
              "is a fader but is bound with ParamKnob, which drives knobs. Use the fader's own "
              "binding");
    EXPECT_THROW(Described(nullptr, std::string("x")), std::invalid_argument);
}

}  // namespace
}  // namespace quillet
