/*
 * Checks how EngineParams::snapshot_from turns a SharedParams store into engine-ready values:
 * defaults from a fresh store, rounding and clamping of raw stored floats, fields derived by
 * scaling or lookup, and values that pass through unchanged. Some tests write `values` directly to
 * skip the store's own clamping. Others go through `set` so the store's clamping and offsetting
 * also apply before the snapshot. The last test checks that snapshot_from leaves some fields of an
 * existing EngineParams as they were.
 */
#include "ostrel/engine/engine_params.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "ostrel/engine/shared_params.h"

namespace ostrel::engine {
namespace {

// Builds a default EngineParams and fills it from `s`, so each test sees only what snapshot_from
// writes on top of the defaults.
EngineParams snapshot(const SharedParams& s) {
    EngineParams p;
    p.snapshot_from(s);
    return p;
}

// A default-constructed store must snapshot to this exact patch; any change to a default in the
// store or in the snapshot rules shows up here.
TEST(EngineParams, InitialPatchSnapshot) {
    const EngineParams p = snapshot(SharedParams{});
    const OperatorParams& op1 = p.ops[0];
    EXPECT_FALSE(op1.fixed_mode);
    EXPECT_EQ(op1.ratio_numerator, 1);
    EXPECT_EQ(op1.ratio_denominator, 1);
    EXPECT_EQ(op1.fixed_frequency, 440.0f);
    EXPECT_EQ(op1.fine, 0);
    EXPECT_EQ(op1.detune, 2);
    EXPECT_EQ(op1.output_level, 99);
    EXPECT_EQ(op1.velocity_sensitivity, 2);
    EXPECT_EQ(op1.eg_rates, (std::array<std::uint8_t, 4>{96, 25, 25, 67}));
    EXPECT_EQ(op1.eg_levels, (std::array<std::uint8_t, 4>{99, 35, 0, 0}));
    EXPECT_EQ(op1.break_point, 60);
    EXPECT_EQ(op1.rate_scaling, 3);
    EXPECT_EQ(op1.left_curve, 0);
    EXPECT_EQ(op1.right_curve, 2);
    EXPECT_FALSE(op1.eg_linear);
    EXPECT_EQ(p.ops[1].ratio_numerator, 14);
    EXPECT_EQ(p.ops[1].output_level, 17);
    EXPECT_EQ(p.ops[4].detune, -5);
    EXPECT_EQ(p.ops[5].detune, 5);
    EXPECT_EQ(p.ops[5].break_point, 62);
    EXPECT_EQ(p.ops[5].right_depth, 19);

    EXPECT_EQ(p.algorithm, 5);
    EXPECT_EQ(p.feedback, 6.0f);
    EXPECT_EQ(p.lfo2.rate, 5.6f);
    EXPECT_EQ(p.lfo2.delay_ms, 400.0f);
    EXPECT_EQ(p.lfo2.fade_ms, 320.0f);
    EXPECT_FALSE(p.lfo2.sync);
    EXPECT_EQ(p.lfo1.rate, 2.4f);
    EXPECT_EQ(p.pitch_eg_rates, (std::array<std::uint8_t, 4>{94, 67, 95, 60}));
    EXPECT_EQ(p.pitch_eg_levels, (std::array<std::int8_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(p.pitch_eg_depth, 48.0f);
    EXPECT_EQ(p.mod_env_attack, 2.0f);
    EXPECT_EQ(p.mod_env_sustain, 0.6f);
    EXPECT_FALSE(p.mod_env_exponential);
    EXPECT_FALSE(p.solo);
    EXPECT_EQ(p.stack_density, 1);
    EXPECT_EQ(p.stack_detune, 8.0f);
    EXPECT_EQ(p.stack_distribution, StackDistribution::Linear);
    EXPECT_TRUE(p.matrix[0].on);
    EXPECT_EQ(p.matrix[0].source, 2);
    EXPECT_EQ(p.matrix[0].dest, 19);
    EXPECT_EQ(p.matrix[2].curve, 1);
    EXPECT_EQ(p.matrix[3].depth, 0.6f);
    EXPECT_FALSE(p.matrix[6].on);
    EXPECT_EQ(p.master_volume, -20.0f);
    EXPECT_FALSE(p.filter.on);
    EXPECT_EQ(p.filter.cutoff, 20000.0f);
    EXPECT_TRUE(p.filter.four_pole);
    EXPECT_EQ(p.hp_cutoff, 20.0f);
    EXPECT_TRUE(p.delay.sync);
    EXPECT_EQ(p.delay.time_ms, 375.0f);
    EXPECT_EQ(p.reverb.decay, 2.4f);
    EXPECT_EQ(p.phaser.stereo_spread, 1.0f);
    EXPECT_EQ(p.dynamics.ratio, 4.0f);
    EXPECT_EQ(p.dynamics.mix, 1.0f);
    EXPECT_FALSE(p.limiter_on);
}

// The rounding and clamping rules, applied to whatever the store holds (values are poked in
// directly so the snapshot's own guards are exercised, not the store's clamping).
TEST(EngineParams, RoundingAndClampingRules) {
    // NaN is one of the stored values, so these cases also cover what each guard falls back to
    // when the float is not a number.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One row per case: a store index, the raw float written to `values` at that index, a reader
    // that pulls the matching snapshot field as an int, and the expected int.
    struct Case {
        std::size_t index;
        float stored;
        std::function<int(const EngineParams&)> read;
        int expect;
    };
    // Each reader widens its field to int so that one `Case::read` signature covers bools, enums
    // and narrow integer types.
    const auto num = [](const EngineParams& p) { return int{p.ops[0].ratio_numerator}; };
    const auto level = [](const EngineParams& p) { return int{p.ops[0].output_level}; };
    const auto fine = [](const EngineParams& p) { return int{p.ops[0].fine}; };
    const auto fixed = [](const EngineParams& p) { return int{p.ops[0].fixed_mode}; };
    const auto algo = [](const EngineParams& p) { return int{p.algorithm}; };
    const auto shape = [](const EngineParams& p) { return int{p.lfo2.shape}; };
    const auto peg_l1 = [](const EngineParams& p) { return int{p.pitch_eg_levels[0]}; };
    const auto density = [](const EngineParams& p) { return int{p.stack_density}; };
    const auto distrib = [](const EngineParams& p) { return int(p.stack_distribution); };
    const auto mode = [](const EngineParams& p) { return int{p.filter.mode}; };
    const auto slope = [](const EngineParams& p) { return int{p.filter.four_pole}; };
    const auto legato = [](const EngineParams& p) { return int{p.legato}; };
    const auto solo = [](const EngineParams& p) { return int{p.solo}; };
    const auto exp = [](const EngineParams& p) { return int{p.mod_env_exponential}; };
    const auto brk = [](const EngineParams& p) { return int{p.ops[0].break_point}; };
    // The expectations show the rules. Halves round away from zero (2.5 to 3, -2.5 to -3, -0.5 to
    // -1), and out-of-range values clamp (120 to 99, 33.4 to 32, 9 to 8). NaN falls to a floor (1
    // for the ratio numerator, 0 for the level). A few enums fall back to a fixed value instead of
    // clamping: filter mode goes to 0 for 3.5 or -1, distribution goes to 2 for 7 or -1, and the
    // fixed-mode flag goes to 0 for 2.0.
    const Case cases[] = {
        {0, 32.0f, num, 32},        {0, 32.6f, num, 32},      {0, 0.4f, num, 1},
        {0, 2.5f, num, 3},          {0, nan, num, 1},         {5, 98.5f, level, 99},
        {5, 120.0f, level, 99},     {5, nan, level, 0},       {5, -3.0f, level, 0},
        {3, -100.5f, fine, -100},   {3, -2.5f, fine, -3},     {20, 1.0f, fixed, 1},
        {20, 0.6f, fixed, 1},       {20, 0.4f, fixed, 0},     {20, 2.0f, fixed, 0},
        {132, 0.0f, algo, 1},       {132, 33.4f, algo, 32},   {132, 7.5f, algo, 8},
        {134, 7.0f, shape, 5},      {134, 4.5f, shape, 5},    {134, 2.4f, shape, 2},
        {143, -99.6f, peg_l1, -99}, {143, -0.5f, peg_l1, -1}, {156, 9.0f, density, 8},
        {156, 3.5f, density, 4},    {160, 0.0f, distrib, 0},  {160, 1.4f, distrib, 1},
        {160, 1.5f, distrib, 2},    {160, 7.0f, distrib, 2},  {160, -1.0f, distrib, 2},
        {188, 3.0f, mode, 3},       {188, 3.5f, mode, 0},     {188, -1.0f, mode, 0},
        {188, 2.4f, mode, 2},       {189, 0.4f, slope, 0},    {189, 0.5f, slope, 1},
        {154, 0.5f, legato, 1},     {154, 0.49f, legato, 0},  {153, 0.4f, solo, 0},
        {153, 0.5f, solo, 1},       {152, -0.6f, exp, 1},     {15, 127.4f, brk, 127},
    };
    for (const Case& c : cases) {
        SharedParams s;
        // A fresh store per case, so only one slot differs from the defaults and the others cannot
        // mask the guard being tested.
        s.values[c.index] = c.stored;
        // The failure message names the index and the stored float, because the expected value
        // alone does not identify the case.
        EXPECT_EQ(c.read(snapshot(s)), c.expect) << c.index << " holding " << c.stored;
    }
}

// Mixes direct `values` writes, which test the snapshot's own scaling, with `set` calls, which
// also go through the store's conversion.
TEST(EngineParams, DerivedAndPassThroughFields) {
    SharedParams s;
    s.values[idx::kFilterKeytrack] = 1.5f;
    s.values[idx::kFeedback] = 9.25f;
    s.values[idx::kPhaserSpread] = 90.0f;
    s.values[idx::kMasterTune] = -12.5f;
    s.values[op_param(2, OpField::Pan)] = -0.3f;
    s.values[op_param(2, OpField::Phase)] = 0.25f;
    s.set(idx::kDelayTime, 4000.0f);
    s.set(idx::kLfo1Rate, 0.01f);
    s.set(idx::kLfo2Rate, 2.0f);
    // Matrix fields are six per slot, so 6 * 10 + 2 is field 2 of zero-based slot 10, which is
    // read back as matrix[10].dest.
    s.set(idx::kMatrixFirst + 6 * 10 + 2, 28);  // slot 11 Dest
    s.set(idx::kUpperDepthFirst + 2, -0.5f);    // slot 11 depth
    // Curve entries are two per operator (left, then right), so 2 * 3 + 1 is the right curve of
    // ops[3].
    s.set(idx::kKsCurveFirst + 2 * 3 + 1, 3);   // op 4 right curve
    s.set(idx::kEgCurveFirst + 2, 1);           // op 3 EG curve
    const EngineParams p = snapshot(s);
    // Clamping caps the stored 1.5 at 1.0, and the feedback on the next check is capped at 7.0 the
    // same way.
    EXPECT_EQ(p.filter.key_tracking, 1.0f);
    EXPECT_EQ(p.feedback, 7.0f);
    // A stored 90 becomes a spread of 0.5, the same ratio as 180 to the default's 1.0.
    EXPECT_EQ(p.phaser.stereo_spread, 0.5f);
    EXPECT_EQ(p.master_tune, -12.5f);
    EXPECT_EQ(p.ops[2].pan, -0.3f);
    EXPECT_EQ(p.ops[2].phase, 0.25f);
    // Delay time and the two LFO rates are mapped to sync table indices, not copied through as
    // floats.
    EXPECT_EQ(p.delay.sync_index, 17);
    EXPECT_EQ(p.lfo1.sync_index, 0);
    EXPECT_EQ(p.lfo2.sync_index, 9);
    EXPECT_EQ(p.matrix[10].dest, 28);
    EXPECT_EQ(p.matrix[10].depth, -0.5f);
    EXPECT_EQ(p.ops[3].right_curve, 3);
    EXPECT_EQ(p.ops[3].left_curve, 0);
    EXPECT_TRUE(p.ops[2].eg_linear);
    EXPECT_FALSE(p.ops[3].eg_linear);
}

// `set` takes a table value. For this integer parameter the store keeps table + 1 (31 becomes 32)
// and clamps at the top (40 also gives 32), and the snapshot reads that stored value back.
TEST(EngineParams, SetParamEdgeCasesReachTheSnapshot) {
    SharedParams s;
    s.set(0, 31);
    EXPECT_EQ(s.values[0], 32.0f);
    EXPECT_EQ(snapshot(s).ops[0].ratio_numerator, 32);
    s.set(0, 40);
    EXPECT_EQ(s.values[0], 32.0f);
    // Table 0 for this signed parameter is stored as its minimum, -99.
    s.set(143, 0);
    EXPECT_EQ(s.values[143], -99.0f);
    EXPECT_EQ(snapshot(s).pitch_eg_levels[0], -99);
}

// Sets fields to non-default values before the snapshot to show that snapshot_from does not write
// them, so whatever another component put there survives a refresh.
TEST(EngineParams, SnapshotLeavesTheLateFieldsToTheCore) {
    EngineParams p;
    p.mod_env_delay = 120.0f;
    p.mod_env_hold = 30.0f;
    p.delay.colour = -0.5f;
    p.snapshot_from(SharedParams{});
    EXPECT_EQ(p.mod_env_delay, 120.0f);
    EXPECT_EQ(p.mod_env_hold, 30.0f);
    EXPECT_EQ(p.delay.colour, -0.5f);
}

}  // namespace
}  // namespace ostrel::engine
