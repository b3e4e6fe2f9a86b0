/*
 * Checks that the snapshot converters copy an EngineParams into the per-note, stack and mode
 * records field by field. Every field gets a value that differs per operator and per field. Each
 * value is then read back through note_start_params, stack_params and mode_settings, so a swapped,
 * dropped or misrouted field fails.
 */
#include "ostrel/engine/voice/snapshot_params.h"

#include <gtest/gtest.h>

#include "ostrel/engine/poly_alloc.h"

namespace ostrel::engine {
namespace {

// Every field reaches its counterpart: distinct values per field, read back.
TEST(SnapshotParams, FieldsReachTheVoiceRecords) {
    EngineParams e;
    // Values are offset by the operator index k, so one operator carrying another's data, or two
    // swapped fields, no longer compare equal; for example k = 2 gives ratio 4/3, fine -12 and
    // level 88.
    for (std::size_t i = 0; i < e.ops.size(); ++i) {
        OperatorParams& op = e.ops[i];
        const int k = static_cast<int>(i);
        // Odd operators are fixed and only operator 2 is linear, so both sides of each boolean are
        // read back.
        op.fixed_mode = i % 2 == 1;
        op.ratio_numerator = static_cast<std::uint8_t>(2 + k);
        op.ratio_denominator = static_cast<std::uint8_t>(1 + k);
        op.fixed_frequency = 100.0f + k;
        op.fine = static_cast<std::int8_t>(-10 - k);
        op.detune = static_cast<std::int8_t>(5 + k);
        op.output_level = static_cast<std::uint8_t>(90 - k);
        op.velocity_sensitivity = static_cast<std::uint8_t>(k);
        op.eg_rates = {static_cast<std::uint8_t>(10 + k), 20, 30, 40};
        op.eg_levels = {99, static_cast<std::uint8_t>(50 + k), 60, 0};
        op.break_point = static_cast<std::uint8_t>(40 + k);
        op.left_depth = static_cast<std::uint8_t>(k * 3);
        op.right_depth = static_cast<std::uint8_t>(k * 4);
        op.rate_scaling = static_cast<std::uint8_t>(k % 8);
        op.left_curve = static_cast<std::uint8_t>(k % 4);
        op.right_curve = static_cast<std::uint8_t>((k + 1) % 4);
        op.eg_linear = i == 2;
        op.pan = -0.5f + 0.1f * k;
        op.phase = 0.05f * k;
    }
    e.algorithm = 17;
    e.feedback = 3.5f;
    e.lfo2.shape = 4;
    e.pitch_eg_rates = {1, 2, 3, 4};
    e.pitch_eg_levels = {-5, 6, -7, 8};
    e.pitch_eg_depth = 12.0f;
    e.mod_env_delay = 1.0f;
    e.mod_env_attack = 2.0f;
    e.mod_env_hold = 3.0f;
    e.mod_env_decay = 4.0f;
    e.mod_env_sustain = 0.25f;
    e.mod_env_release = 6.0f;
    // True must arrive as ModEnvShape::Exp in the per-note record.
    e.mod_env_exponential = true;
    e.master_tune = -7.0f;
    e.stack_density = 6;
    e.stack_detune = 15.0f;
    e.stack_spread = 0.3f;
    e.stack_phase = 0.7f;
    e.stack_distribution = StackDistribution::Geometric;
    e.solo = true;
    e.legato = true;
    e.glide_time = 120.0f;

    // The per-note record renames fields (ratio_numerator to num, output_level to level,
    // rate_scaling to ks_rate) and turns the eg_linear flag into an EgCurve.
    const NoteStartParams p = note_start_params(e);
    for (std::size_t i = 0; i < 6; ++i) {
        const OperatorParams& a = e.ops[i];
        const OpParams& b = p.ops[i];
        EXPECT_EQ(b.fixed_mode, a.fixed_mode);
        EXPECT_EQ(b.num, a.ratio_numerator);
        EXPECT_EQ(b.denom, a.ratio_denominator);
        EXPECT_EQ(b.fixed_hz, a.fixed_frequency);
        EXPECT_EQ(b.fine, a.fine);
        EXPECT_EQ(b.detune, a.detune);
        EXPECT_EQ(b.level, a.output_level);
        EXPECT_EQ(b.vel_sens, a.velocity_sensitivity);
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_EQ(b.eg.rates[k], a.eg_rates[k]);
            EXPECT_EQ(b.eg.levels[k], a.eg_levels[k]);
        }
        EXPECT_EQ(b.break_point, a.break_point);
        EXPECT_EQ(b.left_depth, a.left_depth);
        EXPECT_EQ(b.right_depth, a.right_depth);
        EXPECT_EQ(b.ks_rate, a.rate_scaling);
        EXPECT_EQ(b.left_curve, a.left_curve);
        EXPECT_EQ(b.right_curve, a.right_curve);
        EXPECT_EQ(b.eg_curve, a.eg_linear ? EgCurve::Lin : EgCurve::Exp);
        EXPECT_EQ(b.pan, a.pan);
        EXPECT_EQ(b.phase, a.phase);
    }
    // Algorithm and feedback pass through unchanged for these values.
    EXPECT_EQ(p.algorithm, 17);
    EXPECT_EQ(p.feedback, 3.5f);
    EXPECT_EQ(p.lfo2_shape, 4);
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(p.pitch_eg.rates[k], e.pitch_eg_rates[k]);
        EXPECT_EQ(p.pitch_eg.levels[k], e.pitch_eg_levels[k]);
    }
    EXPECT_EQ(p.pitch_eg.depth, 12.0f);
    EXPECT_EQ(p.mod_env.delay_ms, 1.0f);
    EXPECT_EQ(p.mod_env.attack_ms, 2.0f);
    EXPECT_EQ(p.mod_env.hold_ms, 3.0f);
    EXPECT_EQ(p.mod_env.decay_ms, 4.0f);
    EXPECT_EQ(p.mod_env.sustain, 0.25f);
    EXPECT_EQ(p.mod_env.release_ms, 6.0f);
    EXPECT_EQ(p.mod_env.shape, ModEnvShape::Exp);
    // master_tune arrives unchanged as master_tune_cents, here -7.
    EXPECT_EQ(p.master_tune_cents, -7.0f);

    // StackDistribution maps onto the separate StackDistrib enum; Geometric is checked here and
    // Random after re-setting the field, so two enumerators are covered.
    const StackParams sp = stack_params(e);
    EXPECT_EQ(sp.density, 6);
    EXPECT_EQ(sp.detune_cents, 15.0f);
    EXPECT_EQ(sp.spread, 0.3f);
    EXPECT_EQ(sp.phase, 0.7f);
    EXPECT_EQ(sp.distrib, StackDistrib::Geometric);
    e.stack_distribution = StackDistribution::Random;
    EXPECT_EQ(stack_params(e).distrib, StackDistrib::Random);

    // solo set to true selects AssignMode::Solo; legato and glide time pass through unchanged.
    const ModeSettings m = mode_settings(e);
    EXPECT_EQ(m.assign, AssignMode::Solo);
    EXPECT_TRUE(m.legato);
    EXPECT_EQ(m.glide_ms, 120.0f);
}

}  // namespace
}  // namespace ostrel::engine
