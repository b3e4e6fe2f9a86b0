// The engine adapter through quillet::bridge::Engine: mono output, transport, note and
// controller mapping, limiter readout, late values during a patch change, reset.

#include "ostrel/engine/ostrel_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <optional>
#include <random>

#include "ostrel/engine/tests/engine_test_support.h"

// The replacement operator new below allocates with malloc, so freeing with free is matched;
// GCC cannot see that once it inlines the pair.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
// Counts operator new and delete calls made on this thread while armed (this test binary only).
thread_local bool g_heap_armed = false;
// Number of counted allocations and frees since the test armed the flag.
thread_local long g_heap_calls = 0;
}  // namespace

void* operator new(std::size_t size) {
    if (g_heap_armed) ++g_heap_calls;
    // A zero-byte request is bumped to one byte, so that malloc returning null for zero is not
    // mistaken for exhaustion and turned into bad_alloc.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// Array forms forward to the scalar ones, so each array allocation is counted once.
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    // Deleting null is not counted, since it reaches no heap memory.
    if (g_heap_armed && p != nullptr) ++g_heap_calls;
    std::free(p);
}
void operator delete[](void* p) noexcept {
    operator delete(p);
}
// Sized deletes forward too, so a call is counted whichever form the compiler picks.
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    operator delete(p);
}

namespace ostrel::engine {
namespace {

using quillet::bridge::Transport;
using test::Driver;
using test::Stereo;

// Scans all kVoices slots and returns the first sounding voice playing the note. Returns nullopt
// when none is sounding; several tests dereference the result directly, so they rely on the note
// being found.
std::optional<int> voice_with_note(const Driver& d, int note) {
    for (int v = 0; v < kVoices; ++v) {
        const Stack& s = d.ostrel().core().voice(v);
        if (s.sounding() && s.note == note) return v;
    }
    return std::nullopt;
}

// Builds a Transport that sets only the playing flag and the tempo; every other field keeps its
// default.
Transport transport(bool playing, double tempo = 120.0) {
    Transport t;
    t.playing = playing;
    t.tempo = tempo;
    return t;
}

TEST(OstrelEngineAdapter, MonoHostGetsTheLeftChannel) {
    Driver stereo(48000.0f), mono(48000.0f);
    for (Driver* d : {&stereo, &mono}) {
        test::single_carrier(*d);
        d->set_op(0, OpField::Pan, -0.7f);
        d->set_id("stack-density", 3);
        d->note_on(60);
        d->note_on(67);
    }
    // One host call longer than the 4096-sample scratch run.
    constexpr std::size_t kN = 5000;
    // The mono buffer starts at 99 so that any sample the adapter leaves unwritten fails the exact
    // comparison below.
    std::vector<float> l(kN), r(kN), m(kN, 99.0f);
    {
        tolvane::dsp::DenormalGuard denormals;
        std::span<float> two[2] = {l, r};
        stereo.engine().process(std::span<const std::span<float>>(two, 2));
        std::span<float> one[1] = {m};
        mono.engine().process(std::span<const std::span<float>>(one, 1));
    }
    ASSERT_GT(test::peak(l), 0.05f);
    EXPECT_GT(test::peak(l), 1.5f * test::peak(r)) << "the pan should make the channels differ";
    // Exact equality: the mono output must be bit for bit the stereo render's left channel,
    // including past the 4096-sample boundary.
    for (std::size_t i = 0; i < kN; ++i) ASSERT_EQ(m[i], l[i]) << "sample " << i;
}

TEST(OstrelEngineAdapter, EmptyAndZeroLengthOutputsRenderNothing) {
    Driver d(48000.0f);
    d.note_on(60);
    d.engine().process(std::span<const std::span<float>>());
    std::span<float> none[2] = {std::span<float>(), std::span<float>()};
    d.engine().process(std::span<const std::span<float>>(none, 2));
    // No block was rendered, so a patch change still applies at once.
    d.engine().begin_patch_change();
    d.engine().process(std::span<const std::span<float>>(none, 2));
    // No voice sounds afterwards, so the patch change took effect at once and cut the held note.
    EXPECT_EQ(d.ostrel().core().sounding_voices(), 0);
}

TEST(OstrelEngineAdapter, TransportStopReleasesHeldNotesExactlyOnce) {
    Driver d(48000.0f);
    d.engine().transport(transport(true));
    d.note_on(60);
    d.render(256);
    // A second playing transport changes nothing; the note stays held.
    d.engine().transport(transport(true));
    ASSERT_EQ(d.ostrel().core().voice(*voice_with_note(d, 60)).state, kVoiceHeld);

    // Release happens on the change from playing to stopped, not on every stopped transport.
    d.engine().transport(transport(false));
    d.render(256);
    const auto v60 = voice_with_note(d, 60);
    ASSERT_TRUE(v60.has_value());
    EXPECT_EQ(d.ostrel().core().voice(*v60).state, kVoiceReleased);

    // A note played while stopped is not released by the next stopped transports.
    d.note_on(64);
    for (int i = 0; i < 3; ++i) {
        d.engine().transport(transport(false));
        d.render(64);
    }
    EXPECT_EQ(d.ostrel().core().voice(*voice_with_note(d, 64)).state, kVoiceHeld);
}

TEST(OstrelEngineAdapter, TransportStartRestartsASyncedLfo1AndPassesTheTempo) {
    for (const bool sync : {false, true}) {
        Driver d(48000.0f);
        d.set_id("lfo1-sync", sync ? 1.0f : 0.0f);
        d.render(4800);
        // After 4800 samples the phase has left zero, so a restart to zero can be told from an LFO
        // that never moved.
        ASSERT_NE(d.ostrel().core().lfo1().phase, 0u);
        d.engine().transport(transport(true, 93.0));
        // Only a synced LFO 1 is reset by the start; the tempo is passed on in both cases.
        EXPECT_EQ(d.ostrel().core().lfo1().phase == 0u, sync) << "sync " << sync;
        EXPECT_FLOAT_EQ(d.ostrel().core().tempo(), 93.0f);
    }
}

TEST(OstrelEngineAdapter, VelocityMapsOntoOneTo127) {
    struct Case {
        float velocity;
        int expected;
    };
    // Traced from the cases: 0.5 gives 63, not 64; zero and NaN are raised to 1, and 3.0 is capped
    // at 127.
    for (const Case c : {Case{0.001f, 1}, Case{0.0f, 1}, Case{1.0f, 127}, Case{0.5f, 63},
                         Case{3.0f, 127}, Case{std::numeric_limits<float>::quiet_NaN(), 1}}) {
        Driver d(48000.0f);
        d.note_on(60, c.velocity);
        const auto v = voice_with_note(d, 60);
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(d.ostrel().core().voice(*v).velocity, c.expected) << "velocity " << c.velocity;
    }
}

TEST(OstrelEngineAdapter, MidiControllersMapOntoTheirRanges) {
    struct Case {
        std::uint8_t status, d1, d2;
        float mod_wheel, aftertouch;
    };
    // Any channel of 0xB0 works for CC1, and a value of 1 still reads as 0 while 2 reads 2/127.
    // For channel pressure the amount is the first data byte. CC7 changes neither reading.
    for (const Case c : {Case{0xB0, 1, 0, 0.0f, 0.0f}, Case{0xB3, 1, 1, 0.0f, 0.0f},
                         Case{0xB0, 1, 2, 2.0f / 127.0f, 0.0f}, Case{0xBF, 1, 127, 1.0f, 0.0f},
                         Case{0xD0, 127, 0, 0.0f, 1.0f}, Case{0xD5, 64, 0, 0.0f, 64.0f / 127.0f},
                         Case{0xB0, 7, 127, 0.0f, 0.0f}}) {
        Driver d(48000.0f);
        d.midi(c.status, c.d1, c.d2);
        EXPECT_FLOAT_EQ(d.ostrel().core().mod_wheel(), c.mod_wheel)
            << std::hex << int(c.status) << " " << int(c.d1);
        EXPECT_FLOAT_EQ(d.ostrel().core().aftertouch(), c.aftertouch) << std::hex << int(c.status);
    }

    Driver d(48000.0f);
    d.midi(0xE0, 0x7F, 0x7F);  // full bend up: +2 semitones
    EXPECT_FLOAT_EQ(d.ostrel().core().allocator().bend(), 2.0f);
    d.midi(0xE0, 0x00, 0x00);
    EXPECT_FLOAT_EQ(d.ostrel().core().allocator().bend(), -2.0f);

    // Sustain pedal: a key released while the pedal is down keeps sounding until the pedal is up.
    d.note_on(60);
    // CC64 at 127 holds the pedal down; the note_off that follows must not release the voice.
    d.midi(0xB0, 64, 127);
    d.note_off(60);
    EXPECT_EQ(d.ostrel().core().voice(*voice_with_note(d, 60)).state, kVoiceHeld);
    // Lifting the pedal releases the note whose key went up while it was down.
    d.midi(0xB0, 64, 0);
    EXPECT_EQ(d.ostrel().core().voice(*voice_with_note(d, 60)).state, kVoiceReleased);
}

float read_value_slot0(Driver& d, int& calls) {
    // Starts at 1 so that a missing slot-0 report stands out; the callback counts every report.
    float value = 1.0f;
    calls = 0;
    d.engine().values([&](std::uint32_t slot, float v) {
        ++calls;
        if (slot == 0) value = v;
    });
    return value;
}

TEST(OstrelEngineAdapter, ValuesReportTheLimiterGainReductionOnceInSlotZero) {
    Driver d(48000.0f);
    test::single_carrier(d);
    for (int op = 1; op < 6; ++op) test::plain_operator(d, op, 99);  // six carriers
    d.set_id("master-volume", 6);
    d.note_on(60);
    d.note_on(64);
    d.render(4800);
    int calls = 0;
    // With the limiter off the reduction reads 0 dB, and only one value is reported.
    EXPECT_FLOAT_EQ(read_value_slot0(d, calls), 0.0f) << "limiter off";
    EXPECT_EQ(calls, 1);

    d.set_id("limiter-on", 1);
    const Stereo loud = d.render(9600);
    // The limiter's ceiling is 0.931; its smoothed gain lets a peak overshoot a little.
    EXPECT_LE(test::peak(loud.left, 4800), 1.0f);
    const float reduction = read_value_slot0(d, calls);
    // Volume 6 on six carriers drives the limiter hard, so the reduction read back is deeper than
    // -6 dB.
    EXPECT_LT(reduction, -6.0f);
    EXPECT_TRUE(std::isfinite(reduction));

    d.note_off(60);
    d.note_off(64);
    d.render(48000);
    // This read discards the reduction from the release tail. The next read then covers only the
    // following 4800 samples, since each read reports what was limited since the previous call.
    read_value_slot0(d, calls);
    d.render(4800);
    // The limiter's gain recovers exponentially, so it reads a hair below 0 dB.
    EXPECT_NEAR(read_value_slot0(d, calls), 0.0f, 0.01f) << "nothing limited since the last call";
}

TEST(OstrelEngineAdapter, QualityChangeDuringAPatchFadeWaitsForTheChange) {
    // The block size of 32 sets how far a single render call moves between checks.
    Driver d(48000.0f, 32);
    test::single_carrier(d);
    d.note_on(69);
    d.render(4800);
    d.engine().begin_patch_change();
    d.set(idx::kQuality, 1.0f);
    d.set(idx::kModEnvHold, 250.0f);
    d.render(64);  // inside the 288-sample fade
    EXPECT_FALSE(d.ostrel().core().late().current().quality_high);
    EXPECT_EQ(d.ostrel().core().oversampling(), 1);
    EXPECT_EQ(d.ostrel().core().params().mod_env_hold, 0.0f);
    // 64 plus 320 samples passes the 288-sample fade; the 32 that follow run the piece that
    // applies the held values.
    d.render(320);  // the fade ends; the next piece carries out the change
    d.render(32);
    EXPECT_TRUE(d.ostrel().core().late().current().quality_high);
    // Quality high runs at 4x oversampling, against 1x before the change.
    EXPECT_EQ(d.ostrel().core().oversampling(), 4);
    EXPECT_EQ(d.ostrel().core().params().mod_env_hold, 250.0f);
    EXPECT_EQ(d.ostrel().core().patch_change(), PatchChange::Idle);
}

TEST(OstrelEngineAdapter, LateValuesOutsideAPatchChangeApplyAtOnce) {
    Driver d(48000.0f);
    // 0.7 is above the 0.5 threshold, so Quality switches to high at once.
    d.set(idx::kQuality, 0.7f);
    d.set(idx::kDelayColour, 0.5f);
    EXPECT_TRUE(d.ostrel().core().late().current().quality_high);
    EXPECT_FLOAT_EQ(d.ostrel().core().params().delay.colour, 0.5f);
}

TEST(OstrelEngineAdapter, ResetCancelsAFadeAppliesPendingValuesAndSilences) {
    Driver d(48000.0f);
    d.note_on(60);
    d.render(4800);
    d.engine().begin_patch_change();
    d.set(idx::kQuality, 1.0f);
    d.set_id("algo", 9);
    // Reset ends the fade, applies the held Quality, keeps the algorithm set during the fade and
    // silences every voice.
    d.engine().reset();
    EXPECT_EQ(d.ostrel().core().patch_change(), PatchChange::Idle);
    EXPECT_TRUE(d.ostrel().core().late().current().quality_high);
    EXPECT_EQ(d.ostrel().core().params().algorithm, 9);
    EXPECT_EQ(d.ostrel().core().sounding_voices(), 0);
    const Stereo s = d.render(4800);
    EXPECT_EQ(test::peak(s.left), 0.0f);
}

// Every audio-thread entry point under a busy scenario: notes beyond the voice count (stealing),
// controllers, automation of every index, patch changes, filter and Quality switches with every
// effect on, mono and stereo outputs, transport, readouts and reset. None may touch the heap.
TEST(OstrelEngineAdapter, BusyScenarioNeverTouchesTheHeap) {
    // The engine is built and reset before the counter is armed, so setup allocations are not
    // counted.
    OstrelEngine e(48000.0f);
    e.reset();
    std::vector<float> l(300), r(300);
    std::span<float> two[2] = {l, r};
    std::span<float> one[1] = {l};
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    tolvane::dsp::DenormalGuard denormals;

    g_heap_armed = true;
    g_heap_calls = 0;
    // These six indices are set to 1 once, before the loop.
    for (const std::uint32_t on : {172u, 178u, 195u, 201u, 193u, 185u}) e.set_param(on, 1.0f);
    for (int block = 0; block < 400; ++block) {
        for (int k = 0; k < 3; ++k)
            e.set_param(static_cast<std::uint32_t>(u(rng) * kTableParamCount), u(rng) * 100.0f);
        if (block % 7 == 0) e.set_param(idx::kFilterEnable, static_cast<float>(block / 7 % 2));
        if (block % 11 == 0) e.set_param(idx::kQuality, static_cast<float>(block / 11 % 2));
        // A patch change begins at block 25 of every 50.
        if (block % 50 == 25) e.begin_patch_change();
        // One note_on per block over a 60-note range, with note_offs on every third block, keeps
        // more notes asked for than there are voices, so voices are stolen.
        e.note(quillet::bridge::NoteEvent::note_on(0, static_cast<std::uint8_t>(30 + block % 60),
                                                   u(rng)));
        if (block % 3 == 0)
            e.note(quillet::bridge::NoteEvent::note_off(
                0, static_cast<std::uint8_t>(30 + (block + 40) % 60), 0.0f));
        e.note(
            quillet::bridge::NoteEvent::from_midi(0xB0, 1, static_cast<std::uint8_t>(block % 128)));
        // The sustain pedal goes down for 10 blocks and up for 10.
        e.note(quillet::bridge::NoteEvent::from_midi(0xB0, 64, block % 20 < 10 ? 127 : 0));
        e.note(
            quillet::bridge::NoteEvent::from_midi(0xE0, 0, static_cast<std::uint8_t>(block % 128)));
        // Transport plays for 60 of every 100 blocks, with the tempo cycling between 100 and 139.
        e.transport(transport(block % 100 < 60, 100.0 + block % 40));
        // Every fifth block renders to a single mono output, the rest to stereo.
        if (block % 5 == 0)
            e.process(std::span<const std::span<float>>(one, 1));
        else
            e.process(std::span<const std::span<float>>(two, 2));
        e.values([](std::uint32_t, float) {});
        // A reset in the middle of the run must not allocate either.
        if (block == 300) e.reset();
    }
    g_heap_armed = false;
    // Counts both allocations and frees, so a buffer taken and returned in the same call still
    // fails the test.
    EXPECT_EQ(g_heap_calls, 0);
}

}  // namespace
}  // namespace ostrel::engine
