#include "quillet/editor_state.h"

#include <gtest/gtest.h>

#include "quillet-bridge/bridge.h"

namespace quillet {
namespace {

bridge::ParamSpec spec(float def) {
    bridge::ParamSpec s;
    s.default_value = def;
    s.max = 10.0f;
    return s;
}

const bridge::ParamSpec kTable[3] = {spec(0.0f), spec(1.0f), spec(2.0f)};

std::unique_ptr<EditorState> make_state(bridge::BridgePair* keep_end = nullptr) {
    const float defaults[3] = {0.0f, 1.0f, 2.0f};
    auto pair = bridge::bridge_with_frame(defaults, 3, 16, 0);
    EXPECT_TRUE(pair.has_value());
    auto state = std::make_unique<EditorState>(
        std::make_unique<bridge::UiLink>(std::move(pair->ui)), kTable, "ostrel", "0.1.7");
    if (keep_end != nullptr) keep_end->engine = std::move(pair->engine);
    return state;
}

TEST(EditorState, HoldsLinkNameAndVersion) {
    auto state = make_state();
    EXPECT_EQ(state->display_name(), "ostrel");
    EXPECT_EQ(state->version(), "0.1.7");
    EXPECT_EQ(state->engine_link().telemetry().take_peaks().count, 0u);
}

TEST(EditorState, PumpTakesInHostValues) {
    const float d[3] = {0.0f, 0.0f, 0.0f};
    auto holder = bridge::bridge_with_frame(d, 3, 16, 0);  // replaced by the state's own end
    ASSERT_TRUE(holder.has_value());
    auto state = make_state(&*holder);
    EXPECT_EQ(state->value(1), 1.0f);
    EXPECT_EQ(state->pump(), 0u);
    holder->engine.publish_host(2, 7.5f);
    holder->engine.publish_host(0, 4.0f);
    EXPECT_EQ(state->pump(), 2u);
    EXPECT_EQ(state->value(0), 4.0f);
    EXPECT_EQ(state->value(1), 1.0f);
    EXPECT_EQ(state->value(2), 7.5f);
    EXPECT_EQ(state->pump(), 0u);
}

TEST(EditorHandle, HoldsNeverWaitAndExcludeModification) {
    EditorHandle handle(make_state());
    ASSERT_TRUE(handle);
    EXPECT_FALSE(handle.in_use());
    {
        auto a = handle.try_borrow();
        auto b = handle.try_borrow();
        ASSERT_TRUE(a && b);  // readers overlap
        EXPECT_TRUE(handle.in_use());
        EXPECT_FALSE(handle.try_borrow_mut());
        EXPECT_EQ((*a)->display_name(), "ostrel");
    }
    {
        auto m = handle.try_borrow_mut();
        ASSERT_TRUE(m);
        EXPECT_TRUE(handle.held_for_modification());
        EXPECT_FALSE(handle.try_borrow());
        EXPECT_FALSE(handle.try_borrow_mut());
        // A moved-from hold releases nothing twice.
        auto moved = std::move(*m);
        m.reset();
        EXPECT_TRUE(handle.held_for_modification());
    }
    EXPECT_FALSE(handle.in_use());
    EXPECT_TRUE(handle.try_borrow_mut());

    EditorHandle empty;
    EXPECT_FALSE(empty.try_borrow());
}

}  // namespace
}  // namespace quillet
