// Random event streams, with values that are not numbers, huge and tiny, over every value
// binding: nothing outside a parameter's range, and nothing that is not a number, may reach
// the model or its log, a delta that is not a number moves nothing, and every drag leaves
// the parameters idle.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "binding_fixture.h"
#include "quillet-model/param_fader.h"
#include "quillet-model/param_knob.h"
#include "quillet-model/param_switch.h"

namespace quillet {
namespace {

using namespace quillet::testing;

// One draw in four is a special value: NaN, an infinity, a float extreme, the smallest denormal,
// ±1e30 or zero. The rest are uniform in -300..300, which lies beyond most parameter ranges.
float wild(std::mt19937& rng) {
    constexpr float kValues[] = {std::numeric_limits<float>::quiet_NaN(),
                                 std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::max(),
                                 -std::numeric_limits<float>::max(),
                                 std::numeric_limits<float>::denorm_min(),
                                 1e30f,
                                 -1e30f,
                                 0.0f};
    if (rng() % 4 == 0) return kValues[rng() % std::size(kValues)];
    return std::uniform_real_distribution<float>(-300.0f, 300.0f)(rng);
}

Modifiers any_modifiers(std::mt19937& rng) {
    const unsigned bits = rng() % 16;
    // Four random bits set the four modifier flags in field order, so all 16 combinations occur.
    return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0};
}

ControlEvent any_event(std::mt19937& rng) {
    // Drag moves take two of the nine cases, so they come twice as often as any other event. Every
    // key event is ArrowUp.
    switch (rng() % 9) {
        case 0:
            return ControlEvent::Press{any_modifiers(rng), wild(rng), wild(rng),
                                       static_cast<MouseButton>(rng() % 4), 0};
        case 1:
            return ControlEvent::Click{any_modifiers(rng), static_cast<uint8_t>(1 + rng() % 3)};
        case 2:
            return ControlEvent::DragStart{any_modifiers(rng), wild(rng), wild(rng)};
        case 3:
        case 4:
            return ControlEvent::DragMove{any_modifiers(rng), wild(rng), wild(rng), wild(rng),
                                          wild(rng)};
        case 5:
            return ControlEvent::DragEnd{std::nullopt, any_modifiers(rng)};
        case 6:
            return ControlEvent::Wheel{any_modifiers(rng), wild(rng), wild(rng)};
        case 7:
            return ControlEvent::KeyInput{Key::from_name("ArrowUp"), true};
        default:
            return ControlEvent::HoverMove{wild(rng), wild(rng)};
    }
}

// A value is in range only when it is finite and lies within [min, max]. For any kind other than
// Continuous it must also be whole, since toggles and choices hold integer positions.
bool in_range(const bridge::ParamSpec& s, float v) {
    if (!std::isfinite(v) || v < s.min || v > s.max) return false;
    return s.kind == bridge::ParamKind::Continuous || v == std::round(v);
}

TEST(BindingFuzz, NothingOutOfRangeReachesTheModel) {
    // Each control's id is its position in the list, which is the index handle_control is called
    // with.
    std::vector<std::unique_ptr<Binding>> list;
    std::vector<ControlInfo> controls;
    auto add = [&](std::unique_ptr<Binding> b, ControlInfo c) {
        c.id = static_cast<ControlId>(controls.size());
        list.push_back(std::move(b));
        controls.push_back(c);
    };
    // kOn gets no knob or fader because attach refuses those bindings on a toggle. The choice
    // params kMode and kSteps are accepted on both. This adds 12 controls; with the 4 below there
    // are 16.
    for (uint32_t p : {kLevel, kPan, kMode, kSteps, kGain, kFreq}) {
        add(std::make_unique<ParamKnob>(p), control(ControlKind::Knob, "k"));
        add(std::make_unique<ParamFader>(p), control(ControlKind::Fader, "f", 5, 7, 20, 100));
    }
    add(std::make_unique<ParamSelector>(kMode), control(ControlKind::Selector, "s", 0, 0, 8, 3));
    add(std::make_unique<ParamSelector>(kOn), control(ControlKind::Selector, "s"));
    add(std::make_unique<ParamToggle>(kOn), control(ControlKind::Toggle, "t"));
    add(std::make_unique<ParamRadio>(kMode), radio("mode", 1, 4));
    Controller controller(std::move(list));
    ASSERT_TRUE(controller.attach(controls, binding_specs()).has_value());

    Model model = *Model::create(binding_specs());
    LogCursor cursor = model.log().end();
    // The fixed seed makes every run replay the same stream of events.
    std::mt19937 rng(20261214);
    for (int step = 0; step < 40000; ++step) {
        const auto control = static_cast<ControlId>(rng() % controller.size());
        // About one step in fifty is a host write instead of an event. The index may be
        // kParamCount or kParamCount + 1, neither of which exists, and the value is drawn by wild.
        // The write is sent as a one-pair patch or as a single value, at random.
        if (rng() % 50 == 0) {
            const std::pair<uint32_t, float> pairs[] = {
                {static_cast<uint32_t>(rng() % (kParamCount + 2)), wild(rng)}};
            if (rng() % 2)
                Controller::handle_host(model, HostPatch{pairs});
            else
                Controller::handle_host(model, HostValue{pairs[0].first, pairs[0].second});
        } else {
            const ControlEvent event = any_event(rng);
            // The values before the event are copied, so a NaN or infinite move or wheel can be
            // checked to have changed nothing.
            const std::vector<float> before(model.values().begin(), model.values().end());
            controller.handle_control(control, event, model);
            // A move or a wheel by something that is not a number changes no value.
            const auto* move = event.get<ControlEvent::DragMove>();
            const auto* turn = event.get<ControlEvent::Wheel>();
            if ((move && !std::isfinite(move->dy)) || (turn && !std::isfinite(turn->dy))) {
                ASSERT_TRUE(std::equal(before.begin(), before.end(), model.values().begin()));
            }
        }
        // The range checks run after every step, for each parameter and for each value entry
        // logged since the cursor, host writes included.
        for (uint32_t p = 0; p < kParamCount; ++p)
            ASSERT_TRUE(in_range(model.param_spec(p), model.get(p))) << p << " " << model.get(p);
        for (const LogEntry& e : model.log().read(cursor)) {
            if (e.kind == LogKind::Value) {
                ASSERT_TRUE(in_range(model.param_spec(e.index), e.value)) << e.index;
            }
        }
        // Compaction runs every step with the test's cursor as its only reader, while the next
        // step's checks still read from that same cursor.
        const LogCursor readers[1] = {cursor};
        model.log().compact(readers);
    }
    // Ending every drag frees every parameter.
    for (ControlId c = 0; c < controller.size(); ++c)
        controller.handle_control(c, ControlEvent::DragEnd{}, model);
    // The stream sent random DragStarts without matching ends, yet after one DragEnd per control
    // no parameter may still hold a gesture.
    EXPECT_FALSE(model.any_gesture());
}

}  // namespace
}  // namespace quillet
