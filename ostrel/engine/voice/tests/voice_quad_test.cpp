/*
 * Tests VoiceQuad, which packs several held density-1 voices and renders them together, against
 * copies of the same voices ticked one at a time. The copies apply the same ramp step after every
 * tick. The call order the tests follow is can_join for each voice, then pack, set_ramps for each
 * member, refresh_pitch after a member's pitch changes, render in chunks, and finally unpack to
 * write the state back to the voices. Render output is interleaved by member at index capacity ×
 * tick + member. Further tests check that render_with on two packs equals two separate render
 * calls, and which voices can_join accepts.
 */
#include "ostrel/engine/voice/voice_quad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ostrel/engine/voice/algorithms.h"

namespace ostrel::engine {
namespace {

// A sounding density-1 voice with random lane-0 state and strong feedback (so the interpolated
// feedback engages when oversampling), advanced a few ticks so write indices differ.
std::unique_ptr<Stack> random_voice(int alg, int factor, std::mt19937& rng) {
    auto s = std::make_unique<Stack>();
    // Held state and density 1 make the voice sound and use only lane 0, which the quad needs
    // before it accepts a voice.
    s->state = kVoiceHeld;
    s->density = 1;
    s->set_algorithm(alg);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::uniform_int_distribution<std::uint32_t> ph;
    for (int i = 0; i < kOperators; ++i) {
        s->phase[i][0] = ph(rng);
        // Shifting by 3 keeps each phase increment below 2^29, an eighth of the 32-bit phase
        // range.
        s->inc[i][0] = ph(rng) >> 3;
        s->phase_offset[i][0] = ph(rng);
        s->eg_level[i][0] = 1.8f * u(rng);
        s->level_ramp[i][0] = 0.01f * u(rng);
        // About one operator in five gets a random gain below 1; the rest keep a gain of 1.
        s->nyquist_gain[i][0] = u(rng) < 0.2f ? u(rng) : 1.0f;
        s->pan_left[i][0] = u(rng);
        s->pan_right[i][0] = u(rng);
    }
    // Even algorithms: modulators silent in the mix, as cooking leaves them once pans settle (the
    // quad then leaves their pan products out).
    if (alg % 2 == 0)
        for (int i = 0; i < kOperators; ++i)
            if (((algorithm_record(alg).carrier_mask >> i) & 1u) == 0)
                s->pan_left[i][0] = s->pan_right[i][0] = 0.0f;
    s->set_feedback(7.0f);
    // fb_from is numbered from 1; the feedback source's level is raised to 1.7–1.8 so the feedback
    // set just above has a strong signal to act on.
    const int c = algorithm_record(alg).fb_from - 1;
    s->eg_level[c][0] = 1.7f + 0.1f * u(rng);
    if (factor > 1) s->rescale_rate(1, factor);
    // For example, factor 4 with rng() % 7 = 3 gives 12 ticks, ending on a host-sample boundary as
    // can_join requires.
    const int warm = static_cast<int>(rng() % 7) * factor;  // whole host samples
    for (int t = 0; t < warm; ++t) s->tick_stereo();
    return s;
}

// Holds per-operator, per-lane ramp steps with one on/off flag per kind; view hands these arrays
// to the quad, and step applies them to a lone voice.
struct Ramps {
    alignas(16) float level[kOperators][kLanes] = {};
    alignas(16) float pan_left[kOperators][kLanes] = {};
    alignas(16) float pan_right[kOperators][kLanes] = {};
    alignas(16) std::int32_t phase[kOperators][kLanes] = {};
    bool level_on = false, pan_on = false, phase_on = false;

    MemberRamps view() const {
        return {level, pan_left, pan_right, phase, level_on, pan_on, phase_on};
    }
    // The step a voice rendered on its own takes after each tick.
    void step(Stack& s) const {
        // Only lane 0 is stepped, matching the density-1 voices the quad takes.
        for (int i = 0; i < kOperators; ++i) {
            if (level_on) s.level_ramp[i][0] += level[i][0];
            if (pan_on) {
                s.pan_left[i][0] += pan_left[i][0];
                s.pan_right[i][0] += pan_right[i][0];
            }
            // The signed step is cast to unsigned, so negative steps wrap the phase offset modulo
            // 2^32.
            if (phase_on) s.phase_offset[i][0] += static_cast<std::uint32_t>(phase[i][0]);
        }
    }
};

Ramps random_ramps(int member, std::mt19937& rng) {
    std::uniform_real_distribution<float> u(-1e-4f, 1e-4f);
    Ramps r;
    // The member index picks the flags: 0 and 6 ramp level and pans, 1 ramps only phase, 2 and 4
    // only level, 3 only pans, and 5 and 7 nothing.
    r.level_on = member % 2 == 0;
    r.pan_on = member % 3 == 0;
    r.phase_on = member == 1;
    for (int i = 0; i < kOperators; ++i)
        for (int j = 0; j < kLanes; ++j) {
            // Arrays hold values even where the flag is off: those must not act.
            r.level[i][j] = u(rng);
            r.pan_left[i][j] = u(rng);
            r.pan_right[i][j] = u(rng);
            // Shifting by 12 makes every phase step non-negative and below 2^20.
            r.phase[i][j] = static_cast<std::int32_t>(rng() >> 12);
        }
    return r;
}

// Every member of a quad computes exactly what its own kernel computes: same operator outputs,
// phases and ramped values, and the state handed back lets the voice go on alone seamlessly. On
// the AVX2 set a pack holds eight members and runs the 8-wide kernel, on the AVX-512 set the
// operator-pair kernel.
TEST(VoiceQuad, MembersMatchTheirOwnKernels) {
    // The baseline set always runs; the wider sets are added only when the CPU can run them.
    std::vector<KernelSet> sets{KernelSet::Baseline};
    if (cpu_runs_avx2_fma()) sets.push_back(KernelSet::Avx2Fma);
    if (cpu_runs_avx512()) sets.push_back(KernelSet::Avx512);
    std::mt19937 rng(11);
    // One quad is reused across sets and algorithms, with set_kernel_set called before each
    // algorithm.
    auto quad = std::make_unique<VoiceQuad>();
    std::vector<float> out_l(VoiceQuad::kMaxMembers * VoiceQuad::kMaxTicks),
        out_r(VoiceQuad::kMaxMembers * VoiceQuad::kMaxTicks);
    for (KernelSet set : sets)
        for (int alg = 1; alg <= kAlgorithms; ++alg) {
            quad->set_kernel_set(set);
            const int cap = quad->capacity();
            ASSERT_EQ(cap, set == KernelSet::Baseline ? 4 : 8);
            for (int factor : {1, 2, 4}) {
                // This gives 2 to capacity members: capacity 4, algorithm 1, factor 2 gives 2 + 3
                // % 3 = 2; capacity 8, algorithm 5, factor 4 gives 2 + 9 % 7 = 4.
                const int count = 2 + (alg + factor) % (cap - 1);  // 2..capacity members
                SCOPED_TRACE(std::string(kernel_set_name(set)) + " algorithm " +
                             std::to_string(alg) + " factor " + std::to_string(factor) +
                             " members " + std::to_string(count));
                std::vector<std::unique_ptr<Stack>> voices, alone;
                std::vector<Ramps> ramps;
                std::vector<Stack*> members;
                for (int j = 0; j < count; ++j) {
                    voices.push_back(random_voice(alg, factor, rng));
                    // The lone copy is taken before packing, from the same warmed state.
                    alone.push_back(std::make_unique<Stack>(*voices.back()));
                    ramps.push_back(random_ramps(j, rng));
                    members.push_back(voices.back().get());
                    ASSERT_TRUE(VoiceQuad::can_join(*voices.back()));
                }
                quad->pack(members);
                // Views are taken only after the ramps vector stops growing, so a reallocation
                // cannot move the arrays they refer to.
                for (int j = 0; j < count; ++j)
                    quad->set_ramps(j, ramps[static_cast<std::size_t>(j)].view());

                // Chunk sizes vary so renders start in the middle of earlier state; factor 4 gives
                // 64, 20 and 64 ticks.
                for (int chunk : {16 * factor, 5 * factor, 64}) {
                    // A pitch change between chunks reaches the quad through refresh_pitch.
                    voices[0]->inc[2][0] += 12345u;
                    voices[0]->nyquist_gain[0][0] = 0.5f;
                    alone[0]->inc[2][0] += 12345u;
                    alone[0]->nyquist_gain[0][0] = 0.5f;
                    quad->refresh_pitch(0);
                    quad->render(static_cast<std::size_t>(chunk), out_l.data(), out_r.data());
                    for (int t = 0; t < chunk; ++t)
                        for (int j = 0; j < cap; ++j) {
                            const std::size_t at = static_cast<std::size_t>(cap * t + j);
                            // Slots past the member count must stay silent in both channels.
                            if (j >= count) {
                                ASSERT_EQ(out_l[at], 0.0f);
                                ASSERT_EQ(out_r[at], 0.0f);
                                continue;
                            }
                            Stack& a = *alone[static_cast<std::size_t>(j)];
                            // Each lone copy ticks and then steps its ramps, the order the quad's
                            // members must follow.
                            const StereoSample y = a.tick_stereo();
                            ramps[static_cast<std::size_t>(j)].step(a);
                            // Only the order of the stereo sum over operators differs.
                            ASSERT_NEAR(out_l[at], y.left, 1e-6f * (1.0f + std::fabs(y.left)))
                                << "tick " << t << " member " << j;
                            ASSERT_NEAR(out_r[at], y.right, 1e-6f * (1.0f + std::fabs(y.right)))
                                << "tick " << t << " member " << j;
                        }
                }
                // unpack writes the packed state back to the voices so they can be compared field
                // by field.
                quad->unpack();

                for (int j = 0; j < count; ++j) {
                    Stack& q = *voices[static_cast<std::size_t>(j)];
                    Stack& a = *alone[static_cast<std::size_t>(j)];
                    ASSERT_EQ(q.write_index, a.write_index);
                    ASSERT_EQ(q.sub_tick, a.sub_tick);
                    for (int i = 0; i < kOperators; ++i) {
                        ASSERT_EQ(q.phase[i][0], a.phase[i][0]);
                        ASSERT_EQ(q.phase_offset[i][0], a.phase_offset[i][0]);
                        ASSERT_EQ(q.level_ramp[i][0], a.level_ramp[i][0]);
                        ASSERT_EQ(q.pan_left[i][0], a.pan_left[i][0]);
                        ASSERT_EQ(q.latch[i][0], a.latch[i][0]);
                    }
                    // Going on alone: both copies now run the same kernel from the same state.
                    for (int t = 0; t < 8 * factor; ++t) {
                        const StereoSample x = q.tick_stereo();
                        const StereoSample y = a.tick_stereo();
                        ASSERT_EQ(x.left, y.left)
                            << "tick " << t << " after the quad, member " << j;
                        ASSERT_EQ(x.right, y.right);
                    }
                }
            }
        }
}

// Two packs rendered in one loop (render_with) give exactly what two render calls give: the
// same outputs and the same state handed back, with a full and a partial pack, ramps on some
// members, and pitch refreshes between calls.
TEST(VoiceQuad, PairedPacksMatchTwoRenders) {
    std::vector<KernelSet> sets;
    if (cpu_runs_avx2_fma()) sets.push_back(KernelSet::Avx2Fma);
    if (cpu_runs_avx512()) sets.push_back(KernelSet::Avx512);
    // The baseline set alone cannot pair packs, so the test is skipped on such CPUs.
    if (sets.empty()) GTEST_SKIP() << "this CPU runs only the baseline set";
    std::mt19937 rng(29);
    constexpr std::size_t kOut = VoiceQuad::kMaxMembers * VoiceQuad::kMaxTicks;
    std::vector<float> pl[2], pr[2], sl[2], sr[2];
    for (int k = 0; k < 2; ++k)
        for (auto* v : {&pl[k], &pr[k], &sl[k], &sr[k]}) v->assign(kOut, 0.0f);
    for (KernelSet set : sets)
        for (int alg = 1; alg <= kAlgorithms; alg += 3)
            for (int factor : {1, 2}) {
                // The first pack is always full; the second gets 1 to kMaxMembers members, for
                // example 1 + 2 % 8 = 3 for algorithm 1 at factor 1.
                const int second = 1 + (alg + factor) % VoiceQuad::kMaxMembers;  // 1..8 members
                SCOPED_TRACE(std::string(kernel_set_name(set)) + " algorithm " +
                             std::to_string(alg) + " factor " + std::to_string(factor) +
                             " second pack " + std::to_string(second));
                std::vector<std::unique_ptr<Stack>> paired, separate;
                std::vector<Ramps> ramps;
                std::vector<Stack*> members[2], copies[2];
                for (int j = 0; j < VoiceQuad::kMaxMembers + second; ++j) {
                    paired.push_back(random_voice(alg, factor, rng));
                    separate.push_back(std::make_unique<Stack>(*paired.back()));
                    // Flags repeat by position, so member j of the second pack ramps like member j
                    // of the first.
                    ramps.push_back(random_ramps(j % VoiceQuad::kMaxMembers, rng));
                    const int p = j < VoiceQuad::kMaxMembers ? 0 : 1;
                    members[p].push_back(paired.back().get());
                    copies[p].push_back(separate.back().get());
                }
                // a and b render together through render_with; a1 and b1 hold the copies and
                // render one after the other.
                VoiceQuad a, b, a1, b1;
                for (VoiceQuad* q : {&a, &b, &a1, &b1}) q->set_kernel_set(set);
                a.pack(members[0]);
                b.pack(members[1]);
                a1.pack(copies[0]);
                b1.pack(copies[1]);
                for (int j = 0; j < VoiceQuad::kMaxMembers + second; ++j) {
                    const MemberRamps view = ramps[static_cast<std::size_t>(j)].view();
                    const int m = j % VoiceQuad::kMaxMembers;
                    (j < VoiceQuad::kMaxMembers ? a : b).set_ramps(m, view);
                    (j < VoiceQuad::kMaxMembers ? a1 : b1).set_ramps(m, view);
                }
                // The pair must be accepted for render_with before it is used.
                ASSERT_TRUE(a.can_render_with(b));
                for (int chunk : {16 * factor, 7, 32}) {
                    paired[3]->inc[1][0] += 999u;
                    separate[3]->inc[1][0] += 999u;
                    a.refresh_pitch(3);
                    a1.refresh_pitch(3);
                    // a's output goes to the first buffer pair and b's to the second, matching a1
                    // and b1 below.
                    a.render_with(b, static_cast<std::size_t>(chunk), pl[0].data(), pr[0].data(),
                                  pl[1].data(), pr[1].data());
                    a1.render(static_cast<std::size_t>(chunk), sl[0].data(), sr[0].data());
                    b1.render(static_cast<std::size_t>(chunk), sl[1].data(), sr[1].data());
                    for (int k = 0; k < 2; ++k) {
                        // Whole vectors are compared, so any write past the chunk would differ as
                        // well.
                        ASSERT_EQ(pl[k], sl[k]) << "pack " << k;
                        ASSERT_EQ(pr[k], sr[k]) << "pack " << k;
                    }
                }
                a.unpack();
                b.unpack();
                a1.unpack();
                b1.unpack();
                for (std::size_t j = 0; j < paired.size(); ++j) {
                    const Stack& x = *paired[j];
                    const Stack& y = *separate[j];
                    ASSERT_EQ(x.write_index, y.write_index) << j;
                    ASSERT_EQ(std::memcmp(x.phase, y.phase, sizeof x.phase), 0) << j;
                    ASSERT_EQ(std::memcmp(x.latch, y.latch, sizeof x.latch), 0) << j;
                    ASSERT_EQ(std::memcmp(x.level_ramp, y.level_ramp, sizeof x.level_ramp), 0) << j;
                    ASSERT_EQ(std::memcmp(x.pan_left, y.pan_left, sizeof x.pan_left), 0) << j;
                    ASSERT_EQ(std::memcmp(x.phase_offset, y.phase_offset, sizeof x.phase_offset), 0)
                        << j;
                    ASSERT_EQ(std::memcmp(x.history, y.history, sizeof x.history), 0) << j;
                }
            }
}

TEST(VoiceQuad, OnlyOneLaneVoicesBetweenHostSamplesJoin) {
    auto s = std::make_unique<Stack>();
    // A default-constructed voice is idle and is rejected.
    EXPECT_FALSE(VoiceQuad::can_join(*s)) << "idle";
    s->state = kVoiceHeld;
    EXPECT_TRUE(VoiceQuad::can_join(*s));
    s->density = 2;
    EXPECT_FALSE(VoiceQuad::can_join(*s));
    s->density = 1;
    // At factor 2, one tick leaves the voice midway through a host sample, which can_join rejects.
    s->rescale_rate(1, 2);
    s->tick_stereo();
    EXPECT_FALSE(VoiceQuad::can_join(*s)) << "between the ticks of one host sample";
}

}  // namespace
}  // namespace ostrel::engine
