#include "ostrel/engine/matrix/snapshot_slots.h"

#include <gtest/gtest.h>

#include "ostrel/engine/matrix/route_list.h"
#include "ostrel/engine/shared_params.h"

namespace ostrel::engine {
namespace {

// Table index of field f (0 On, 1 Source, 2 Dest, 3 Curve, 4 Scale By, 5 Scale Curve) of
// 0-based slot s, and of the depth of slots 1..8.
std::size_t field_index(int s, int f) {
    return static_cast<std::size_t>(209 + 6 * s + f);
}
std::size_t low_depth_index(int s) {
    return static_cast<std::size_t>(161 + s);
}

RouteList routes_of(const SharedParams& store) {
    EngineParams p;
    p.snapshot_from(store);
    const auto slots = matrix_slots_from(p);
    return RouteList::from_slots(slots);
}

TEST(SnapshotSlots, InitialPatchCompilesToTheDefaultRoutes) {
    const SharedParams store;
    const RouteList list = routes_of(store);
    // Slots 1 and 3 have depth 0; slots 7..16 are off.
    ASSERT_EQ(list.count, 4);
    EXPECT_EQ(list.routes[0].source, MatrixSourceIndex::voice_rand);
    EXPECT_EQ(list.routes[0].row, MatrixDestRow::lfo2_phase);
    EXPECT_EQ(list.routes[1].source, MatrixSourceIndex::mod_wheel);
    EXPECT_EQ(list.routes[1].row, MatrixDestRow::lfo1_rate);
    EXPECT_NEAR(list.routes[1].depth, 0.6f * 4.0f, 1e-6f);
    EXPECT_EQ(list.routes[2].row, MatrixDestRow::op_pan(0));
    EXPECT_EQ(list.routes[3].row, MatrixDestRow::op_pan(2));
    EXPECT_TRUE(list.flags().lfo1_rate);
}

TEST(SnapshotSlots, StoreEditsReachTheRoutes) {
    SharedParams store;
    // Slot 1: depth 0.5 and destination "Cutoff"; curve "Unipolar Exp", Scale By "Velocity".
    store.set(low_depth_index(0), 0.5f);
    store.set(field_index(0, 2), 28.0f);
    store.set(field_index(0, 3), 10.0f);
    store.set(field_index(0, 4), 7.0f);
    // Slot 9 (upper depth): on, "Key" to "Op 1 Pitch", depth -1.
    store.set(field_index(8, 0), 1.0f);
    store.set(field_index(8, 1), 8.0f);
    store.set(field_index(8, 2), 1.0f);
    store.set(305, -1.0f);
    const RouteList list = routes_of(store);
    ASSERT_EQ(list.count, 6);
    const Route& first = list.routes[0];
    EXPECT_EQ(first.source, MatrixSourceIndex::lfo2);
    EXPECT_EQ(first.row, MatrixDestRow::cutoff);
    EXPECT_FLOAT_EQ(first.depth, 2.0f);
    EXPECT_EQ(first.curve_family, 3);
    EXPECT_EQ(first.curve_shape, 1);
    EXPECT_EQ(first.has_scale, 1);
    EXPECT_EQ(first.scale_source, MatrixSourceIndex::velocity);
    const Route& last = list.routes[5];
    EXPECT_EQ(last.source, MatrixSourceIndex::key);
    EXPECT_EQ(last.row, MatrixDestRow::op_pitch(0));
    EXPECT_FLOAT_EQ(last.depth, -24.0f);
}

TEST(SnapshotSlots, OutOfListStoreValuesMakeNoRoute) {
    SharedParams store;
    // A packed row holds up to 255 for the destination and source; such slots are dropped.
    store.set(field_index(1, 2), 200.0f);  // slot 2 destination
    store.set(field_index(3, 1), 99.0f);   // slot 4 source
    store.set(field_index(4, 3), 15.0f);   // slot 5 curve: beyond the list, acts as "Lin"
    const RouteList list = routes_of(store);
    ASSERT_EQ(list.count, 2);
    EXPECT_EQ(list.routes[0].row, MatrixDestRow::op_pan(0));
    EXPECT_EQ(list.routes[0].curve_family, 0);
    EXPECT_EQ(list.routes[0].curve_shape, 0);
    EXPECT_EQ(list.routes[1].row, MatrixDestRow::op_pan(2));
}

}  // namespace
}  // namespace ostrel::engine
