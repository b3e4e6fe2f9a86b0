/*
 * Checks that the AVX2-with-FMA voice kernels agree with the narrower and scalar paths on random
 * held voices. The first test ticks three copies of one voice: one on the 8-wide tick, and two
 * copied before the switch that keep the earlier tick function and the scalar tick. The 4-wide and
 * scalar outputs must be bit-equal, the 8-wide output must stay within a bound scaled by the pan
 * magnitude, and the state must match. The other two tests run the batched render functions as a
 * 37-tick store followed by a 20-tick add. They compare the result with per-tick calls, each
 * followed by advance_ramps.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ostrel/engine/cook_stacks.h"
#include "ostrel/engine/voice/algorithms.h"
#include "ostrel/engine/voice/kernel_set.h"
#include "ostrel/engine/voice/stack.h"
#include "ostrel/engine/voice/tests/wide_stack_fixture.h"

namespace ostrel::engine {
namespace {

using test::pan_magnitude;
using test::random_held_voice;
using test::random_ramps;

// The 8-wide kernels, the 4-wide ones and the scalar twin on odd lengths, for every algorithm,
// densities 5 and 8 and oversampling factors 1, 2 and 4: phases, operator outputs and history
// stay bit-identical; the stereo output differs only by the rounding of the pan sum.
TEST(StackWide, MatchesFourWideAndScalarTwin) {
    // Every test here skips on CPUs without AVX2 and FMA rather than calling kernels that need
    // those instructions.
    if (!cpu_runs_avx2_fma()) GTEST_SKIP() << "this CPU does not run AVX2 with FMA";
    std::mt19937 rng(11);
    // Reported at the end for information only; the per-tick assertion below is what fails the
    // test.
    float worst = 0.0f;  // largest |wide - scalar| relative to the pan magnitude
    for (int alg = 1; alg <= kAlgorithms; ++alg) {
        for (int density : {5, 8}) {
            for (int factor : {1, 2, 4}) {
                for (bool carriers_only : {false, true}) {
                    SCOPED_TRACE("algorithm " + std::to_string(alg) + " density " +
                                 std::to_string(density) + " factor " + std::to_string(factor) +
                                 (carriers_only ? " carriers" : ""));
                    auto a = random_held_voice(alg, density, carriers_only, rng);
                    // The rate is rescaled before the copies are made, so all three voices run at
                    // the same oversampled rate.
                    if (factor > 1) a->rescale_rate(1, factor);
                    // Both copies are taken before set_kernel_set, so they keep the kernel set the
                    // voice had, while only a moves to the AVX2 set.
                    auto four = std::make_unique<Stack>(*a);
                    auto scalar = std::make_unique<Stack>(*a);
                    a->set_kernel_set(KernelSet::Avx2Fma);
                    const StackTickFn wide_fn =
                        carriers_only ? a->carrier_pan_tick_fn() : a->tick_fn;
                    const StackTickFn four_fn =
                        carriers_only ? four->carrier_pan_tick_fn() : four->tick_fn;
                    // The function tables are indexed from zero while algorithms are numbered from
                    // 1, hence alg - 1.
                    ASSERT_EQ(wide_fn,
                              (carriers_only ? kStackTick8WideCarriers : kStackTick8Wide)[alg - 1]);
                    // State is not reset between the two lengths, so the 101-tick run continues
                    // from where the 37-tick run stopped; both lengths are odd, so they cannot
                    // fill whole 8-wide groups.
                    for (int n : {37, 101}) {
                        for (int t = 0; t < n; ++t) {
                            // The scale is read from the scalar voice before it ticks; the added 1
                            // keeps the bound nonzero when the pans are silent, giving 4e-7 for a
                            // magnitude of 0.
                            const float scale = 1.0f + pan_magnitude(*scalar);
                            const StereoSample x = wide_fn(*a);
                            const StereoSample y = four_fn(*four);
                            const StereoSample z = scalar->tick_stereo_scalar();
                            // The 4-wide path and the scalar twin must agree exactly; only the
                            // 8-wide output gets a tolerance.
                            ASSERT_EQ(y.left, z.left) << "tick " << t;
                            ASSERT_EQ(y.right, z.right) << "tick " << t;
                            const float err =
                                std::max(std::fabs(x.left - z.left), std::fabs(x.right - z.right));
                            worst = std::max(worst, err / scale);
                            // For example, a pan magnitude of 3 gives a scale of 4 and allows an
                            // error up to 1.6e-6.
                            ASSERT_LE(err, 4e-7f * scale) << "tick " << t;
                        }
                        // memcmp compares bits, so even a sign-of-zero difference in the history
                        // fails.
                        ASSERT_EQ(std::memcmp(a->history, scalar->history, sizeof a->history), 0);
                        ASSERT_EQ(std::memcmp(a->phase, scalar->phase, sizeof a->phase), 0);
                        ASSERT_EQ(std::memcmp(a->latch, scalar->latch, sizeof a->latch), 0);
                        ASSERT_EQ(std::memcmp(a->fb_blend, scalar->fb_blend, sizeof a->fb_blend),
                                  0);
                        ASSERT_EQ(a->fb_interp, scalar->fb_interp);
                        ASSERT_EQ(a->write_index, scalar->write_index);
                        ASSERT_EQ(a->sub_tick, scalar->sub_tick);
                    }
                }
            }
        }
    }
    std::printf("largest wide-scalar difference: %.3g of the pan magnitude\n", worst);
}

// The AVX2 set's render loop (n ticks with their ramp steps in one call) against the 8-wide
// tick followed by advance_ramps, as the engine ran it before: the same outputs, stored or
// added, and the same state, bit for bit, on odd lengths.
TEST(StackWide, RenderLoopEqualsTicksWithRampSteps) {
    if (!cpu_runs_avx2_fma()) GTEST_SKIP() << "this CPU does not run AVX2 with FMA";
    std::mt19937 rng(17);
    for (int alg = 1; alg <= kAlgorithms; ++alg) {
        for (unsigned kinds : {0u, 1u, 6u, 7u}) {  // bit 0 level, 1 pans, 2 phase offsets
            SCOPED_TRACE("algorithm " + std::to_string(alg) + " kinds " + std::to_string(kinds));
            // Carrier-only pan kernels are used only for even algorithms whose pans are not
            // ramped; algorithm 2 with kinds 1 takes them, algorithm 2 with kinds 6 does not.
            const bool carriers_only = alg % 2 == 0 && (kinds & 2u) == 0;
            auto a = random_held_voice(alg, 8, carriers_only, rng);
            a->rescale_rate(1, 4);
            a->set_kernel_set(KernelSet::Avx2Fma);
            // b is copied after the switch to the AVX2 set, so its tick function is the 8-wide
            // tick the render loop is compared with.
            auto b = std::make_unique<Stack>(*a);
            const auto r = random_ramps(kinds, kLanes, carriers_only, rng);
            const MemberRamps view = r->view();
            const StackRenderFn render =
                (carriers_only ? kStackRender8WideCarriers : kStackRender8Wide)[alg - 1];
            const StackTickFn tick = carriers_only ? b->carrier_pan_tick_fn() : b->tick_fn;
            // 57 = 37 + 20. The buffers start at 0.5 and -0.5, so the first call's stores and the
            // second call's adds onto those values both show up in the comparison.
            std::vector<float> al(57, 0.5f), ar(57, -0.5f), bl(57, 0.5f), br(57, -0.5f);
            render(*a, view, 37, al.data(), ar.data(), false);
            render(*a, view, 20, al.data() + 37, ar.data() + 37, true);
            for (std::size_t t = 0; t < 57; ++t) {
                const StereoSample o = tick(*b);
                // The ramp step follows each tick; the render loop must apply them in the same
                // order to match bit for bit.
                advance_ramps(*b, *r);
                // The loop mirrors the two render calls: the first 37 ticks are stored and the
                // last 20 are added to the preset values.
                bl[t] = t < 37 ? o.left : bl[t] + o.left;
                br[t] = t < 37 ? o.right : br[t] + o.right;
            }
            ASSERT_EQ(std::memcmp(al.data(), bl.data(), al.size() * sizeof(float)), 0);
            ASSERT_EQ(std::memcmp(ar.data(), br.data(), ar.size() * sizeof(float)), 0);
            ASSERT_EQ(std::memcmp(a->history, b->history, sizeof a->history), 0);
            ASSERT_EQ(std::memcmp(a->phase, b->phase, sizeof a->phase), 0);
            ASSERT_EQ(std::memcmp(a->level_ramp, b->level_ramp, sizeof a->level_ramp), 0);
            ASSERT_EQ(std::memcmp(a->pan_left, b->pan_left, sizeof a->pan_left), 0);
            ASSERT_EQ(std::memcmp(a->pan_right, b->pan_right, sizeof a->pan_right), 0);
            ASSERT_EQ(std::memcmp(a->phase_offset, b->phase_offset, sizeof a->phase_offset), 0);
        }
    }
}

// One lane group on the AVX2 set (operator pairs in 8-wide vectors, ramp steps inside) against
// the baseline's 4-lane kernel followed by advance_ramps: the same state bit for bit, the stereo
// sums within rounding, on odd lengths, with a silent lane inside the group (density 3) and
// oversampled feedback.
TEST(StackPairs, RenderMatchesTheFourLaneKernelWithRampSteps) {
    if (!cpu_runs_avx2_fma()) GTEST_SKIP() << "this CPU does not run AVX2 with FMA";
    std::mt19937 rng(23);
    for (int alg = 1; alg <= kAlgorithms; ++alg) {
        for (unsigned kinds : {0u, 7u}) {  // bit 0 level, 1 pans, 2 phase offsets
            for (int density : {3, 4}) {
                SCOPED_TRACE("algorithm " + std::to_string(alg) + " kinds " +
                             std::to_string(kinds) + " density " + std::to_string(density));
                const bool carriers_only = alg % 2 == 0 && (kinds & 2u) == 0;
                auto a = random_held_voice(alg, density, carriers_only, rng);
                a->rescale_rate(1, 4);
                // Density 3 or 4 on the baseline set fits in one lane group, which the next
                // assertion requires.
                a->set_kernel_set(KernelSet::Baseline);
                ASSERT_EQ(a->lane_groups, 1);
                auto b = std::make_unique<Stack>(*a);
                // The ramps are sized by density rather than kLanes, so they cover only the lanes
                // in use.
                const auto r = random_ramps(kinds, density, carriers_only, rng);
                const MemberRamps view = r->view();
                const StackRenderFn render =
                    (carriers_only ? kStackRender4PairsCarriers : kStackRender4Pairs)[alg - 1];
                const StackTickFn tick = carriers_only ? b->carrier_pan_tick_fn() : b->tick_fn;
                std::vector<float> al(57, 0.5f), ar(57, -0.5f), bl(57, 0.5f), br(57, -0.5f);
                render(*a, view, 37, al.data(), ar.data(), false);
                render(*a, view, 20, al.data() + 37, ar.data() + 37, true);
                // The scale is the largest pan magnitude seen before any tick, so the single bound
                // below covers the loudest tick.
                float worst = 0.0f, scale = 0.0f;
                for (std::size_t t = 0; t < 57; ++t) {
                    scale = std::max(scale, pan_magnitude(*b));
                    const StereoSample o = tick(*b);
                    advance_ramps(*b, *r);
                    bl[t] = t < 37 ? o.left : bl[t] + o.left;
                    br[t] = t < 37 ? o.right : br[t] + o.right;
                    // al and ar were filled by the render calls above, so each tick's difference
                    // can be taken as soon as its reference value exists.
                    worst = std::max({worst, std::fabs(al[t] - bl[t]), std::fabs(ar[t] - br[t])});
                }
                // EXPECT rather than ASSERT, so the bitwise state checks still run when the sums
                // drift; a scale below 1 is floored at 1.
                EXPECT_LE(worst, 4e-7f * std::max(scale, 1.0f));
                ASSERT_EQ(std::memcmp(a->history, b->history, sizeof a->history), 0);
                ASSERT_EQ(std::memcmp(a->phase, b->phase, sizeof a->phase), 0);
                ASSERT_EQ(std::memcmp(a->latch, b->latch, sizeof a->latch), 0);
                ASSERT_EQ(std::memcmp(a->level_ramp, b->level_ramp, sizeof a->level_ramp), 0);
                ASSERT_EQ(std::memcmp(a->pan_left, b->pan_left, sizeof a->pan_left), 0);
                ASSERT_EQ(std::memcmp(a->pan_right, b->pan_right, sizeof a->pan_right), 0);
                ASSERT_EQ(std::memcmp(a->phase_offset, b->phase_offset, sizeof a->phase_offset), 0);
                ASSERT_EQ(a->fb_interp, b->fb_interp);
            }
        }
    }
}

}  // namespace
}  // namespace ostrel::engine
