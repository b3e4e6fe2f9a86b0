/*
 * Tests SpscRing for its exact capacity and for its ordering across two threads. It also checks
 * the byte layout of the EngineEvent records the ring carries.
 */
#include "quillet-bridge/spsc_ring.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>

#include "quillet-bridge/engine_event.h"

namespace quillet::bridge {
namespace {

// With capacity 1024, exactly 1024 pushes succeed and the next one fails. One pop frees one slot;
// discard_all then drops the 1023 left plus the new push and reports 1024.
TEST(SpscRing, HoldsExactlyItsCapacityAndRefusesTheNext) {
    SpscRing<EngineEvent> ring(1024);
    for (uint32_t i = 0; i < 1024; ++i)
        ASSERT_TRUE(ring.try_push(EngineEvent::param_value(i, 1.0f)));
    EXPECT_FALSE(ring.try_push(EngineEvent::param_value(1024, 1.0f)));
    EngineEvent e;
    ASSERT_TRUE(ring.try_pop(e));
    EXPECT_EQ(e.index, 0u);
    EXPECT_TRUE(ring.try_push(EngineEvent::param_value(2000, 1.0f)));
    EXPECT_EQ(ring.discard_all(), 1024u);
    EXPECT_FALSE(ring.try_pop(e));
}

// One producer thread and one consumer thread, far more records than the ring holds: every
// record arrives once, in order, with its payload intact.
TEST(SpscRing, TwoThreadsDeliverEverythingInOrder) {
    constexpr uint32_t kCount = 300000;
    SpscRing<EngineEvent> ring(1024);
    // Both sides spin with a yield while the ring is full or empty. The intact flag is written
    // only by the consumer and read only after both threads have joined.
    std::thread producer([&] {
        for (uint32_t i = 0; i < kCount; ++i) {
            const auto e = EngineEvent::param_value(i, static_cast<float>(i) * 0.5f);
            while (!ring.try_push(e)) std::this_thread::yield();
        }
    });
    uint32_t expected = 0;
    bool intact = true;
    std::thread consumer([&] {
        EngineEvent e;
        while (expected < kCount) {
            if (!ring.try_pop(e)) {
                std::this_thread::yield();
                continue;
            }
            if (e.index != expected || e.value != static_cast<float>(expected) * 0.5f)
                intact = false;
            ++expected;
        }
    });
    producer.join();
    consumer.join();
    EXPECT_TRUE(intact);
    EXPECT_EQ(expected, kCount);
    EngineEvent e;
    EXPECT_FALSE(ring.try_pop(e));
}

// Fields are read back as little-endian. A page_shown event holds kind 3 in its first two bytes,
// then 2 and 7 as 16-bit fields. A param_value holds kind 0 in byte 0, the index at byte 4 and the
// float at byte 8.
TEST(EngineEvent, ByteLayout) {
    const EngineEvent page = EngineEvent::page_shown(2, 7);
    unsigned char bytes[12];
    std::memcpy(bytes, &page, sizeof bytes);
    EXPECT_EQ(bytes[0] | bytes[1] << 8, 3);
    EXPECT_EQ(bytes[2] | bytes[3] << 8, 2);
    EXPECT_EQ(bytes[4] | bytes[5] << 8, 7);
    EXPECT_EQ(page.page(), 7);

    const EngineEvent value = EngineEvent::param_value(334, -2.5f);
    std::memcpy(bytes, &value, sizeof bytes);
    uint32_t index;
    float v;
    std::memcpy(&index, bytes + 4, 4);
    std::memcpy(&v, bytes + 8, 4);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(index, 334u);
    EXPECT_EQ(v, -2.5f);
}

}  // namespace
}  // namespace quillet::bridge
