/*
 * Checks the pitch envelope. start() turns levels into semitone targets, and tick() moves the
 * value linearly toward each stage's target at the rate from pitch_eg_rate. release() jumps to
 * stage 5, heading for L4, and a new start() keeps the present value.
 */
#include "ostrel/engine/voice/pitch_eg.h"

#include <gtest/gtest.h>

namespace ostrel::engine {
namespace {

TEST(PitchEg, StagesMoveLinearlyInSemitones) {
    PitchEgParams p;
    p.depth = 12.0f;
    const int rates[4] = {50, 99, 0, 70};
    const int levels[4] = {99, -99, 0, 33};
    for (int i = 0; i < 4; ++i) {
        p.rates[i] = static_cast<std::uint8_t>(rates[i]);
        p.levels[i] = static_cast<std::int8_t>(levels[i]);
    }
    // Rate 50 maps to 41 steps of 0.5633803 semitones per second, about 23.1, so rising 12
    // semitones from 0 takes about 0.52 s.
    EXPECT_FLOAT_EQ(pitch_eg_rate(50), 41 * 0.5633803f);
    EXPECT_FLOAT_EQ(pitch_eg_rate(99), 255 * 0.5633803f);
    EXPECT_FLOAT_EQ(pitch_eg_rate(0), 0.5633803f);

    PitchEgState peg;
    peg.start(p);
    // Targets are level / 99 × depth: level -99 gives -12 and level 33 gives 4.
    EXPECT_FLOAT_EQ(peg.targets[1], -12.0f);
    EXPECT_FLOAT_EQ(peg.targets[3], 4.0f);
    float t = 0.0f;
    while (peg.stage == 1 && t < 10.0f) {
        peg.tick(1e-3f);
        t += 1e-3f;
    }
    EXPECT_NEAR(t, 12.0f / pitch_eg_rate(50), 1e-3f);
    EXPECT_EQ(peg.value, 12.0f);
    t = 0.0f;
    while (peg.stage == 2) {
        peg.tick(1e-3f);
        t += 1e-3f;
    }
    EXPECT_NEAR(t, 24.0f / pitch_eg_rate(99), 1e-3f) << "downward at the same rate rule";
    peg.release();
    EXPECT_EQ(peg.stage, 5);
    t = 0.0f;
    while (peg.stage == 5) {
        peg.tick(1e-3f);
        t += 1e-3f;
    }
    EXPECT_NEAR(t, 16.0f / pitch_eg_rate(70), 1e-3f);
    EXPECT_EQ(peg.value, 4.0f);
    peg.tick(1e-3f);
    EXPECT_EQ(peg.value, 4.0f) << "idle rests at L4";
    // The next note continues from the present value.
    peg.start(p);
    EXPECT_EQ(peg.value, 4.0f);
}

}  // namespace
}  // namespace ostrel::engine
