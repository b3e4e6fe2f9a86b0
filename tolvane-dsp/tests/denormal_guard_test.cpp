#include "tolvane-dsp/denormal_guard.h"

#include <gtest/gtest.h>

#include <limits>

namespace tolvane::dsp {
namespace {

// Keeps the compiler from folding the arithmetic at build time.
float opaque(float x) {
    volatile float v = x;
    return v;
}

TEST(DenormalGuard, FlushesWhileAliveAndRestoresTheCallersBits) {
    const unsigned original = _mm_getcsr();
    // Round toward zero as well, to see that the guard keeps the other bits it found.
    const unsigned plain = (original & ~DenormalGuard::kBoth) | _MM_ROUND_TOWARD_ZERO;
    _mm_setcsr(plain);
    const float tiny = opaque(std::numeric_limits<float>::min());
    ASSERT_NE(tiny * opaque(0.5f), 0.0f);  // a denormal result without the guard
    {
        DenormalGuard outer;
        EXPECT_TRUE(DenormalGuard::active());
        EXPECT_EQ(tiny * opaque(0.5f), 0.0f);
        const float denormal = std::numeric_limits<float>::denorm_min();
        EXPECT_EQ(opaque(denormal) * opaque(1.0f), 0.0f);  // denormal input read as zero
        {
            DenormalGuard inner;
            EXPECT_TRUE(DenormalGuard::active());
        }
        EXPECT_TRUE(DenormalGuard::active());  // the inner guard gives back the outer's setting
    }
    constexpr unsigned kStatusFlags = 0x3Fu;  // sticky exception flags, set by the arithmetic
    EXPECT_EQ(_mm_getcsr() & ~kStatusFlags, plain & ~kStatusFlags);
    EXPECT_FALSE(DenormalGuard::active());
    _mm_setcsr(original);
}

}  // namespace
}  // namespace tolvane::dsp
