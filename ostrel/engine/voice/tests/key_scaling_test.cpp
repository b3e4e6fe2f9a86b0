#include "ostrel/engine/voice/key_scaling.h"

#include <gtest/gtest.h>

namespace ostrel::engine {
namespace {

TEST(KeyScaling, LevelOffsets) {
    struct Case {
        int note, bp, ld, lc, rd, rc, want;
    };
    const Case cases[] = {
        {60, 60, 0, kKsPosExp, 0, kKsPosExp, 0},  // depth 0 gives 0
        {20, 60, 0, kKsNegLin, 0, kKsPosExp, 0},
        {108, 60, 0, 0, 99, kKsPosExp, 38},  // +48: group 17, E = 47
        {108, 60, 0, 0, 99, kKsNegExp, -38},
        {58, 60, 99, kKsPosLin, 99, kKsNegLin, -7},  // d = -2: right side, group 1
        {54, 60, 99, kKsPosLin, 99, kKsNegLin, 7},   // d = -6: left side, group 1
        {55, 60, 99, kKsPosLin, 99, kKsPosLin, 0},   // d = -5..-3: group 0
        {57, 60, 99, kKsPosLin, 99, kKsPosLin, 0},
        {127, 0, 0, 0, 99, kKsPosLin, 349},    // group 44 linear: 44 x 99 x 329 >> 12
        {127, 0, 0, 0, 99, kKsPosExp, 248},    // group beyond 32 uses E[32] = 250
        {0, 127, 150, kKsNegLin, 0, 0, -326},  // depth clamps to 99; group 41
    };
    for (const Case& c : cases)
        EXPECT_EQ(ks_level_offset(c.note, c.bp, c.ld, c.lc, c.rd, c.rc), c.want)
            << "note " << c.note << " break " << c.bp;
}

}  // namespace
}  // namespace ostrel::engine
