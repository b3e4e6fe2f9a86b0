/*
 * Checks how RouteList::from_slots compiles slot records into routes and what the compiled list
 * reports. Slots that are off, lack a source or destination, or have a depth of plus or minus zero
 * are dropped. The rest become routes in slot order, holding the zero-based source and row, the
 * depth after scaled_depth, and the curve and remapped scale fields. Further tests cover row_mask
 * and routes_to, source_mask, same_routes, flags, and how out-of-range raw fields are handled.
 */
#include "ostrel/engine/matrix/route_list.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ostrel/engine/matrix/tests/matrix_test_support.h"

namespace ostrel::engine {
namespace {

using namespace test;

TEST(RouteList, SlotsThatMakeNoRoute) {
    struct Case {
        const char* name;
        MatrixSlot s;
    };
    // -0.0 compares equal to 0, so it is dropped just like 0.
    const Case cases[] = {
        {"off", make_matrix_slot(false, src::mod_wheel, dst::op1_level, 0, 0, 0, 1.0f)},
        {"no source", slot(0, dst::op1_level, 0, 1.0f)},
        {"no destination", slot(src::mod_wheel, 0, 0, 1.0f)},
        {"depth 0", slot(src::mod_wheel, dst::op1_level, 0, 0.0f)},
        {"depth -0", slot(src::mod_wheel, dst::op1_level, 0, -0.0f)},
    };
    for (const Case& c : cases) {
        const RouteList list = compile({c.s});
        EXPECT_EQ(list.count, 0) << c.name;
        // A list without routes sets no row bits.
        EXPECT_EQ(list.row_mask, 0u) << c.name;
    }
}

TEST(RouteList, NanDepthStillMakesARoute) {
    // A NaN depth does not compare equal to 0, so the route is kept with its NaN depth.
    const RouteList list = compile({slot(src::key, dst::cutoff, 0, std::nanf(""))});
    ASSERT_EQ(list.count, 1);
    EXPECT_TRUE(std::isnan(list.routes[0].depth));
    EXPECT_TRUE(list.routes_to(MatrixDestRow::cutoff));
}

TEST(RouteList, SourceMaskNamesTheSourcesAndScaleSourcesRoutesRead) {
    EXPECT_EQ(compile({}).source_mask(), 0u);
    const RouteList list = compile({slot(src::mod_wheel, dst::op1_level, 0, 1.0f),
                                    slot(src::key, dst::cutoff, 0, 0.5f, src::lfo2, 0)});
    // Scale sources count as read too, so lfo2 sets a bit although no route takes it as its main
    // source. Bits sit at list value minus one.
    EXPECT_EQ(list.source_mask(),
              (1u << (src::mod_wheel - 1)) | (1u << (src::key - 1)) | (1u << (src::lfo2 - 1)));
}

TEST(RouteList, SameRoutesComparesEveryFieldAndTheOrder) {
    const MatrixSlot a = slot(src::mod_wheel, dst::op1_level, 0, 0.5f);
    const MatrixSlot b = slot(src::key, dst::cutoff, 0, 0.5f);
    const RouteList base = compile({a, b});
    EXPECT_TRUE(base.same_routes(compile({a, b})));
    EXPECT_TRUE(compile({}).same_routes(compile({})));
    // Reordering alone makes two lists differ.
    EXPECT_FALSE(base.same_routes(compile({b, a})));
    EXPECT_FALSE(base.same_routes(compile({a})));
    // Each single change of depth, curve, scale source or source below breaks equality.
    EXPECT_FALSE(base.same_routes(compile({a, slot(src::key, dst::cutoff, 0, 0.25f)})));
    EXPECT_FALSE(base.same_routes(compile({a, slot(src::key, dst::cutoff, 1, 0.5f)})));
    EXPECT_FALSE(
        base.same_routes(compile({a, slot(src::key, dst::cutoff, 0, 0.5f, src::lfo1, 0)})));
    EXPECT_FALSE(base.same_routes(compile({a, slot(src::velocity, dst::cutoff, 0, 0.5f)})));
    // A NaN depth equals itself bitwise: the same list stays the same.
    const MatrixSlot nan = slot(src::key, dst::cutoff, 0, std::nanf(""));
    EXPECT_TRUE(compile({nan}).same_routes(compile({nan})));
}

TEST(RouteList, RawOutOfRangeFieldsAreSafe) {
    // Records that did not come through make_matrix_slot: out-of-list sources and destinations
    // make no route, an out-of-list scale source means no scaling, odd curves act as "Lin".
    MatrixSlot bad_source = slot(src::lfo1, dst::op1_level, 0, 1.0f);
    // 12 is one past the last source list value, 11. 52 is one past the last destination, 51.
    bad_source.source = 12;
    MatrixSlot bad_dest = slot(src::lfo1, dst::op1_level, 0, 1.0f);
    bad_dest.dest = 52;
    MatrixSlot odd = slot(src::lfo1, dst::op1_level, 0, 1.0f);
    // Each curve or scale field outside its range reads back as 0, not as the nearest valid value.
    odd.scale_by = 200;
    odd.curve_family = 9;
    odd.curve_shape = 7;
    odd.scale_family = 5;
    odd.scale_shape = 3;
    // Only odd survives, as the third slot.
    const RouteList list = compile({bad_source, bad_dest, odd});
    ASSERT_EQ(list.count, 1);
    const Route& r = list.routes[0];
    EXPECT_EQ(r.has_scale, 0);
    EXPECT_EQ(r.curve_family, 0);
    EXPECT_EQ(r.curve_shape, 0);
    EXPECT_EQ(r.scale_family, 0);
    EXPECT_EQ(r.scale_shape, 0);
}

TEST(RouteList, CompilesKeptSlotsInOrder) {
    // The factory default slot set: slots 1 and 3 have depth 0.
    const RouteList list = compile({
        slot(src::lfo2, dst::global_pitch, crv::lin, 0.0f),
        slot(src::voice_rand, dst::lfo2_phase, crv::lin, 1.0f),
        slot(src::velocity, dst::op2_level, crv::exp, 0.0f),
        slot(src::mod_wheel, dst::lfo1_rate, crv::lin, 0.6f),
        slot(src::voice_spread, dst::op1_pan, crv::lin, 1.0f),
        slot(src::voice_spread, 9, crv::lin, 1.0f),  // "Op 3 Pan"
    });
    // Two depth-0 slots drop, so six slots give four routes in their original order.
    ASSERT_EQ(list.count, 4);
    struct Want {
        int source, row;
        float depth;
    };
    // Mod wheel's 0.6 to LFO 1 Rate scales by 4 to 2.4. The other depths go to phase or pan rows
    // and pass unchanged. List value 9 is Op 3 Pan, row op_pan(2).
    const Want want[] = {
        {MatrixSourceIndex::voice_rand, MatrixDestRow::lfo2_phase, 1.0f},
        {MatrixSourceIndex::mod_wheel, MatrixDestRow::lfo1_rate, 2.4f},
        {MatrixSourceIndex::voice_spread, MatrixDestRow::op_pan(0), 1.0f},
        {MatrixSourceIndex::voice_spread, MatrixDestRow::op_pan(2), 1.0f},
    };
    std::uint64_t mask = 0;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(list.routes[i].source, want[i].source) << i;
        EXPECT_EQ(list.routes[i].row, want[i].row) << i;
        EXPECT_FLOAT_EQ(list.routes[i].depth, want[i].depth) << i;
        EXPECT_EQ(list.routes[i].has_scale, 0) << i;
        // Bit r of row_mask is set for each row r that some route writes.
        mask |= std::uint64_t{1} << want[i].row;
    }
    EXPECT_EQ(list.row_mask, mask);
    // Global Pitch was targeted only by a dropped slot, so it reports no route.
    EXPECT_FALSE(list.routes_to(MatrixDestRow::global_pitch));
    EXPECT_FALSE(list.routes_to(-1));
    // 51 is one past the last row, 50, and -1 is below the first; both report false.
    EXPECT_FALSE(list.routes_to(51));
}

TEST(RouteList, StoresCurveAndScaleFields) {
    // unipolar_log is family 3, shape 2, and its -0.5 on Op 1 Pitch becomes 24 * -0.125 = -3. The
    // second route's 0.25 on Cutoff scales by 4 to 1, and its Bipolar Exp scale curve remaps
    // family 1 to 3. The third has no scale source, yet it keeps its scale curve's family 2 and
    // shape 2.
    const RouteList list = compile({
        slot(src::velocity, dst::op1_pitch, crv::unipolar_log, -0.5f, src::lfo1, crv::lin),
        slot(src::key, dst::cutoff, crv::abs_exp, 0.25f, src::aftertouch, crv::bipolar_exp),
        slot(src::key, dst::feedback, crv::bipolar, 1.0f, 0, crv::abs_log),
    });
    ASSERT_EQ(list.count, 3);
    const Route& a = list.routes[0];
    EXPECT_FLOAT_EQ(a.depth, -3.0f);
    EXPECT_EQ(a.source, MatrixSourceIndex::velocity);
    EXPECT_EQ(a.curve_family, 3);
    EXPECT_EQ(a.curve_shape, 2);
    EXPECT_EQ(a.has_scale, 1);
    EXPECT_EQ(a.scale_source, MatrixSourceIndex::lfo1);
    EXPECT_EQ(a.scale_family, 1);  // "Lin" on a bipolar scale source
    EXPECT_EQ(a.scale_shape, 0);
    const Route& b = list.routes[1];
    EXPECT_FLOAT_EQ(b.depth, 1.0f);
    EXPECT_EQ(b.curve_family, 2);
    EXPECT_EQ(b.curve_shape, 1);
    EXPECT_EQ(b.scale_source, MatrixSourceIndex::aftertouch);
    EXPECT_EQ(b.scale_family, 3);
    EXPECT_EQ(b.scale_shape, 1);
    const Route& c = list.routes[2];
    EXPECT_FLOAT_EQ(c.depth, 7.0f);
    EXPECT_EQ(c.has_scale, 0);
    EXPECT_EQ(c.scale_family, 2);
    EXPECT_EQ(c.scale_shape, 2);
}

TEST(RouteList, AllSixteenSlotsFit) {
    SlotArray slots{};
    // Destinations 1, 4, ... 46 are all distinct and every depth is non-zero, so all sixteen slots
    // compile. Route i's row is its destination minus one, i * 3.
    for (int i = 0; i < 16; ++i) slots[i] = slot(1 + i % 11, 1 + i * 3, i % 12, 0.1f * (i + 1));
    const RouteList list = RouteList::from_slots(slots);
    ASSERT_EQ(list.count, 16);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(list.routes[i].row, i * 3) << i;
}

TEST(RouteList, RoutedDestinationFlags) {
    struct Case {
        int dest;
        RoutedFlags want;
    };
    // One stack_pitch flag covers all six operators' stack pitch rows, and eg_rate covers the
    // Global, per-op, Pitch EG and Mod Env rates. Filter Drive, Op 1 Pitch and Cutoff raise no
    // flag.
    const Case cases[] = {
        {dst::lfo1_rate, {.lfo1_rate = true}},
        {dst::lfo2_rate, {.lfo2_rate = true}},
        {dst::stack_detune, {.stack_detune = true}},
        {dst::stack_spread, {.stack_spread = true}},
        {dst::op1_stack_pitch, {.stack_pitch = true}},
        {dst::op6_stack_pitch, {.stack_pitch = true}},
        {dst::global_eg_rate, {.eg_rate = true}},
        {dst::op1_eg_rate, {.eg_rate = true}},
        {dst::pitch_eg_rate, {.eg_rate = true}},
        {dst::mod_env_rate, {.eg_rate = true}},
        {dst::filter_drive, {}},
        {dst::op1_pitch, {}},
        {dst::cutoff, {}},
    };
    for (const Case& c : cases) {
        // Each case compiles a single slot, so at most one flag can be set.
        const RoutedFlags f = compile({slot(src::lfo1, c.dest, 0, 0.5f)}).flags();
        EXPECT_EQ(f.lfo1_rate, c.want.lfo1_rate) << c.dest;
        EXPECT_EQ(f.lfo2_rate, c.want.lfo2_rate) << c.dest;
        EXPECT_EQ(f.stack_detune, c.want.stack_detune) << c.dest;
        EXPECT_EQ(f.stack_spread, c.want.stack_spread) << c.dest;
        EXPECT_EQ(f.stack_pitch, c.want.stack_pitch) << c.dest;
        EXPECT_EQ(f.eg_rate, c.want.eg_rate) << c.dest;
    }
    // A slot that makes no route raises no flag.
    const RoutedFlags off = compile({slot(src::lfo1, dst::lfo2_rate, 0, 0.0f)}).flags();
    EXPECT_FALSE(off.lfo2_rate);
}

}  // namespace
}  // namespace ostrel::engine
