/*
 * Checks the eight-row, two-stage smoothing bank that is fed from the pitch-type matrix rows. The
 * tests cover which rows it reads, that reset leaves it settled, its step response, its tick
 * threshold, and whether its vector and scalar ticks agree. Each test drives the bank with a
 * MatrixRows of targets and reads output() and first_stage(), which are indexed by bank row 0..7
 * rather than by destination row.
 */
#include "ostrel/engine/matrix/cascade_bank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace ostrel::engine {
namespace {

// One-pole coefficient 1 − e^(−1/2), about 0.393.
const float k = 1.0f - std::exp(-0.5f);

TEST(CascadeBank, ReadsThePitchTypeRows) {
    const int want[8] = {MatrixDestRow::op_pitch(0),  MatrixDestRow::op_pitch(1),
                         MatrixDestRow::op_pitch(2),  MatrixDestRow::op_pitch(3),
                         MatrixDestRow::op_pitch(4),  MatrixDestRow::op_pitch(5),
                         MatrixDestRow::global_pitch, MatrixDestRow::lfo2_phase};
    for (int b = 0; b < 8; ++b) EXPECT_EQ(CascadeBank::source_rows[b], want[b]) << b;
    EXPECT_FLOAT_EQ(CascadeBank::default_coefficient, k);

    // Each bank row follows its own destination row and nothing else.
    MatrixRows targets;
    for (int b = 0; b < 8; ++b) targets.row[want[b]].fill(static_cast<float>(b + 1));
    // A row the bank does not read is filled with 99 to show that it has no effect.
    targets.row[MatrixDestRow::op_level(0)].fill(99.0f);
    CascadeBank bank;
    bank.reset(targets);
    for (int b = 0; b < 8; ++b) {
        for (int j = 0; j < 8; ++j) {
            EXPECT_EQ(bank.output().row[b][j], b + 1.0f);
            EXPECT_EQ(bank.first_stage().row[b][j], b + 1.0f);
        }
    }
    // Reset sets both stages to the targets, so no update is needed until a target moves.
    EXPECT_FALSE(bank.needs_tick(targets));
    bank.clear();
    EXPECT_EQ(bank.output().row[7][7], 0.0f);
}

TEST(CascadeBank, StepResponseIsTwoCascadedPoles) {
    MatrixRows targets;
    targets.row[MatrixDestRow::global_pitch][5] = 12.0f;
    CascadeBank bank;
    ASSERT_TRUE(bank.needs_tick(targets));
    ASSERT_TRUE(bank.update(targets));
    // Bank row 6 follows Global Pitch. Starting from zero, one update moves the first stage to
    // 12·0.393 ≈ 4.72, and the output, which chases the new first stage, to 12·0.393² ≈ 1.85.
    EXPECT_NEAR(bank.first_stage().row[6][5], 12.0f * k, 1e-5f);
    EXPECT_NEAR(bank.output().row[6][5], 12.0f * k * k, 1e-5f);
    // Only that lane of that row moves.
    for (int b = 0; b < 8; ++b) {
        for (int j = 0; j < 8; ++j) {
            if (b == 6 && j == 5) continue;
            EXPECT_EQ(bank.output().row[b][j], 0.0f);
        }
    }
    // Monotonic, no overshoot, second stage behind the first, and it settles.
    float prev = bank.output().row[6][5];
    int ticks = 1;
    while (bank.update(targets)) {
        const float y = bank.output().row[6][5];
        EXPECT_GE(y, prev);
        EXPECT_LE(y, 12.0f);
        EXPECT_LE(y, bank.first_stage().row[6][5]);
        prev = y;
        ASSERT_LT(++ticks, 200) << "never settles";
    }
    EXPECT_NEAR(bank.output().row[6][5], 12.0f, CascadeBank::settle_threshold);
    // About 33 updates from 12 semitones to within 1e-4 for k = 0.39.
    EXPECT_GT(ticks, 20);
    EXPECT_LT(ticks, 45);
}

TEST(CascadeBank, SmallMovesDoNotTick) {
    MatrixRows targets;
    targets.row[MatrixDestRow::lfo2_phase].fill(0.25f);
    CascadeBank bank;
    bank.reset(targets);
    struct Case {
        float delta;
        bool ticks;
    };
    // The two small moves stay under the tick threshold and the two large ones exceed it, in both
    // directions.
    const Case cases[] = {{5e-5f, false}, {-9e-5f, false}, {2e-4f, true}, {-1e-3f, true}};
    for (const Case& c : cases) {
        MatrixRows moved = targets;
        moved.row[MatrixDestRow::lfo2_phase][7] += c.delta;
        EXPECT_EQ(bank.needs_tick(moved), c.ticks) << c.delta;
    }
    // A target matching the output but not the first stage still needs updates.
    MatrixRows start;
    start.row[MatrixDestRow::op_pitch(2)][0] = 1.0f;
    bank.reset(start);
    MatrixRows away = start;
    away.row[MatrixDestRow::op_pitch(2)][0] = 0.0f;
    // After one tick toward 0 the two stages hold different values, so a target equal to the
    // output still leaves the first stage off target.
    bank.tick_rows(away);
    MatrixRows back = start;
    back.row[MatrixDestRow::op_pitch(2)][0] = bank.output().row[2][0];
    EXPECT_TRUE(bank.needs_tick(back));
}

TEST(CascadeBank, VectorMatchesScalar) {
    std::uint64_t x = 0x2545F4914F6CDD1Dull;
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        // The top 24 bits give a value in 0..1, which is mapped to −1..1 and then to −24..24.
        return (static_cast<float>(x >> 40) * 0x1p-24f * 2.0f - 1.0f) * 24.0f;
    };
    CascadeBank vec, sca;
    MatrixRows targets;
    for (auto& r : targets.row) {
        for (float& v : r) v = next();
    }
    vec.reset(targets);
    sca.reset(targets);
    for (int step = 0; step < 64; ++step) {
        // New targets every fifth step make some updates start in the middle of a glide.
        if (step % 5 == 0) {
            for (auto& r : targets.row) {
                for (float& v : r) v = next();
            }
        }
        vec.tick_rows(targets);
        sca.tick_rows_scalar(targets);
        for (int b = 0; b < 8; ++b) {
            for (int j = 0; j < 8; ++j) {
                // Exact equality is required: the vector and scalar ticks must agree bit for bit.
                ASSERT_EQ(vec.output().row[b][j], sca.output().row[b][j]) << step << " " << b;
                ASSERT_EQ(vec.first_stage().row[b][j], sca.first_stage().row[b][j]);
            }
        }
    }
}

}  // namespace
}  // namespace ostrel::engine
