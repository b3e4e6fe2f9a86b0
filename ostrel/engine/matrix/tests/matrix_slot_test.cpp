/*
 * Pins the byte layout of the packed slot record and checks how make_matrix_slot turns list values
 * into slot fields. Curves split into family = value / 3 and shape = value % 3, and any value
 * outside its list becomes 0.
 */
#include "ostrel/engine/matrix/matrix_slot.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace ostrel::engine {
namespace {

TEST(MatrixSlot, SnapshotRecordLayout) {
    EXPECT_EQ(sizeof(MatrixSlot), 12u);
    EXPECT_EQ(offsetof(MatrixSlot, depth), 0u);
    EXPECT_EQ(offsetof(MatrixSlot, dest), 4u);
    EXPECT_EQ(offsetof(MatrixSlot, source), 5u);
    EXPECT_EQ(offsetof(MatrixSlot, scale_by), 6u);
    EXPECT_EQ(offsetof(MatrixSlot, curve_family), 7u);
    EXPECT_EQ(offsetof(MatrixSlot, scale_family), 8u);
    EXPECT_EQ(offsetof(MatrixSlot, curve_shape), 9u);
    EXPECT_EQ(offsetof(MatrixSlot, scale_shape), 10u);
    EXPECT_EQ(offsetof(MatrixSlot, on), 11u);
}

TEST(MatrixSlot, FromListValues) {
    struct Case {
        int source, dest, curve, scale_by, scale_curve;
        int want_source, want_dest, want_cf, want_cs, want_scale_by, want_sf, want_ss;
    };
    const Case cases[] = {
        {5, 2, 9, 0, 0, 5, 2, 3, 0, 0, 0, 0},      // "Unipolar" splits into 3, 0
        {7, 51, 11, 1, 10, 7, 51, 3, 2, 1, 3, 1},  // last list values
        {11, 1, 4, 11, 2, 11, 1, 1, 1, 11, 0, 2},
        {12, 52, 12, 12, 12, 0, 0, 0, 0, 0, 0, 0},  // one past each list: 0
        {-1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0},
        {255, 255, 15, 127, 15, 0, 0, 0, 0, 0, 0, 0},  // widest values a packed row can hold
    };
    for (const Case& c : cases) {
        const MatrixSlot s =
            make_matrix_slot(true, c.source, c.dest, c.curve, c.scale_by, c.scale_curve, 0.25f);
        EXPECT_EQ(s.source, c.want_source);
        EXPECT_EQ(s.dest, c.want_dest);
        EXPECT_EQ(s.curve_family, c.want_cf);
        EXPECT_EQ(s.curve_shape, c.want_cs);
        EXPECT_EQ(s.scale_by, c.want_scale_by);
        EXPECT_EQ(s.scale_family, c.want_sf);
        EXPECT_EQ(s.scale_shape, c.want_ss);
        EXPECT_EQ(s.on, 1);
        EXPECT_EQ(s.depth, 0.25f);
    }
    // on is stored as 0 or 1 whatever the depth.
    EXPECT_EQ(make_matrix_slot(false, 1, 1, 0, 0, 0, 1.0f).on, 0);
}

}  // namespace
}  // namespace ostrel::engine
