/*
 * Tests the LFO shapes, the rate and phase arithmetic, the global Lfo1 and the per-lane Lfo2State.
 * A phase is a 32-bit unsigned fraction of a cycle (2^32 is one cycle) and is fed to
 * lfo_shape_value. lfo_rate turns the parameters, tempo and a rate factor into Hz, and
 * lfo_phase_increment turns Hz and a time step into phase units per tick. Lfo2State adds a
 * delay-and-fade gain and its own sample-and-hold generator per lane. Its advance must keep the
 * first lanes exactly in step with a full tick.
 */
#include "ostrel/engine/voice/lfo.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ostrel::engine {
namespace {

TEST(Lfo, ShapesAtKeyPhases) {
    struct Case {
        std::uint8_t shape;
        double p;
        float value;
    };
    // Shape values at quarter phases: 0 follows a sine, 1 rises from -1 to +1 at half, 2 rises
    // from -1 and 3 falls from +1, and 4 is +1 for the first half and -1 after it.
    const Case cases[] = {
        {0, 0.0, 0.0f},    {0, 0.25, 1.0f}, {0, 0.5, 0.0f},   {0, 0.75, -1.0f}, {1, 0.0, -1.0f},
        {1, 0.25, 0.0f},   {1, 0.5, 1.0f},  {1, 0.75, 0.0f},  {2, 0.0, -1.0f},  {2, 0.5, 0.0f},
        {2, 0.75, 0.5f},   {3, 0.0, 1.0f},  {3, 0.5, 0.0f},   {3, 0.75, -0.5f}, {4, 0.0, 1.0f},
        {4, 0.4999, 1.0f}, {4, 0.5, -1.0f}, {4, 0.99, -1.0f},
    };
    // Multiplying by 2^32 maps a fraction of a cycle to a phase, so 0.25 becomes 0x40000000.
    for (const Case& c : cases)
        EXPECT_NEAR(lfo_shape_value(static_cast<std::uint32_t>(c.p * 4294967296.0), c.shape, 0.3f),
                    c.value, 1e-4f)
            << "shape " << int(c.shape) << " phase " << c.p;
    // For shape 5 the value is the third argument, whatever the phase.
    EXPECT_EQ(lfo_shape_value(12345u, 5, 0.3f), 0.3f);
    // The sine shape stays close to a sine.
    for (double p = 0.0; p < 1.0; p += 0.01)
        EXPECT_NEAR(lfo_shape_value(static_cast<std::uint32_t>(p * 4294967296.0), 0, 0),
                    std::sin(2 * M_PI * p), 2e-3);
    // Start phases: every shape but "Pulse" starts at 0 output.
    for (std::uint8_t s = 0; s < 5; ++s)
        if (s != 4) {
            // lfo_start_phase picks a phase where the shape reads 0, so the output starts without
            // a jump. The pulse never reads 0, so it starts at +1.
            EXPECT_NEAR(lfo_shape_value(lfo_start_phase(s), s, 0.0f), 0.0f, 1e-6f) << int(s);
        }
    EXPECT_EQ(lfo_shape_value(lfo_start_phase(4), 4, 0.0f), 1.0f);
}

TEST(Lfo, RatesAndIncrements) {
    struct Case {
        float tempo;
        unsigned index;
        double hz;
    };
    // At 120 bpm, index 6 gives 2 Hz, 11 gives 6 Hz and 17 gives 24 Hz; index 99 gives the same as
    // 17. At 90 bpm, index 0 gives 0.375 Hz.
    const Case cases[] = {
        {120, 6, 2.0}, {120, 11, 6.0}, {90, 0, 0.375}, {120, 17, 24.0}, {120, 99, 24.0}};
    for (const Case& c : cases) EXPECT_NEAR(lfo_synced_rate(c.tempo, c.index), c.hz, 1e-9);
    LfoParams p{.shape = 0, .rate = 3.0f, .sync = true, .sync_index = 6};
    EXPECT_NEAR(lfo_rate(p, 120.0f, 1.0f), 2.0, 1e-9);
    // The rate factor multiplies the synced rate: 2 Hz x 4 = 8 Hz.
    EXPECT_NEAR(lfo_rate(p, 120.0f, 4.0f), 8.0, 1e-9);
    // Tempo 0 would give 0 Hz, so the rate is raised to the 0.001 floor.
    EXPECT_NEAR(lfo_rate(p, 0.0f, 1.0f), 0.001, 1e-12) << "synced rates clamp to 0.001..400";
    p.sync = false;
    EXPECT_NEAR(lfo_rate(p, 120.0f, 1.0f), 3.0, 1e-6);
    // A free rate of 3 Hz x 1000 = 3000 Hz is cut to the 400 Hz ceiling.
    EXPECT_NEAR(lfo_rate(p, 120.0f, 1000.0f), 400.0, 1e-9);
    // 0.01 Hz, 32 samples at 48 kHz: about 28633 phase units per block.
    EXPECT_EQ(lfo_phase_increment(32.0 / 48000.0, 0.01), 28633u);
    // Negative and NaN rates give a zero increment, so the phase stops.
    EXPECT_EQ(lfo_phase_increment(1.0, -5.0), 0u);
    EXPECT_EQ(lfo_phase_increment(1.0, NAN), 0u);
}

TEST(Lfo, GlobalLfoRunsAtItsRate) {
    Lfo1 lfo;
    LfoParams p{.shape = 1, .rate = 2.0f};  // "Tri": -1 at phase 0, +1 half-way
    const float dt = 32.0f / 48000.0f;
    for (int n = 0; n < 750; ++n) lfo.tick(p, dt, 120.0f, 1.0f);  // 0.5 s: one cycle
    EXPECT_NEAR(lfo.value, -1.0f, 1e-3f);
    // At 2 Hz with dt = 1/1500 s, 375 more ticks are a quarter second, or half a cycle, where
    // "Tri" peaks.
    for (int n = 0; n < 375; ++n) lfo.tick(p, dt, 120.0f, 1.0f);
    EXPECT_NEAR(lfo.value, 1.0f, 1e-3f);
}

TEST(Lfo, SampleAndHoldChangesOnWrapsOnly) {
    Lfo1 lfo;
    LfoParams p{.shape = 5, .rate = 1.0f};
    int changes = 0;
    // The first tick sets the baseline. Only phase wraps draw a new value, and 1 Hz for 10 s gives
    // 10 wraps.
    float last = lfo.tick(p, 0.01f, 120, 1);
    for (int n = 0; n < 1000; ++n) {  // 10 s at 1 Hz: 10 wraps
        const float v = lfo.tick(p, 0.01f, 120, 1);
        EXPECT_GE(v, -1.0f);
        EXPECT_LT(v, 1.0f);
        changes += v != last;
        last = v;
    }
    EXPECT_EQ(changes, 10);
}

TEST(Lfo, Lfo2DelayAndFade) {
    Lfo2State lfo;
    // Every lane starts a quarter cycle in, at 0x40000000, where the triangle reads 0.
    lfo.start(1);  // "Tri" starts at a quarter cycle
    for (std::uint32_t ph : lfo.phase) EXPECT_EQ(ph, 0x40000000u);
    LfoParams p{.shape = 4,
                .rate = 0.001f,
                .delay_ms = 100.0f,
                .fade_ms = 200.0f};  // "Pulse": +1 first half
    float out[kLanes];
    struct Step {
        float t_ms, gain;
    };
    // Delay 100 ms, fade 200 ms.
    const Step steps[] = {{50, 0.0f},    {99, 0.0f},  {150, 0.25f}, {200, 0.5f},
                          {299, 0.995f}, {300, 1.0f}, {400, 1.0f}};
    lfo.start(4);
    float t = 0.0f;
    for (const Step& s : steps) {
        const float dt = (s.t_ms - t) * 0.001f;
        lfo.tick(p, dt, 120.0f, out);
        t = s.t_ms;
        for (float v : out) EXPECT_NEAR(v, s.gain, 2e-3f) << "at " << s.t_ms << " ms";
    }
    // No fade: full output right after the delay.
    lfo.start(4);
    p.delay_ms = 10.0f;
    p.fade_ms = 0.0f;
    // 11 ms passes the 10 ms delay, and with a zero fade the gain is 1 at once.
    lfo.tick(p, 0.011f, 120.0f, out);
    EXPECT_EQ(out[0], 1.0f);
    // A never-started voice's LFO 2 (elapsed +inf) is past any delay.
    Lfo2State fresh;
    EXPECT_EQ(fresh.fade_gain(100.0f, 100.0f), 1.0f);
}

TEST(Lfo, Lfo2LanesHaveTheirOwnSampleAndHold) {
    Lfo2State lfo;
    lfo.start(5);
    // Distinct seeds per lane make the held values diverge.
    for (int j = 0; j < kLanes; ++j) lfo.rng[j] = 1000u + static_cast<std::uint64_t>(j);
    LfoParams p{.shape = 5, .rate = 10.0f};
    float out[kLanes];
    lfo.tick(p, 0.01f, 120, out);
    // At 10 Hz each 0.01 s tick is a tenth of a cycle, so the first tick does not wrap, and the 20
    // later ticks wrap each lane twice.
    for (float v : out) EXPECT_EQ(v, 0.0f) << "held values start at 0";
    for (int n = 0; n < 20; ++n) lfo.tick(p, 0.01f, 120, out);
    for (int j = 1; j < kLanes; ++j) EXPECT_NE(out[j], out[0]);
}

TEST(Lfo, Lfo2AdvanceOfTheFirstLanesMatchesTheFullTick) {
    LfoParams params;
    params.shape = 5;  // "S&H": every wrap redraws, so the lane generators must step alike
    params.rate = 37.0f;
    params.delay_ms = 5.0f;
    params.fade_ms = 20.0f;
    Lfo2State full, part, state_only;
    for (Lfo2State* l : {&full, &part, &state_only}) {
        l->start(params.shape);
        for (int j = 0; j < kLanes; ++j)
            l->rng[j] = 0x9E3779B97F4A7C15ull * static_cast<std::uint64_t>(j + 1);
    }
    const float dt = 32.0f / 48000.0f;
    // advance takes the increment from the caller, computed the same way tick computes it.
    const std::uint32_t inc = lfo_phase_increment(dt, lfo_rate(params, 120.0f, 1.0f));
    for (int b = 0; b < 200; ++b) {
        // The 9 sentinels show whether advance writes past the lanes it was asked for.
        float want[kLanes], got[kLanes] = {9, 9, 9, 9, 9, 9, 9, 9};
        full.tick(params, dt, 120.0f, want);
        // advance with count 3 moves only lanes 0..2. With a null output it still updates phase
        // and held state, as state_only shows.
        part.advance(params, dt, inc, 3, got);
        state_only.advance(params, dt, inc, 3, nullptr);
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(got[j], want[j]) << b << "," << j;
            EXPECT_EQ(part.phase[j], full.phase[j]);
            EXPECT_EQ(state_only.held[j], full.held[j]);
        }
        for (int j = 3; j < kLanes; ++j) {
            EXPECT_EQ(got[j], 9.0f);                       // not written
            EXPECT_EQ(part.phase[j], lfo_start_phase(5));  // not advanced
        }
        // elapsed is shared by all lanes and must advance the same in both, keeping delay and fade
        // timing aligned.
        EXPECT_EQ(part.elapsed, full.elapsed);
    }
}

}  // namespace
}  // namespace ostrel::engine
