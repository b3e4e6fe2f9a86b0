#include "quillet-bridge/bridge.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

namespace quillet::bridge {
namespace {

constexpr std::size_t kN = 335;

std::vector<float> defaults() {
    std::vector<float> d(kN);
    for (std::size_t i = 0; i < kN; ++i) d[i] = static_cast<float>(i) * 0.25f;
    return d;
}

BridgePair make_pair() {
    const auto d = defaults();
    auto pair = bridge_with_frame(d, kN, 1024, 0);
    EXPECT_TRUE(pair.has_value());
    return std::move(*pair);
}

std::vector<std::pair<uint32_t, float>> poll(UiLink& ui) {
    std::vector<std::pair<uint32_t, float>> got;
    ui.poll_host([&](uint32_t i, float v) { got.emplace_back(i, v); });
    return got;
}

TEST(Bridge, CreationChecksItsArguments) {
    const auto d = defaults();
    EXPECT_FALSE(bridge_with_frame(std::span(d).first(10), kN, 1024, 0).has_value());
    EXPECT_FALSE(bridge_with_frame(d, kN, 1024, 65537).has_value());
    EXPECT_FALSE(bridge_with_frame(d, kN, 0, 0).has_value());
    auto ok = bridge_with_frame(d, kN, 1024, 65536);
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(ok->engine.size(), kN);
    EXPECT_EQ(ok->engine.seed(7), 1.75f);
}

// The editor thread sends value and gesture events while the audio thread drains them: all
// arrive in order, and every value event is visible as the editor value by the time it pops.
TEST(Bridge, EditorAndAudioThreadsHandOverInOrder) {
    auto pair = make_pair();
    constexpr uint32_t kRounds = 20000;
    std::atomic<bool> done{false};
    std::atomic<uint64_t> popped{0};
    std::thread editor([&] {
        uint64_t sent = 0;
        for (uint32_t r = 0; r < kRounds; ++r) {
            const uint32_t i = r % kN;
            // Never overfill: the test is about ordering, overflow has its own test.
            while (sent + 3 - popped.load() > 1024) std::this_thread::yield();
            pair.ui.send(EngineEvent::gesture_begin(i));
            pair.ui.send(EngineEvent::param_value(i, static_cast<float>(r)));
            pair.ui.send(EngineEvent::gesture_end(i));
            sent += 3;
        }
        done = true;
    });
    std::vector<EngineEvent> got;
    got.reserve(3 * kRounds);
    std::thread audio([&] {
        EngineEvent e;
        for (;;) {
            const bool finished = done.load();
            while (pair.engine.try_pop(e)) {
                got.push_back(e);
                popped.fetch_add(1);
            }
            if (finished) break;
            std::this_thread::yield();
        }
        while (pair.engine.try_pop(e)) got.push_back(e);
    });
    editor.join();
    audio.join();
    EXPECT_FALSE(pair.engine.take_overflow());
    ASSERT_EQ(got.size(), 3u * kRounds);
    for (uint32_t r = 0; r < kRounds; ++r) {
        const uint32_t i = r % kN;
        ASSERT_EQ(got[3 * r].kind, EventKind::GestureBegin);
        ASSERT_EQ(got[3 * r + 1].kind, EventKind::Value);
        ASSERT_EQ(got[3 * r + 1].index, i);
        ASSERT_EQ(got[3 * r + 1].value, static_cast<float>(r));
        ASSERT_EQ(got[3 * r + 2].kind, EventKind::GestureEnd);
    }
    EXPECT_EQ(pair.engine.editor_value((kRounds - 1) % kN), static_cast<float>(kRounds - 1));
}

// 1025 value events while the audio side is stalled: the 1025th is dropped and raises the
// overflow flag; the editor values still hold the latest of everything sent.
TEST(Bridge, OverflowRaisesTheFlagAndKeepsEditorValues) {
    auto pair = make_pair();
    for (uint32_t k = 0; k < 1025; ++k)
        pair.ui.send(EngineEvent::param_value(k % kN, 1000.0f + static_cast<float>(k)));
    EXPECT_TRUE(pair.engine.take_overflow());
    EXPECT_FALSE(pair.engine.take_overflow());
    for (uint32_t i = 0; i < kN; ++i) {
        // The last k with k % kN == i and k < 1025.
        uint32_t last = i;
        while (last + kN < 1025) last += kN;
        ASSERT_EQ(pair.engine.editor_value(i), 1000.0f + static_cast<float>(last)) << i;
    }
    EXPECT_EQ(pair.engine.discard_events(), 1024u);
    EngineEvent e;
    EXPECT_FALSE(pair.engine.try_pop(e));
}

TEST(Bridge, HostValuesReachTheEditorOnceLowestFirst) {
    auto pair = make_pair();
    EXPECT_TRUE(poll(pair.ui).empty());
    pair.engine.publish_host(334, 3.0f);
    pair.engine.publish_host(64, 2.0f);
    pair.engine.publish_host(0, 1.0f);
    pair.engine.publish_host(63, 5.0f);
    pair.engine.publish_host(64, 4.0f);  // same index twice: the latest value, reported once
    const auto got = poll(pair.ui);
    const std::vector<std::pair<uint32_t, float>> want{
        {0, 1.0f}, {63, 5.0f}, {64, 4.0f}, {334, 3.0f}};
    EXPECT_EQ(got, want);
    EXPECT_TRUE(poll(pair.ui).empty());
    EXPECT_EQ(pair.engine.engine_value(64), 4.0f);
    EXPECT_EQ(pair.engine.seed(64), 4.0f);
}

TEST(Bridge, LoadSetsEditorValuesAndSeedFollowsTheFlag) {
    auto pair = make_pair();
    pair.engine.publish_host(1, 9.0f);
    EXPECT_EQ(pair.engine.seed(1), 9.0f);  // no load pending: engine-side value

    std::vector<float> loaded(3, -1.0f);  // fewer values than parameters: the rest stay
    pair.ui.load(loaded);
    EXPECT_EQ(pair.engine.seed(1), -1.0f);
    EXPECT_EQ(pair.engine.seed(2), -1.0f);
    EXPECT_EQ(pair.engine.seed(3), 0.75f);
    EXPECT_TRUE(pair.engine.take_load());
    EXPECT_FALSE(pair.engine.take_load());
    EXPECT_EQ(pair.engine.seed(1), 9.0f);

    std::vector<float> too_many(kN + 10, 5.0f);
    pair.ui.load(too_many);
    EXPECT_EQ(pair.engine.editor_value(kN - 1), 5.0f);
}

TEST(Bridge, ValueEventBecomesEditorValueEvenWhenDropped) {
    auto pair = make_pair();
    for (int k = 0; k < 1024; ++k) pair.ui.send(EngineEvent::gesture_begin(0));
    pair.ui.send(EngineEvent::param_value(5, 42.0f));
    EXPECT_EQ(pair.engine.editor_value(5), 42.0f);
    EXPECT_TRUE(pair.engine.take_overflow());
}

}  // namespace
}  // namespace quillet::bridge
