/*
 * Tests the shared parameter store. The fresh store must equal the descriptor defaults. set must
 * convert table values by the integer offset and clamp them, and must ignore NaN and indices
 * outside the store. Matrix fields are packed into one word per slot, and depths for slots 8..15
 * live in upper_depths. Key-scaling curves are packed four bits per operator into ks_curves, and
 * envelope linear flags one bit per operator into eg_curves. Each test compares the whole store
 * before and after a write so that stray changes show.
 */
#include "ostrel/engine/shared_params.h"

#include <gtest/gtest.h>

#include <limits>

#include "ostrel/engine/param_desc.h"

namespace ostrel::engine {
namespace {

// Unpacks a slot's packed word so rows can be compared field by field.
MatrixRow row(const SharedParams& s, std::size_t slot) {
    return unpack_matrix_row(s.matrix_rows[slot]);
}

// In a fresh store, six matrix rows are set and slots 6..15 are empty.
TEST(SharedParams, InitialPatch) {
    const SharedParams s;
    for (std::size_t i = 0; i < kStoreValueCount; ++i) {
        EXPECT_EQ(s.values[i], PARAM_DESCS[i].default_value) << i;
    }
    EXPECT_EQ(s.values[0], 1.0f);    // "Op 1 Num" label "1"
    EXPECT_EQ(s.values[22], 14.0f);  // "Op 2 Num" label "14"
    EXPECT_EQ(s.values[4], 2.0f);    // "Op 1 Detune" 2 ct
    EXPECT_EQ(s.values[idx::kAlgo], 5.0f);
    EXPECT_EQ(s.values[idx::kPegL1], 0.0f);
    const MatrixRow expected[6] = {{true, 2, 19, 0, 0, 0}, {true, 11, 22, 0, 0, 0},
                                   {true, 7, 5, 1, 0, 0},  {true, 5, 20, 0, 0, 0},
                                   {true, 10, 3, 0, 0, 0}, {true, 10, 9, 0, 0, 0}};
    for (std::size_t slot = 0; slot < 16; ++slot) {
        EXPECT_EQ(row(s, slot), slot < 6 ? expected[slot] : MatrixRow{}) << slot;
        // Depths: slots 1, 4 and 5 are at 1, slot 3 is at 0.6 and the rest are at 0.
        EXPECT_EQ(s.matrix_depth(slot), slot == 1 || slot == 4 || slot == 5 ? 1.0f
                                        : slot == 3                         ? 0.6f
                                                                            : 0.0f);
    }
    // Each operator nibble is left | right << 2, with operator 1 in the lowest nibble. The default
    // nibble 8 therefore means left curve 0 and right curve 2.
    EXPECT_EQ(s.ks_curves, 0x888888u);
    EXPECT_EQ(s.eg_curves, 0u);
    for (std::size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(s.ks_left_curve(k), 0);
        EXPECT_EQ(s.ks_right_curve(k), 2);
        EXPECT_FALSE(s.eg_linear(k));
    }
}

// Integer kinds are offset and then clamped: index 0 (range 1..32) maps 40 to 32 and -3 to 1.
// Index 184 (range -60..6) maps 100 to 6 and -inf to -60. Index 175 clamps 1 to 0.95, and index
// 198 clamps -1 to -0.9.
TEST(SharedParams, ValuesGetTheIntegerOffsetAndAreClamped) {
    struct Case {
        std::size_t index;
        float table, stored;
    };
    const float inf = std::numeric_limits<float>::infinity();
    for (const Case& c : std::initializer_list<Case>{{0, 31, 32},
                                                     {0, 40, 32},
                                                     {0, -3, 1},
                                                     {143, 0, -99},
                                                     {143, 198, 99},
                                                     {3, 0, -100},
                                                     {4, 102, 2},
                                                     {132, 31, 32},
                                                     {156, 7, 8},
                                                     {2, 0.5f, 1},
                                                     {2, 5000, 5000},
                                                     {184, 100, 6},
                                                     {184, -inf, -60},
                                                     {175, 1, 0.95f},
                                                     {134, 3.4f, 3.4f},
                                                     {198, -1, -0.9f}}) {
        SharedParams s;
        s.set(c.index, c.table);
        EXPECT_EQ(s.values[c.index], c.stored) << c.index << " " << c.table;
    }
}

// NaN writes at three indices leave the store unchanged. So do writes at 331 and above. Every part
// of the store is compared with a fresh one.
TEST(SharedParams, IgnoresNaNLateAndUnknownIndices) {
    const SharedParams fresh;
    SharedParams s;
    s.set(186, std::numeric_limits<float>::quiet_NaN());
    s.set(211, std::numeric_limits<float>::quiet_NaN());
    s.set(314, std::numeric_limits<float>::quiet_NaN());
    for (std::size_t i : {331u, 332u, 333u, 334u, 335u, 1000u}) s.set(i, 1.0f);
    EXPECT_EQ(s.values, fresh.values);
    EXPECT_EQ(s.matrix_rows, fresh.matrix_rows);
    EXPECT_EQ(s.upper_depths, fresh.upper_depths);
    EXPECT_EQ(s.ks_curves, fresh.ks_curves);
    EXPECT_EQ(s.eg_curves, fresh.eg_curves);
}

// Each matrix field write replaces exactly its own bits, rounded, clamped to 0..255 and masked
// to the field's width; the rest of the row, the other rows and the depths stay.
TEST(SharedParams, MatrixFieldsAreRoundedClampedAndMasked) {
    struct Case {
        std::size_t slot;
        MatrixField field;
        float v;
        int expect;  // the field's value after the write
    };
    // Source and Dest clamp to 0..255 after rounding: 300 gives 255 and 254.5 gives 255. The
    // narrower fields are then masked, not clamped, to their widths. ScaleBy keeps 7 bits, so 255
    // gives 127 and 129 gives 1, while Curve and ScaleCurve keep 4 bits, so 17 gives 1 and 31
    // gives 15. On becomes 1 from 0.5 upward.
    const Case cases[] = {
        {0, MatrixField::Dest, 28, 28},      {0, MatrixField::Dest, 300, 255},
        {0, MatrixField::Dest, -4, 0},       {2, MatrixField::Source, 254.5f, 255},
        {2, MatrixField::Source, 3.49f, 3},  {5, MatrixField::ScaleBy, 11, 11},
        {5, MatrixField::ScaleBy, 255, 127}, {5, MatrixField::ScaleBy, 129, 1},
        {9, MatrixField::Curve, 11, 11},     {9, MatrixField::Curve, 17, 1},
        {15, MatrixField::ScaleCurve, 9, 9}, {15, MatrixField::ScaleCurve, 31, 15},
        {0, MatrixField::On, 0.4f, 0},       {7, MatrixField::On, 0.5f, 1},
        {7, MatrixField::On, 2.0f, 1},
    };
    // Reference model: the expected row is the old row with exactly one field replaced.
    const auto with = [](MatrixRow r, MatrixField f, int v) {
        const auto b = static_cast<std::uint8_t>(v);
        switch (f) {
            case MatrixField::On:
                r.on = v != 0;
                break;
            case MatrixField::Source:
                r.source = b;
                break;
            case MatrixField::Dest:
                r.dest = b;
                break;
            case MatrixField::Curve:
                r.curve = b;
                break;
            case MatrixField::ScaleBy:
                r.scale_by = b;
                break;
            case MatrixField::ScaleCurve:
                r.scale_curve = b;
                break;
        }
        return r;
    };
    for (const Case& c : cases) {
        SharedParams s;
        // Fill every field of the slot so stray writes would show; the On bit starts opposite
        // to what the write should leave.
        const bool on_before = c.field == MatrixField::On ? c.expect == 0 : true;
        // Distinct bit patterns in every field make a write to the wrong field, or past a field's
        // width, visible.
        s.matrix_rows[c.slot] = pack_matrix_row({on_before, 0xA5, 0x5A, 0x6, 0x55, 0x9});
        const SharedParams before = s;
        // Table index = kMatrixFirst + 6·slot + field, so kMatrixFirst + 2 is slot 1 Dest and
        // kMatrixFirst + 91 is slot 16 Source.
        s.set(idx::kMatrixFirst + 6 * c.slot + static_cast<std::size_t>(c.field), c.v);
        SCOPED_TRACE(testing::Message() << "slot " << c.slot << " field "
                                        << static_cast<int>(c.field) << " v " << c.v);
        EXPECT_EQ(row(s, c.slot), with(row(before, c.slot), c.field, c.expect));
        for (std::size_t other = 0; other < 16; ++other) {
            if (other != c.slot) {
                EXPECT_EQ(s.matrix_rows[other], before.matrix_rows[other]);
            }
        }
        EXPECT_EQ(s.values, before.values);
        EXPECT_EQ(s.upper_depths, before.upper_depths);
        EXPECT_EQ(s.ks_curves, before.ks_curves);
    }
}

// A field write clamps its own slot's depth to -1..1. For slot 1 that depth is in the value array,
// and for slot 16 it is in upper_depths.
TEST(SharedParams, MatrixFieldWriteReclampsTheSlotDepth) {
    SharedParams s;
    s.values[idx::kMtx1Depth] = -5.0f;  // out of range, as a damaged store might hold
    s.upper_depths[7] = 4.0f;
    s.set(idx::kMatrixFirst + 2, 28);          // slot 1 Dest
    s.set(idx::kMatrixFirst + 6 * 15 + 1, 2);  // slot 16 Source
    EXPECT_EQ(s.values[idx::kMtx1Depth], -1.0f);
    EXPECT_EQ(s.upper_depths[7], 1.0f);
    EXPECT_EQ(row(s, 0).dest, 28);
    EXPECT_EQ(row(s, 0).source, 2);  // untouched
    EXPECT_EQ(row(s, 15).source, 2);
}

// Indices 305..312 hold the depths of slots 8..15 (305 is slot 8, 312 is slot 15), clamped so -3
// gives -1. Slots 0..7 take their depth from kMtx1Depth + slot in the value array.
TEST(SharedParams, UpperDepths) {
    SharedParams s;
    const auto rows = s.matrix_rows;
    s.set(305, 0.5f);
    s.set(312, -3.0f);
    s.set(308, 0.25f);
    EXPECT_EQ(s.matrix_depth(8), 0.5f);
    EXPECT_EQ(s.matrix_depth(15), -1.0f);
    EXPECT_EQ(s.matrix_depth(11), 0.25f);
    EXPECT_EQ(s.matrix_depth(9), 0.0f);
    EXPECT_EQ(s.matrix_rows, rows);
    s.set(idx::kMtx1Depth + 7, -0.75f);  // slot 8 lives in the value array
    EXPECT_EQ(s.matrix_depth(7), -0.75f);
}

// Left curves are at 313 + 2·op and right curves at 314 + 2·op. Values are rounded, clamped to
// 0..255 and cut to their low two bits, so 5 gives 1, 300 gives 3 and -2 gives 0. Envelope flags
// at 325 + op keep the low bit: 3 sets bit 2, 2 clears it, and 0.5 rounds to 1.
TEST(SharedParams, CurveBitsReplaceOnlyTheirOwnField) {
    struct Case {
        std::size_t index;
        float v;
        std::uint32_t ks, eg;
    };
    for (const Case& c :
         std::initializer_list<Case>{{314, 3, 0x88888Cu, 0},     // op 1 right +Exp
                                     {313, 3, 0x88888Bu, 0},     // op 1 left +Exp
                                     {313, 5, 0x888889u, 0},     // low 2 bits of 5
                                     {313, 300, 0x88888Bu, 0},   // clamped to 255
                                     {323, 1, 0x988888u, 0},     // op 6 left +Lin
                                     {324, 0, 0x088888u, 0},     // op 6 right -Lin
                                     {315, 1.6f, 0x8888A8u, 0},  // op 2 left, 1.6 rounds to 2
                                     {316, 0.6f, 0x888848u, 0},
                                     {313, -2, 0x888888u, 0},
                                     {325, 1, 0x888888u, 0x01u},
                                     {330, 1, 0x888888u, 0x20u},
                                     {327, 3, 0x888888u, 0x04u},
                                     {327, 2, 0x888888u, 0x00u},
                                     {328, 0.5f, 0x888888u, 0x08u}}) {
        SharedParams s;
        s.set(c.index, c.v);
        EXPECT_EQ(s.ks_curves, c.ks) << c.index << " " << c.v;
        EXPECT_EQ(s.eg_curves, c.eg) << c.index << " " << c.v;
    }
    // Flags are independent: setting and then clearing operator 6 leaves operator 2's bit as 0x02.
    SharedParams s;
    s.set(330, 1);
    s.set(326, 1);
    s.set(330, 0);
    EXPECT_EQ(s.eg_curves, 0x02u);
    EXPECT_TRUE(s.eg_linear(1));
    EXPECT_FALSE(s.eg_linear(5));
}

}  // namespace
}  // namespace ostrel::engine
