#include "quillet-model/rng.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace quillet {
namespace {

TEST(Seed, TextIsFiveCharactersMostSignificantFirst) {
    const std::pair<uint32_t, const char*> cases[] = {{0, "00000"},
                                                      {Seed::kMask, "ZZZZZ"},
                                                      {0xCC9FD, "0SJFX"},
                                                      {1, "00001"},
                                                      {31u << 20, "Z0000"}};
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(Seed{value}.text(), text) << value;
        ASSERT_TRUE(Seed::from_text(text).has_value());
        EXPECT_EQ(Seed::from_text(text)->value, value);
    }
    // The alphabet leaves out I, L, O and U.
    for (const char* bad : {"0000I", "0000L", "0000O", "0000U", "0000", "000000", "", "00-00"})
        EXPECT_FALSE(Seed::from_text(bad).has_value()) << bad;
    EXPECT_EQ(Seed::from_text("0sjfx")->value, 0xCC9FDu);
}

TEST(Rng, StepIsXorshiftWithMultipliedOutput) {
    Rng rng(1);
    uint64_t s = 1;
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    EXPECT_EQ(rng.step(), s * 0x2545F4914F6CDD1Dull);
    EXPECT_EQ(rng.state(), s);
    // A zero state is never kept.
    EXPECT_EQ(Rng(0).state(), 1u);
}

TEST(Rng, UnitTakesTheTopTwentyFourBits) {
    Rng a(12345), b(12345);
    for (int i = 0; i < 1000; ++i) {
        const uint64_t out = a.step();
        const float u = b.unit();
        EXPECT_EQ(u, static_cast<float>(out >> 40) / 16777216.0f);
        EXPECT_GE(u, 0.0f);
        EXPECT_LT(u, 1.0f);
    }
}

TEST(Seed, SplitmixSeedsNeverGiveAZeroState) {
    EXPECT_EQ(splitmix64_nonzero(0), 0xE220A8397B1DCDAFull);
    for (uint32_t v : {0u, 1u, 0xCC9FDu, Seed::kMask}) EXPECT_NE(Seed{v}.rng().state(), 0u);
    // The one input whose splitmix64 is 0 (the inverse of the mixing steps applied to 0, less
    // the increment) gives state 1.
    uint64_t z = 0;
    auto unxorshift = [](uint64_t y, int k) {
        uint64_t x = y;
        for (int i = 0; i < 64 / k + 1; ++i) x = y ^ (x >> k);
        return x;
    };
    auto inverse = [](uint64_t a) {  // multiplicative inverse mod 2^64 (a odd)
        uint64_t x = a;
        for (int i = 0; i < 6; ++i) x *= 2 - a * x;
        return x;
    };
    z = unxorshift(z, 31);
    z *= inverse(0x94D049BB133111EBull);
    z = unxorshift(z, 27);
    z *= inverse(0xBF58476D1CE4E5B9ull);
    z = unxorshift(z, 30);
    z -= 0x9E3779B97F4A7C15ull;
    EXPECT_EQ(splitmix64_nonzero(z), 1u);
    EXPECT_EQ(Rng(splitmix64_nonzero(z)).state(), 1u);
}

TEST(Rng, PickFollowsTheWeightsAndNeverAZeroWeight) {
    // Weights {2, 0, 1}: r = unit × 3; r < 2 gives the first item, otherwise the third.
    const Weighted<char> items[] = {{'a', 2}, {'b', 0}, {'c', 1}};
    Rng rng(99), shadow(99);
    int counts[3] = {};
    for (int i = 0; i < 30000; ++i) {
        const char got = rng.pick(items);
        const float r = shadow.unit() * 3.0f;
        EXPECT_EQ(got, r < 2.0f ? 'a' : 'c');
        ++counts[got - 'a'];
    }
    EXPECT_EQ(counts[1], 0);
    EXPECT_NEAR(counts[0] / 30000.0, 2.0 / 3.0, 0.02);
    // A single positive weight after zeros is always taken.
    const Weighted<int> one[] = {{1, 0}, {2, 0.5f}, {3, 0}};
    for (int i = 0; i < 100; ++i) EXPECT_EQ(rng.pick(one), 2);
}

}  // namespace
}  // namespace quillet
