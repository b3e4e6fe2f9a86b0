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
#include "ostrel/engine/voice/voice_quad.h"

namespace ostrel::engine {
namespace {

using test::pan_magnitude;
using test::random_held_voice;
using test::random_ramps;

// Every per-tick state a kernel leaves behind, compared bit for bit.
void expect_same_state(const Stack& a, const Stack& b, const char* what) {
    ASSERT_EQ(std::memcmp(a.history, b.history, sizeof a.history), 0) << what;
    ASSERT_EQ(std::memcmp(a.phase, b.phase, sizeof a.phase), 0) << what;
    ASSERT_EQ(std::memcmp(a.latch, b.latch, sizeof a.latch), 0) << what;
    ASSERT_EQ(std::memcmp(a.fb_blend, b.fb_blend, sizeof a.fb_blend), 0) << what;
    ASSERT_EQ(std::memcmp(a.level_ramp, b.level_ramp, sizeof a.level_ramp), 0) << what;
    ASSERT_EQ(std::memcmp(a.pan_left, b.pan_left, sizeof a.pan_left), 0) << what;
    ASSERT_EQ(std::memcmp(a.pan_right, b.pan_right, sizeof a.pan_right), 0) << what;
    ASSERT_EQ(std::memcmp(a.phase_offset, b.phase_offset, sizeof a.phase_offset), 0) << what;
    ASSERT_EQ(a.fb_interp, b.fb_interp) << what;
    ASSERT_EQ(a.write_index, b.write_index) << what;
    ASSERT_EQ(a.sub_tick, b.sub_tick) << what;
}

// The operator-pair kernels against the 8-wide ones, the 4-wide ones and the scalar twin in
// lockstep on odd lengths, for every algorithm, densities 5 and 8, oversampling factors 1, 2
// and 4, with and without the modulators' pan products: phases, operator outputs and history
// stay bit-identical; the stereo output differs only by the rounding of the pan sum.
TEST(StackAvx512, MatchesEightWideFourWideAndScalarTwin) {
    if (!cpu_runs_avx512()) GTEST_SKIP() << "this CPU does not run the AVX-512 set";
    std::mt19937 rng(23);
    float worst = 0.0f;  // largest |pairs - scalar| relative to the pan magnitude
    for (int alg = 1; alg <= kAlgorithms; ++alg)
        for (int density : {5, 8})
            for (int factor : {1, 2, 4})
                for (bool carriers_only : {false, true}) {
                    SCOPED_TRACE("algorithm " + std::to_string(alg) + " density " +
                                 std::to_string(density) + " factor " + std::to_string(factor) +
                                 (carriers_only ? " carriers" : ""));
                    auto pairs = random_held_voice(alg, density, carriers_only, rng);
                    if (factor > 1) pairs->rescale_rate(1, factor);
                    auto eight = std::make_unique<Stack>(*pairs);
                    auto four = std::make_unique<Stack>(*pairs);
                    auto scalar = std::make_unique<Stack>(*pairs);
                    pairs->set_kernel_set(KernelSet::Avx512);
                    eight->set_kernel_set(KernelSet::Avx2Fma);
                    auto fn = [&](const Stack& s) {
                        return carriers_only ? s.carrier_pan_tick_fn() : s.tick_fn;
                    };
                    const StackTickFn pairs_fn = fn(*pairs), eight_fn = fn(*eight),
                                      four_fn = fn(*four);
                    ASSERT_EQ(pairs_fn, (carriers_only ? kStackTick8Avx512Carriers
                                                       : kStackTick8Avx512)[alg - 1]);
                    for (int n : {37, 101}) {
                        for (int t = 0; t < n; ++t) {
                            const float scale = 1.0f + pan_magnitude(*scalar);
                            const StereoSample p = pairs_fn(*pairs);
                            const StereoSample e = eight_fn(*eight);
                            const StereoSample f = four_fn(*four);
                            const StereoSample z = scalar->tick_stereo_scalar();
                            ASSERT_EQ(f.left, z.left) << "tick " << t;
                            for (const StereoSample& x : {p, e}) {
                                const float err = std::max(std::fabs(x.left - z.left),
                                                           std::fabs(x.right - z.right));
                                worst = std::max(worst, err / scale);
                                ASSERT_LE(err, 4e-7f * scale) << "tick " << t;
                            }
                        }
                        expect_same_state(*pairs, *scalar, "pairs against the scalar twin");
                        expect_same_state(*pairs, *eight, "pairs against the 8-wide kernel");
                        expect_same_state(*pairs, *four, "pairs against the 4-wide kernel");
                    }
                }
    std::printf("largest wide-scalar difference: %.3g of the pan magnitude\n", worst);
}

// The AVX-512 render loop (n ticks with their 16-wide ramp steps in one call, state in
// registers) against the pair kernel's tick followed by advance_ramps: the same outputs, stored or
// added, and the same state bit for bit; and against the AVX2 render loop: the same state, the
// outputs within the pan sum's rounding.
TEST(StackAvx512, RenderLoopEqualsTicksWithRampSteps) {
    if (!cpu_runs_avx512()) GTEST_SKIP() << "this CPU does not run the AVX-512 set";
    std::mt19937 rng(29);
    for (int alg = 1; alg <= kAlgorithms; ++alg) {
        for (unsigned kinds : {0u, 1u, 6u, 7u}) {  // bit 0 level, 1 pans, 2 phase offsets
            SCOPED_TRACE("algorithm " + std::to_string(alg) + " kinds " + std::to_string(kinds));
            const bool carriers_only = alg % 2 == 0 && (kinds & 2u) == 0;
            auto a = random_held_voice(alg, 8, carriers_only, rng);
            // Four ticks per host sample, or one (with the history as a rate change re-times
            // it, so the newest frame is not the latch, or as it is).
            if (alg % 3 == 0) a->rescale_rate(1, 4);
            if (alg % 3 == 1) a->rescale_rate(4, 1);
            auto w = std::make_unique<Stack>(*a);
            a->set_kernel_set(KernelSet::Avx512);
            w->set_kernel_set(KernelSet::Avx2Fma);
            auto b = std::make_unique<Stack>(*a);
            const auto r = random_ramps(kinds, kLanes, carriers_only, rng);
            const MemberRamps view = r->view();
            const StackRenderFn render = a->wide_render_fn(carriers_only);
            const StackRenderFn render8 = w->wide_render_fn(carriers_only);
            ASSERT_EQ(render,
                      (carriers_only ? kStackRender8Avx512Carriers : kStackRender8Avx512)[alg - 1]);
            const StackTickFn tick = carriers_only ? b->carrier_pan_tick_fn() : b->tick_fn;
            std::vector<float> al(57, 0.5f), ar(57, -0.5f), bl(57, 0.5f), br(57, -0.5f);
            std::vector<float> wl(57, 0.5f), wr(57, -0.5f);
            render(*a, view, 37, al.data(), ar.data(), false);
            render(*a, view, 20, al.data() + 37, ar.data() + 37, true);
            render8(*w, view, 37, wl.data(), wr.data(), false);
            render8(*w, view, 20, wl.data() + 37, wr.data() + 37, true);
            for (std::size_t t = 0; t < 57; ++t) {
                const StereoSample o = tick(*b);
                advance_ramps(*b, *r);
                bl[t] = t < 37 ? o.left : bl[t] + o.left;
                br[t] = t < 37 ? o.right : br[t] + o.right;
                ASSERT_NEAR(al[t], wl[t], 2e-6f) << "tick " << t;
                ASSERT_NEAR(ar[t], wr[t], 2e-6f) << "tick " << t;
            }
            ASSERT_EQ(std::memcmp(al.data(), bl.data(), al.size() * sizeof(float)), 0);
            ASSERT_EQ(std::memcmp(ar.data(), br.data(), ar.size() * sizeof(float)), 0);
            expect_same_state(*a, *b, "render loop against ticks");
            expect_same_state(*a, *w, "render loop against the AVX2 render loop");
        }
    }
}

// Eight packed one-lane voices on the AVX-512 set against the same pack on the AVX2 set, with
// every member's ramps armed differently, for every algorithm (even ones with the modulators'
// pans silent, so the carriers-only render runs): each member's outputs within the pan sum's
// rounding, and the state handed back bit-identical.
TEST(StackAvx512, OctetMatchesTheEightWideOctet) {
    if (!cpu_runs_avx512()) GTEST_SKIP() << "this CPU does not run the AVX-512 set";
    std::mt19937 rng(31);
    std::uniform_real_distribution<float> u(0.0f, 1.0f), step(-1e-4f, 1e-4f);
    auto q16 = std::make_unique<VoiceQuad>();
    auto q8 = std::make_unique<VoiceQuad>();
    q16->set_kernel_set(KernelSet::Avx512);
    q8->set_kernel_set(KernelSet::Avx2Fma);
    ASSERT_EQ(q16->capacity(), 8);
    std::vector<float> l16(8 * 101), r16(8 * 101), l8(8 * 101), r8(8 * 101);
    auto ramps = std::make_unique<RampRecord>();
    for (int alg = 1; alg <= kAlgorithms; ++alg) {
        const int factor = 1 << (alg % 3);
        SCOPED_TRACE("algorithm " + std::to_string(alg) + " factor " + std::to_string(factor));
        std::vector<std::unique_ptr<Stack>> a, b;
        std::vector<Stack*> pa, pb;
        for (int j = 0; j < 8; ++j) {
            auto s = random_held_voice(alg, 1, alg % 2 == 0, rng);
            if (factor > 1) s->rescale_rate(1, factor);
            for (int t = 0; t < j * factor; ++t) s->tick_stereo();  // write indices differ
            b.push_back(std::make_unique<Stack>(*s));
            pa.push_back(s.get());
            pb.push_back(b.back().get());
            a.push_back(std::move(s));
        }
        q16->pack(pa);
        q8->pack(pb);
        for (int j = 0; j < 8; ++j) {
            for (int i = 0; i < kOperators; ++i)
                for (int k = 0; k < kLanes; ++k) {
                    ramps->level[i][k] = step(rng);
                    ramps->pan_left[i][k] = step(rng);
                    ramps->pan_right[i][k] = step(rng);
                    ramps->phase[i][k] = static_cast<std::int32_t>(rng() >> 12);
                }
            const MemberRamps view{ramps->level, ramps->pan_left, ramps->pan_right,
                                   ramps->phase, j % 2 == 0,      alg % 2 != 0 && j % 3 == 0,
                                   j == 1};
            q16->set_ramps(j, view);
            q8->set_ramps(j, view);
        }
        for (int n : {37, 101}) {
            q16->render(static_cast<std::size_t>(n), l16.data(), r16.data());
            q8->render(static_cast<std::size_t>(n), l8.data(), r8.data());
            for (std::size_t i = 0; i < static_cast<std::size_t>(8 * n); ++i) {
                ASSERT_NEAR(l16[i], l8[i], 1e-6f * (1.0f + std::fabs(l8[i]))) << i;
                ASSERT_NEAR(r16[i], r8[i], 1e-6f * (1.0f + std::fabs(r8[i]))) << i;
            }
        }
        q16->unpack();
        q8->unpack();
        for (int j = 0; j < 8; ++j)
            expect_same_state(*a[static_cast<std::size_t>(j)], *b[static_cast<std::size_t>(j)],
                              "member after unpack");
    }
}

}  // namespace
}  // namespace ostrel::engine
