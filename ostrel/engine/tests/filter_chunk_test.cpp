// filter_chunk: vector kernel against its scalar twin, lane mapping, block splitting and
// finiteness under random coefficients.

#include "ostrel/engine/filter_chunk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ostrel/engine/filter_coeffs.h"
#include "ostrel/engine/tests/filter_test_support.h"

namespace ostrel::engine {
namespace {

// Sample rate handed to set_stack_filter_coeffs and used to synthesise test tones.
constexpr float kRate = 96000.0f;

// Per-voice filters plus one left and one right input buffer each, indexed in parallel.
struct Voices {
    std::vector<VoiceFilter> filters;
    std::vector<std::vector<float>> left, right;
};

// Random coefficients, ladder states and inputs. With `gains` the voice also gets a gain and a
// gain target, so the kernels' gain ramp is exercised.
Voices random_voices(std::mt19937& rng, std::size_t count, std::size_t n, bool gains) {
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    Voices v;
    v.filters.resize(count);
    for (VoiceFilter& f : v.filters) {
        // The ranges are g in about [1e-5, 0.998], k in [0, 4.2] and d in [1e-4, 3.2], so no
        // coefficient is ever zero.
        f.coeffs.g = 1e-5f + 0.998f * u(rng);
        f.coeffs.k = 4.2f * u(rng);
        f.coeffs.d = 1e-4f + 3.2f * u(rng);
        for (auto& c : f.channels) {
            for (std::size_t st = 0; st < kLadderStages; ++st) {
                // Stage states in [-1, 1) and sigma in [0.2, 1.0) start each voice mid-signal
                // instead of from rest.
                c.s[st] = 2.0f * u(rng) - 1.0f;
                c.sigma[st] = 0.2f + 0.8f * u(rng);
            }
        }
        if (gains) {
            f.gain = 0.001f + u(rng);
            f.gain_target = u(rng) * 0.002f;  // reaches below the 0.001 floor
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        v.left.emplace_back(n);
        v.right.emplace_back(n);
        for (std::size_t t = 0; t < n; ++t) {
            // Inputs lie in [-2, 2), loud enough to drive the nonlinear stages.
            v.left[i][t] = 4.0f * u(rng) - 2.0f;
            v.right[i][t] = 4.0f * u(rng) - 2.0f;
        }
    }
    return v;
}

// The kernel sets this CPU runs: the baseline, and the AVX2 and AVX-512 sets where available
// (the AVX-512 set runs the AVX2 ladder).
std::vector<KernelSet> runnable_sets() {
    std::vector<KernelSet> sets{KernelSet::Baseline};
    if (cpu_runs_avx2_fma()) sets.push_back(KernelSet::Avx2Fma);
    if (cpu_runs_avx512()) sets.push_back(KernelSet::Avx512);
    return sets;
}

// Points each block at the voice's filter and at its buffers shifted by `offset`. The pointers
// stay valid only while `v`'s vectors are not resized or moved.
std::vector<FilterVoiceBlock> blocks_of(Voices& v, std::size_t offset = 0) {
    std::vector<FilterVoiceBlock> b;
    for (std::size_t i = 0; i < v.filters.size(); ++i) {
        b.push_back({&v.filters[i], v.left[i].data() + offset, v.right[i].data() + offset});
    }
    return b;
}

// Every kernel set (4-wide pairs, 8-wide vectors) against the scalar twin, bit for bit.
TEST(FilterChunk, VectorKernelEqualsScalarTwin) {
    // One fixed-seed generator is shared by all iterations, so every configuration draws different
    // but reproducible data.
    std::mt19937 rng(11);
    for (KernelSet set : runnable_sets())
        for (std::size_t count : {1u, 3u, 4u, 5u, 8u}) {
            // The voice counts 1, 3, 4, 5 and 8 cover partly filled and full vector groups, and
            // the block lengths 1 to 127 include lengths that are not multiples of any vector
            // width.
            for (std::size_t n : {1u, 7u, 31u, 127u}) {
                for (int mode = 0; mode < 4; ++mode) {
                    for (int slope = 0; slope < 2; ++slope) {
                        for (bool gains : {false, true}) {
                            Voices a = random_voices(rng, count, n, gains);
                            // `b` is an independent copy: same filters and inputs, but a separate
                            // state that the scalar twin advances.
                            Voices b = a;
                            b.left = a.left;
                            b.right = a.right;
                            const auto ba = blocks_of(a);
                            const auto bb = blocks_of(b);
                            // The buses start nonzero, so both paths must treat existing bus
                            // contents the same way for the outputs to match.
                            std::vector<float> la(n, 0.25f), ra(n, -0.25f), lb(n, 0.25f),
                                rb(n, -0.25f);
                            OtaLadderLanes lanes_a, lanes_b;
                            filter_chunk(lanes_a, ba, n, FilterMode(mode), FilterSlope(slope),
                                         la.data(), ra.data(), set);
                            filter_chunk_scalar(lanes_b, bb, n, FilterMode(mode),
                                                FilterSlope(slope), lb.data(), rb.data());
                            // memcmp demands identical bit patterns, which is stricter than float
                            // equality (for example, +0 and -0 compare equal as floats but differ
                            // here).
                            ASSERT_EQ(0, std::memcmp(la.data(), lb.data(), n * sizeof(float)))
                                << kernel_set_name(set) << " " << count << " " << n << " " << mode
                                << " " << slope << " " << gains;
                            ASSERT_EQ(0, std::memcmp(ra.data(), rb.data(), n * sizeof(float)));
                            for (std::size_t i = 0; i < count; ++i) {
                                for (std::size_t c = 0; c < 2; ++c) {
                                    // The ladder states and gain left after the block must also
                                    // match, or the next block would diverge.
                                    ASSERT_EQ(a.filters[i].channels[c].s,
                                              b.filters[i].channels[c].s);
                                    ASSERT_EQ(a.filters[i].channels[c].sigma,
                                              b.filters[i].channels[c].sigma);
                                }
                                ASSERT_EQ(a.filters[i].gain, b.filters[i].gain);
                            }
                        }
                    }
                }
            }
        }
}

// Strong drive with quiet input, and a loud burst in the middle of one block: the vector
// kernel (which runs passes without the clip test until a stage input reaches the clip
// point, then repeats the pass with it) still equals the scalar twin sample for sample, and
// the voice is marked as saturating only after a block that reached the clip point.
TEST(FilterChunk, VectorKernelEqualsScalarTwinAcrossDriveBursts) {
    for (KernelSet set : runnable_sets()) {
        SCOPED_TRACE(std::string(kernel_set_name(set)));
        constexpr std::size_t kBlockLen = 128;
        constexpr std::size_t kBlocks = 5;
        constexpr std::size_t kN = kBlockLen * kBlocks;
        std::mt19937 rng(23);
        // Eight voices fill a full chunk. Their states are cleared below so every voice starts
        // from rest.
        Voices a = random_voices(rng, 8, kN, false);
        for (std::size_t v = 0; v < 8; ++v) {
            // The largest d that random_voices can draw.
            a.filters[v].coeffs.d = 3.2f;  // the strongest drive the coefficients allow
            for (LadderChannel& c : a.filters[v].channels) c = LadderChannel{};
            for (std::size_t t = 0; t < kN; ++t) {
                // Only voice 5's left input spikes, for samples 70 to 79 of block 2. Every other
                // sample is scaled to 0.005.
                const bool burst = v == 5 && t >= 2 * kBlockLen + 70 && t < 2 * kBlockLen + 80;
                a.left[v][t] *= burst ? 4.0f : 0.005f;
                a.right[v][t] *= 0.005f;
            }
        }
        // Copied after the shaping so the scalar twin starts from the same inputs and states.
        Voices b = a;
        OtaLadderLanes lanes_a, lanes_b;
        std::vector<float> la(kN, 0.0f), ra(kN, 0.0f), lb(kN, 0.0f), rb(kN, 0.0f);
        // The lanes objects persist across the five calls, as they would across audio blocks.
        for (std::size_t k = 0; k < kBlocks; ++k) {
            const std::size_t pos = k * kBlockLen;
            filter_chunk(lanes_a, blocks_of(a, pos), kBlockLen, FilterMode::Lp,
                         FilterSlope::FourPole, la.data() + pos, ra.data() + pos, set);
            filter_chunk_scalar(lanes_b, blocks_of(b, pos), kBlockLen, FilterMode::Lp,
                                FilterSlope::FourPole, lb.data() + pos, rb.data() + pos);
            ASSERT_EQ(0, std::memcmp(la.data() + pos, lb.data() + pos, kBlockLen * sizeof(float)))
                << "block " << k;
            ASSERT_EQ(0, std::memcmp(ra.data() + pos, rb.data() + pos, kBlockLen * sizeof(float)))
                << "block " << k;
            // The flag is checked after each block, so it must be set after block 2 and cleared
            // again after block 3, when the burst has passed.
            EXPECT_EQ(a.filters[5].saturating, k == 2) << "block " << k;
            EXPECT_FALSE(a.filters[4].saturating) << "block " << k;
        }
    }
}

// Eight voices with different tones, each on one channel only: the chunk's buses equal the
// sums of the voices filtered one at a time, each on its own channel.
TEST(FilterChunk, EachVoiceLandsOnItsOwnChannelWithoutCrosstalk) {
    // Each voice gets a different cutoff, resonance and drive, and a tone at 500 Hz times (i + 1),
    // so any mixing of voices or channels would change the sums.
    constexpr std::size_t kN = 96;
    for (std::size_t count : {2u, 6u, 8u}) {
        std::vector<VoiceFilter> together(count), alone(count);
        std::vector<std::vector<float>> tones;
        const std::vector<float> silence(kN, 0.0f);
        for (std::size_t i = 0; i < count; ++i) {
            FilterBlockParams p{
                300.0f + 700.0f * float(i), 0.1f * float(i), 1.0f + float(i), 0.0f, FilterMode::Lp,
                FilterSlope::FourPole};
            set_stack_filter_coeffs(together[i], p, FilterVoiceInputs{}, kRate);
            alone[i] = together[i];
            tones.push_back(probe::sine(kN, 500.0 * double(i + 1), kRate, 0.5));
        }
        std::vector<float> want_l(kN, 0.0f), want_r(kN, 0.0f);
        for (std::size_t i = 0; i < count; ++i) {
            // Voices 1, 4 and 7 play on the right channel only; the rest play on the left only.
            const bool on_left = i % 3 != 1;
            const FilterVoiceBlock v{&alone[i], on_left ? tones[i].data() : silence.data(),
                                     on_left ? silence.data() : tones[i].data()};
            // Each single-voice call adds into want_l and want_r, so these buses end up holding
            // the sum of the voices filtered one at a time.
            OtaLadderLanes lanes;
            filter_chunk(lanes, std::span(&v, 1), kN, FilterMode::Lp, FilterSlope::FourPole,
                         want_l.data(), want_r.data());
        }
        // The same voices again, from identical starting filters, now in one chunk.
        std::vector<FilterVoiceBlock> blocks;
        for (std::size_t i = 0; i < count; ++i) {
            const bool on_left = i % 3 != 1;
            blocks.push_back({&together[i], on_left ? tones[i].data() : silence.data(),
                              on_left ? silence.data() : tones[i].data()});
        }
        std::vector<float> got_l(kN, 0.0f), got_r(kN, 0.0f);
        OtaLadderLanes lanes;
        filter_chunk(lanes, blocks, kN, FilterMode::Lp, FilterSlope::FourPole, got_l.data(),
                     got_r.data());
        for (std::size_t t = 0; t < kN; ++t) {
            ASSERT_NEAR(got_l[t], want_l[t], 1e-6f) << count << " " << t;
            ASSERT_NEAR(got_r[t], want_r[t], 1e-6f) << count << " " << t;
        }
        // Ensures that both buses actually carry signal, so the match above is not two silent
        // buffers agreeing.
        EXPECT_GT(test::peak_abs(got_l), 0.01);
        EXPECT_GT(test::peak_abs(got_r), 0.01);
        // The silent channel of each voice stayed silent.
        for (std::size_t i = 0; i < count; ++i) {
            const bool on_left = i % 3 != 1;
            // A channel that only ever saw silence from a default state must keep an all-zero
            // ladder.
            for (float s : together[i].channels[on_left ? 1 : 0].s) EXPECT_EQ(s, 0.0f);
        }
    }
}

// A voice filtered in blocks of any length, in any slot of a full chunk, gives exactly the
// output of one uninterrupted run: its state survives the trip in and out of the lanes.
TEST(FilterChunk, BlockSplitsAndSlotsDoNotChangeTheOutput) {
    constexpr std::size_t kN = 1000;
    const std::vector<float> x = probe::sine(kN, 700.0, kRate, 0.8);
    const std::vector<float> silence(kN, 0.0f);
    VoiceFilter base;
    FilterBlockParams p{2000.0f, 0.97f, 4.0f, 0.0f, FilterMode::Bp, FilterSlope::FourPole};
    set_stack_filter_coeffs(base, p, FilterVoiceInputs{}, kRate);
    // The reference is the same filter run uninterrupted in 128-sample blocks; ref_f keeps its
    // final state for comparison.
    VoiceFilter ref_f = base;
    const std::vector<float> ref =
        test::filter_mono(ref_f, x, FilterMode::Bp, FilterSlope::FourPole, 128);
    for (std::size_t block : {1u, 7u, 33u, 128u}) {
        VoiceFilter f = base;
        // Seeding with the block length gives each split its own but repeatable set of other
        // voices.
        std::mt19937 rng(static_cast<unsigned>(block));
        // Seven other voices play on the right channel only.
        Voices others = random_voices(rng, 7, kN, false);
        // The other voices' left states are cleared and their left inputs are silent, so the only
        // left-bus content comes from voice `f`.
        for (VoiceFilter& o : others.filters) o.channels[0] = LadderChannel{};
        OtaLadderLanes lanes;
        std::vector<float> out_l(kN, 0.0f), out_r(kN, 0.0f);
        for (std::size_t pos = 0, iter = 0; pos < kN; pos += block, ++iter) {
            const std::size_t n = std::min(block, kN - pos);
            // (iter * 3) % 8 visits slots 0, 3, 6, 1, 4, 7, 2, 5, so `f` passes through every slot
            // of the chunk over eight blocks.
            const std::size_t slot = (iter * 3) % 8;
            std::vector<FilterVoiceBlock> blocks(8);
            // `k` advances only past other voices' slots, so the seven others fill the seven
            // remaining slots in order.
            for (std::size_t s = 0, k = 0; s < 8; ++s) {
                blocks[s] = s == slot ? FilterVoiceBlock{&f, x.data() + pos, silence.data()}
                                      : FilterVoiceBlock{&others.filters[k], silence.data(),
                                                         others.right[k].data() + pos};
                k += s == slot ? 0 : 1;
            }
            filter_chunk(lanes, blocks, n, FilterMode::Bp, FilterSlope::FourPole,
                         out_l.data() + pos, out_r.data() + pos);
        }
        // Bit-for-bit equality with the unsplit run shows that splitting the input into blocks and
        // moving the voice between slots has no effect on its output.
        ASSERT_EQ(0, std::memcmp(out_l.data(), ref.data(), kN * sizeof(float))) << block;
        EXPECT_EQ(f.channels[0].s, ref_f.channels[0].s);
        // The right bus holds the seven random voices and is only required to be finite.
        EXPECT_TRUE(test::all_finite(out_r));
    }
}

// A voice that stopped sounding is handed over without input blocks: its filter rings out
// from its state exactly as with explicit silence, and a null filter is skipped.
TEST(FilterChunk, RingingVoiceWithoutInputRingsOut) {
    VoiceFilter a;
    FilterBlockParams p{1500.0f, 0.9f, 1.0f, 0.0f, FilterMode::Lp, FilterSlope::FourPole};
    set_stack_filter_coeffs(a, p, FilterVoiceInputs{}, kRate);
    const std::vector<float> x = probe::sine(256, 900.0, kRate, 0.5);
    // 256 samples of a 900 Hz tone leave energy in the ladder, and the assertion below requires
    // ringing() to report it.
    test::filter_mono(a, x, FilterMode::Lp, FilterSlope::FourPole);
    ASSERT_TRUE(a.ringing());
    VoiceFilter b = a;
    const std::vector<float> zeros(100, 0.0f);
    std::vector<float> la(100, 0.0f), ra(100, 0.0f), lb(100, 0.0f), rb(100, 0.0f);
    OtaLadderLanes lanes;
    // The first entry has a null filter and is skipped even though its inputs are valid. The
    // second has null inputs, which must behave like silence.
    const FilterVoiceBlock with_null[] = {{nullptr, x.data(), x.data()}, {&a, nullptr, nullptr}};
    const FilterVoiceBlock with_zeros[] = {{&b, zeros.data(), zeros.data()}};
    filter_chunk(lanes, with_null, 100, FilterMode::Lp, FilterSlope::FourPole, la.data(),
                 ra.data());
    filter_chunk(lanes, with_zeros, 100, FilterMode::Lp, FilterSlope::FourPole, lb.data(),
                 rb.data());
    // Requires a real ring-out, so the sample-by-sample match is not two silent buffers agreeing.
    EXPECT_GT(test::peak_abs(la), 1e-3);
    for (std::size_t t = 0; t < 100; ++t) {
        ASSERT_EQ(la[t], lb[t]) << t;
        ASSERT_EQ(ra[t], rb[t]) << t;
    }
}

// Random legal coefficients (from random and hostile parameters) and loud random input for a
// second of audio: every output sample is finite and bounded.
TEST(FilterChunk, FiniteAndBoundedUnderRandomCoefficients) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    // NaN, infinities, extreme magnitudes and zero, fed in rotation into parameters and voice
    // inputs.
    const float hostile[] = {NAN, INFINITY, -INFINITY, 1e30f, -1e30f, 0.0f};
    std::vector<VoiceFilter> filters(8);
    std::vector<std::vector<float>> in_l(8, std::vector<float>(128)),
        in_r(8, std::vector<float>(128));
    OtaLadderLanes lanes;
    std::vector<float> bus_l(128), bus_r(128);
    double peak = 0.0;
    // Mode changes every block and slope every four blocks, so each group of eight blocks covers
    // all eight combinations.
    for (int blk = 0; blk < 750; ++blk) {  // 750 blocks of 128 samples, 1 s at 96 kHz
        const auto mode = FilterMode(blk % 4);
        const auto slope = FilterSlope((blk / 4) % 2);
        std::vector<FilterVoiceBlock> blocks;
        for (std::size_t i = 0; i < 8; ++i) {
            // Cutoff spans 2^0 to 2^30 Hz and drive spans 2^-7 to 2^7, well beyond normal
            // settings, so the coefficient clamping is exercised.
            FilterBlockParams p{std::exp2(15.0f * (u(rng) + 1.0f)),
                                u(rng) + 0.5f,
                                std::exp2(7.0f * u(rng)),
                                u(rng),
                                mode,
                                slope};
            FilterVoiceInputs v{64.0f + 64.0f * u(rng), 3.0f * u(rng), u(rng), 3.0f * u(rng),
                                u(rng) + 1.0f};
            // 15 of the 750 blocks, at 7, 57, 107 and so on, replace five inputs with hostile
            // values, offset per voice so that each parameter meets each of them.
            if (blk % 50 == 7) {
                p.cutoff = hostile[(blk + i) % 6];
                p.resonance = hostile[(blk + i + 1) % 6];
                p.drive = hostile[(blk + i + 2) % 6];
                v.cutoff_row = hostile[(blk + i + 3) % 6];
                v.carrier_env = hostile[(blk + i + 4) % 6];
            }
            set_stack_filter_coeffs(filters[i], p, v, 96000.0f);
            // Input amplitude spans 2^-6 to 2^6, so some blocks hit the ladder at up to 64 times
            // full scale.
            const float amp = std::exp2(6.0f * u(rng));
            for (std::size_t t = 0; t < 128; ++t) {
                in_l[i][t] = amp * u(rng);
                in_r[i][t] = amp * u(rng);
            }
            blocks.push_back({&filters[i], in_l[i].data(), in_r[i].data()});
        }
        // The buses are cleared each block so the peak below measures one block's output, not a
        // sum over all blocks.
        std::fill(bus_l.begin(), bus_l.end(), 0.0f);
        std::fill(bus_r.begin(), bus_r.end(), 0.0f);
        filter_chunk(lanes, blocks, 128, mode, slope, bus_l.data(), bus_r.data());
        ASSERT_TRUE(test::all_finite(bus_l)) << blk;
        ASSERT_TRUE(test::all_finite(bus_r)) << blk;
        peak = std::fmax(peak, std::fmax(test::peak_abs(bus_l), test::peak_abs(bus_r)));
    }
    // A loose bound that only catches runaway growth, given inputs up to 64 times full scale
    // summed over eight voices.
    EXPECT_LT(peak, 1e5);
}

}  // namespace
}  // namespace ostrel::engine
