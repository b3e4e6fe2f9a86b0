/*
 * Tests control_info and control_infos, which derive from a Layout the record each control's
 * binding is checked against: id, svg id, rectangle, group size and sprite frames. It also checks
 * that Controller::attach refuses a ParamToggle on a three-frame sprite, naming the sprite and the
 * binding to use instead.
 */
#include "quillet-core/control_info_of.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "quillet-model/controller.h"
#include "quillet-model/param_switch.h"

namespace quillet {
namespace {

// Three empty skin sets give the sprite three frames.
const SkinSet kLayers[3] = {};
const Sprite kThreeWay{"key_3way", kLayers, 0.0f, 0.0f};

// group_buttons counts the controls sharing a group name: two for "filter_mode", one for "lfo".
const Control kControls[] = {
    {{10, 20, 30, 40}, "op1_level", nullptr, 0},
    {{0, 0, 20, 10}, "filter_mode_0", nullptr, 11, 0, "filter_mode", 1},
    {{0, 10, 20, 10}, "filter_mode_1", nullptr, 11, 1, "filter_mode", 2},
    {{0, 20, 20, 10}, "legato", &kThreeWay, 3, 0, "", 3},
    {{0, 30, 20, 10}, "lfo_0", nullptr, 11, 0, "lfo", 4},
};
const Layout kLayout{kControls, {}, 1120, 546};

TEST(ControlInfoOf, CarriesWhatBindingsCheck) {
    const std::vector<ControlInfo> infos = control_infos(kLayout);
    ASSERT_EQ(infos.size(), 5u);
    EXPECT_EQ(infos[0].id, 0);
    EXPECT_EQ(svg_id(infos[0]), "knob.op1_level");
    EXPECT_EQ(infos[0].x, 10.0f);
    EXPECT_EQ(infos[0].height, 40.0f);
    EXPECT_FALSE(infos[0].sprite.has_value());
    EXPECT_EQ(svg_id(infos[2]), "radio.filter_mode.1");
    EXPECT_EQ(infos[2].group_buttons, 2u);
    EXPECT_EQ(infos[4].group_buttons, 1u);
    ASSERT_TRUE(infos[3].sprite.has_value());
    EXPECT_EQ(infos[3].sprite->frames, 3u);
    EXPECT_EQ(infos[3].sprite->name, "key_3way");
    // Only ids 0 to 4 exist.
    EXPECT_THROW(control_info(kLayout, 5), std::logic_error);
}

TEST(ControlInfoOf, AToggleOnAThreeFrameSkinIsRefusedWhenAttached) {
    static const bridge::ParamSpec specs[1] = {
        {.kind = bridge::ParamKind::Toggle, .name = "Legato", .clap_id = 0}};
    std::vector<std::unique_ptr<Binding>> one;
    one.push_back(std::make_unique<ParamToggle>(0));
    Controller controller(std::move(one));
    const ControlInfo legato = control_info(kLayout, 3);
    // The id in the message is built from the control's kind and name, as svg_id does.
    EXPECT_EQ(controller.attach(std::span(&legato, 1), specs).error(),
              "control \"toggle.legato\" has skin \"key_3way\" of 3 frames, a 3-way switch, but "
              "is bound with ParamToggle, which flips between two. Bind it with ParamSelector to "
              "a stepped param");
}

}  // namespace
}  // namespace quillet
