// The chain under hostile use: random and non-finite parameters every block, loud and
// non-finite input, and no heap allocation on the audio path.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <random>
#include <vector>

#include "tolvane-dsp/denormal_guard.h"
#include "tolvane-fx/tail_fx.h"
#include "tolvane-fx/tests/fx_test_util.h"

// The replacement operator new below allocates with malloc, so freeing with free is matched;
// GCC cannot see that once it inlines the pair.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
// Counts operator new calls made while armed (this test binary only).
thread_local bool g_armed = false;
// Read after the block loop; being thread_local, only this thread's allocations are counted, and
// only while g_armed is set.
thread_local long g_allocations = 0;
}  // namespace

// Every plain new in the binary lands here. A zero-byte request asks malloc for one byte so each
// call still gets its own non-null pointer, and a failed malloc throws bad_alloc as the standard
// operator does.
void* operator new(std::size_t size) {
    if (g_armed) ++g_allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// Forwarding to the single-object form means array allocations are counted too.
void* operator new[](std::size_t size) {
    return operator new(size);
}
// Each delete form frees with free to pair with the malloc above; the sized forms ignore the size.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace tolvane::fx {
namespace {

FxParams random_params(std::mt19937& rng) {
    std::uniform_real_distribution<float> u(-2.0f, 2.0f);
    std::uniform_int_distribution<int> coin(0, 1);
    std::uniform_int_distribution<int> pick(0, 9);
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              1e30f,
                              -1e30f,
                              0.0f};
    // Mostly plausible values scaled to each range, sometimes garbage.
    auto v = [&](float lo, float hi) {
        // One draw in ten takes a special value; since pick runs 0..9, the modulo 6 picks the
        // first four specials twice as often as the last two.
        if (pick(rng) == 0) return specials[pick(rng) % 6];
        // u/2 lies in [-1, 1], so the factor spans [0, 1]: u = -2 gives lo, u = 0 the midpoint, u
        // = 2 gives hi.
        return lo + (hi - lo) * (0.5f + 0.5f * u(rng) / 2.0f);
    };
    FxParams p;
    // The first delay field gets a multiple of 5 from 0 to 45.
    p.delay = {static_cast<std::uint64_t>(pick(rng) * 5),
               v(1, 4000),
               v(0, 0.95f),
               v(0, 1),
               v(-1, 1),
               coin(rng) == 1,
               coin(rng) == 1,
               coin(rng) == 1};
    p.hp_cutoff_hz = v(20, 18000);
    p.dynamics = {v(-60, 0), v(1, 20), v(0.1f, 200), v(5, 1000),
                  v(0, 24),  v(0, 36), v(0, 1),      coin(rng) == 1};
    p.phaser = {v(0.05f, 8), v(0, 1), v(-0.9f, 0.9f), v(0, 1), v(0, 1), coin(rng) == 1};
    p.reverb = {v(0, 1), v(0.1f, 20), v(0, 1), v(0, 1), coin(rng) == 1};
    p.master_volume_db = v(-60, 6);
    p.limiter_on = coin(rng) == 1;
    p.quality_high = coin(rng) == 1;
    p.tempo_bpm = v(20, 300);
    return p;
}

class TailFxRobustness : public ::testing::TestWithParam<double> {};

TEST_P(TailFxRobustness, RandomParametersAndWildInputStayFiniteWithoutAllocating) {
    dsp::DenormalGuard denormals;
    std::mt19937 rng(2024);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    TailFx fx(GetParam());
    fx.reset();
    std::vector<float> in_l(32), in_r(32), out_l(32), out_r(32);
    long bad = 0;
    FxParams p = random_params(rng);
    // Armed only after the chain, its reset and the buffers exist, so the count covers just the
    // block loop.
    g_armed = true;
    for (int block = 0; block < 15000; ++block) {  // 10 s at 48 kHz
        // A fresh draw every 200 blocks, but set_params runs every block, so unchanged values are
        // applied again each time.
        if (block % 200 == 0) p = random_params(rng);
        // The level alternates between 1500 quiet blocks and 1500 blocks a hundred times louder.
        const float level = block % 3000 < 1500 ? 0.3f : 30.0f;
        for (std::size_t i = 0; i < 32; ++i) {
            in_l[i] = level * noise(rng);
            in_r[i] = level * noise(rng);
        }
        if (block % 1000 == 0) in_r[5] = std::numeric_limits<float>::quiet_NaN();
        if (block % 1000 == 500) in_l[7] = std::numeric_limits<float>::infinity();
        fx.set_params(p);
        fx.process(in_l, in_r, out_l, out_r);
        fx.limit(p.limiter_on, out_l, out_r);
        fx.take_gain_reduction_db();
        for (std::size_t i = 0; i < 32; ++i) {
            if (!std::isfinite(out_l[i]) || !std::isfinite(out_r[i])) ++bad;
            // As in the limiter tests, the full-scale bound is checked only once the limiter
            // crossfade has reached 1.
            if (p.limiter_on && fx.limiter_mix() == 1.0f &&
                (std::fabs(out_l[i]) > 1.0f || std::fabs(out_r[i]) > 1.0f))
                ++bad;
        }
        // Resetting mid-run, while armed, also shows that reset allocates nothing.
        if (block % 5000 == 4999) fx.reset();
    }
    g_armed = false;
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(g_allocations, 0);
}

INSTANTIATE_TEST_SUITE_P(SampleRates, TailFxRobustness,
                         ::testing::Values(44100.0, 48000.0, 96000.0, 192000.0));

}  // namespace
}  // namespace tolvane::fx
