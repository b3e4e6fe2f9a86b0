// A knob turn from the control's events to the engine link: the binding writes into the
// editor state's model, flush_engine forwards the gesture and its values at once, and a host
// change arriving meanwhile is not sent back.

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>

#include "quillet-model/controller.h"
#include "quillet-model/param_knob.h"
#include "quillet/editor_state.h"

namespace quillet {
namespace {

using bridge::EngineEvent;

// Stands in for the engine link. send appends each event to the test's vector. poll_host drains
// the shared host queue from the front and calls back once per queued (index, value) pair, so a
// queued host change is delivered once and then gone.
class SentLink final : public bridge::EngineLink {
  public:
    explicit SentLink(std::vector<EngineEvent>& sent, std::deque<std::pair<uint32_t, float>>& host)
        : sent_(sent), host_(host) {}
    void send(const EngineEvent& e) override { sent_.push_back(e); }
    void poll_host(bridge::FnRef<void(uint32_t, float)> callback) override {
        for (; !host_.empty(); host_.pop_front())
            callback(host_.front().first, host_.front().second);
    }
    void load(std::span<const float>) override {}
    // Any request for telemetry ends the run at once.
    bridge::TelemetryReader& telemetry() override { std::abort(); }

  private:
    std::vector<EngineEvent>& sent_;
    std::deque<std::pair<uint32_t, float>>& host_;
};

// Level has max 1 and default 0.2; Gain has max 2 and default 1.
const bridge::ParamSpec kTable[2] = {
    {.name = "Level", .max = 1.0f, .default_value = 0.2f, .clap_id = 0},
    {.name = "Gain", .max = 2.0f, .default_value = 1.0f, .clap_id = 1},
};

TEST(KnobTurn, ReachesTheEngineLinkAsOneGestureWithItsValues) {
    std::vector<EngineEvent> sent;
    std::deque<std::pair<uint32_t, float>> host;
    EditorState state(std::make_unique<SentLink>(sent, host), kTable, "ostrel", "0.1.7");
    std::vector<std::unique_ptr<Binding>> bindings;
    bindings.push_back(std::make_unique<ParamKnob>(0));
    Controller controller(std::move(bindings));
    ControlInfo knob;
    knob.name = "level";
    ASSERT_TRUE(controller.attach(std::span(&knob, 1), kTable).has_value());
    // Clears whatever setup sent, so the comparison below sees only the knob turn.
    sent.clear();

    // Flushing after every event forwards each step's model writes to the link before the next
    // event is handled.
    auto dispatch = [&](const ControlEvent& e) {
        controller.handle_control(0, e, state.model());
        state.flush_engine();
    };
    dispatch(ControlEvent::DragStart{});
    // The expected values imply 0.005 per unit of drag, with upward movement raising the value.
    // Here -100 takes Level from 0.2 to 0.7, and the later +20 brings it back to 0.6.
    dispatch(ControlEvent::DragMove{{}, 0.0f, -100.0f, 0.0f, 0.0f});
    // A Gain change arrives from the host mid-gesture. pump applies it and reports one change, and
    // it must not show up in sent, which holds only index-0 events.
    host.emplace_back(1, 1.5f);
    EXPECT_EQ(state.pump(), 1u);
    dispatch(ControlEvent::DragMove{{}, 0.0f, 20.0f, 0.0f, 0.0f});
    dispatch(ControlEvent::DragEnd{});

    const std::vector<EngineEvent> expected = {
        EngineEvent::gesture_begin(0), EngineEvent::param_value(0, 0.7f),
        EngineEvent::param_value(0, 0.6f), EngineEvent::gesture_end(0)};
    ASSERT_EQ(sent.size(), expected.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].kind, expected[i].kind) << i;
        EXPECT_EQ(sent[i].index, expected[i].index) << i;
        EXPECT_NEAR(sent[i].value, expected[i].value, 1e-6f) << i;
    }
    EXPECT_FLOAT_EQ(state.value(1), 1.5f);
    EXPECT_TRUE(state.take_host_flush_needed());
    EXPECT_TRUE(state.presets().modified);
    // One undo returns Level to its default of 0.2 rather than to 0.7, so the whole drag counts as
    // one step.
    EXPECT_TRUE(state.undo());
    EXPECT_FLOAT_EQ(state.value(0), 0.2f);
}

}  // namespace
}  // namespace quillet
