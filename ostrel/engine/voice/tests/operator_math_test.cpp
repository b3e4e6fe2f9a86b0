#include "ostrel/engine/voice/operator_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>

namespace ostrel::engine {
namespace {

// Largest deviation of the polynomial sine from sin over the whole circle (every 2^8th phase,
// plus the quarter points). The 11th-order odd polynomial is good to about 3e-7; the float
// phase conversion adds up to one float rounding of |x|.
TEST(OperatorMath, PolySineErrorOverTheCircle) {
    double max_err = 0.0;
    for (std::uint64_t p = 0; p < (1ull << 32); p += 256) {
        const std::uint32_t phase = static_cast<std::uint32_t>(p);
        const double want =
            std::sin(2.0 * std::numbers::pi * static_cast<double>(phase) / 4294967296.0);
        max_err = std::max(max_err, std::fabs(poly_sine(phase) - want));
    }
    RecordProperty("max_error", std::to_string(max_err));
    std::printf("poly sine max error over the circle: %.3g\n", max_err);
    EXPECT_LT(max_err, 4e-7);

    EXPECT_EQ(poly_sine(0u), 0.0f);
    EXPECT_GT(poly_sine(1u << 20), 0.0f) << "rising from phase 0";
    EXPECT_NEAR(poly_sine(0x40000000u), 1.0f, 1e-6f);
    EXPECT_NEAR(poly_sine(0x80000000u), 0.0f, 1e-6f);
    EXPECT_NEAR(poly_sine(0xC0000000u), -1.0f, 1e-6f);
    EXPECT_LE(std::fabs(poly_sine(0x40000000u)), 1.0f + 1e-6f);
}

// The modulation input is in cycles; only its fraction acts, with a resolution of 2^-24 cycle.
TEST(OperatorMath, PhaseModulationUsesOnlyTheFraction) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float m;
        std::int64_t pm;
    };
    const Case cases[] = {
        {0.0f, 0},
        {1.0f, 0},  // one full cycle acts as none
        {-3.0f, 0},
        {0.25f, 1 << 30},  // quarter cycle
        {-0.25f, -(1 << 30)},
        {1.25f, 1 << 30},
        {0.75f, -(1 << 30)},  // nearest integer is 1: -0.25 cycles
        {0.5f, INT32_MIN},    // half a cycle: +2^31 wraps to -2^31 (same phase)
        {-0.5f, INT32_MIN},
        {nan, 0},
        {inf, 0},
        {-inf, 0},
        {1e30f, 0},
        {200.25f, 0},  // 128 cycles or more: no modulation
        {127.25f, 1 << 30},
        {-127.75f, 1 << 30},
        {0x1p-30f, 0},  // below the 2^-24 cycle resolution
    };
    for (const Case& c : cases) {
        EXPECT_EQ(phase_mod(c.m), c.pm) << "m = " << c.m;
        const I4 v = phase_mod(F4{c.m, c.m, c.m, c.m});
        EXPECT_EQ(v[0], c.pm) << "vector, m = " << c.m;
    }
    // A modulation input of 1.0 gives the same sine as 0, 0.25 shifts by a quarter cycle.
    EXPECT_EQ(poly_sine(0x12345678u + static_cast<std::uint32_t>(phase_mod(1.0f))),
              poly_sine(0x12345678u));
    EXPECT_NEAR(poly_sine(static_cast<std::uint32_t>(phase_mod(0.25f))), 1.0f, 1e-6f);
}

TEST(OperatorMath, VectorFormsMatchScalarForms) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> mod(-40.0f, 40.0f);
    std::uniform_int_distribution<std::uint32_t> ph;
    for (int n = 0; n < 20000; ++n) {
        const F4 m{mod(rng), mod(rng), mod(rng) * 1e-3f, mod(rng) * 1e4f};
        const U4 p{ph(rng), ph(rng), ph(rng), ph(rng)};
        const I4 vm = phase_mod(m);
        const F4 vs = poly_sine(p);
        for (int l = 0; l < 4; ++l) {
            ASSERT_EQ(vm[l], phase_mod(m[l]));
            ASSERT_EQ(vs[l], poly_sine(p[l]));
        }
    }
}

}  // namespace
}  // namespace ostrel::engine
