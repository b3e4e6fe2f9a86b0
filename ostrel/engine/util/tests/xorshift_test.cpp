/*
 * Tests the xorshift generator and the saturating conversions: a hand-traced step, zero-seed
 * handling, one exact draw and the spread of many draws, then clamping and NaN handling.
 */
#include "ostrel/engine/util/xorshift.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ostrel/engine/util/saturate.h"

namespace ostrel::engine {
namespace {

TEST(Xorshift, StepAndDraw) {
    // 1 -> 1 ^ 1<<13 = 8193 -> ^ >>7 = 8257 -> ^ <<17 = 8257 + 8257 * 2^17.
    EXPECT_EQ(xorshift_step(1), 8257ull + (8257ull << 17));
    // Zero is a fixed point of the step, which is why the seeded constructor swaps a zero seed for
    // the replacement constant.
    static_assert(xorshift_step(0) == 0);
    EXPECT_EQ(Xorshift64(0).state, kXorshiftZeroReplacement);
    // The draw is the top 24 bits of the product.
    EXPECT_EQ(xorshift_unit(1), static_cast<float>(0x2545F4914F6CDD1Dull >> 40) * 0x1p-24f);
    // Over 100000 uniform draws, the mean should lie within 0.005 of 0.5 and the extremes should
    // come within 0.001 of both ends of [0, 1).
    Xorshift64 rng(12345);
    double sum = 0.0;
    float lo = 1.0f, hi = 0.0f;
    for (int n = 0; n < 100000; ++n) {
        const float u = rng.next_unit();
        ASSERT_GE(u, 0.0f);
        ASSERT_LT(u, 1.0f);
        lo = std::min(lo, u);
        hi = std::max(hi, u);
        sum += u;
    }
    EXPECT_NEAR(sum / 100000.0, 0.5, 0.005);
    EXPECT_LT(lo, 0.001f);
    EXPECT_GT(hi, 0.999f);
}

TEST(Saturate, ClampsAndMapsNanToZero) {
    EXPECT_EQ(saturate_u32(-1.0), 0u);
    EXPECT_EQ(saturate_u32(5e9), 0xFFFFFFFFu);
    EXPECT_EQ(saturate_u32(NAN), 0u);
    // In-range values truncate toward zero.
    EXPECT_EQ(saturate_u32(12.9), 12u);
    EXPECT_EQ(saturate_i32(-5e9), INT32_MIN);
    EXPECT_EQ(saturate_i32(5e9), INT32_MAX);
    EXPECT_EQ(saturate_i32(NAN), 0);
    EXPECT_EQ(saturate_u64(1e30), UINT64_MAX);
}

}  // namespace
}  // namespace ostrel::engine
