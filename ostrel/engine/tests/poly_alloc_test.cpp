/*
 * Tests the polyphonic allocator against a rig of kVoices stacks stepped in 32-sample blocks at 48
 * kHz. The areas covered are steal order past the sounding limit, free-voice choice by pitch, the
 * sustain pedal, solo mode with and without legato and glide, pitch bend, all-notes-off and mode
 * changes, and retirement of finished voices. Each rig block runs allocator bookkeeping first,
 * then for each sounding voice the envelope tick, pitch multiplication and end-of-voice check, in
 * that order.
 */
#include "ostrel/engine/poly_alloc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "ostrel/engine/voice/cook_op.h"

namespace ostrel::engine {
namespace {

constexpr double kRate = 48000.0;
// One 32-sample block at 48 kHz, about 0.667 ms.
constexpr float kBlockDt = 32.0f / 48000.0f;

// Twenty voices and an allocator, driven like the block processor does between events:
// bookkeeping, envelope ticks and the two-block end-of-voice test.
struct Rig {
    // The voice array lives on the heap and is owned by the rig. v() wraps it anew for each
    // allocator call.
    std::unique_ptr<std::array<Stack, kVoices>> voices =
        std::make_unique<std::array<Stack, kVoices>>();
    PolyAlloc alloc;
    ModeSettings mode;
    StackParams sp;
    NoteStartParams params;

    // Velocity sensitivity 7 makes velocity change loudness, which the quietest-first steal cases
    // rely on. clear with factor 1 leaves every voice idle at one tick per sample.
    Rig() {
        for (auto& op : params.ops) {
            op.vel_sens = 7;
            op.eg.rates[3] = 60;  // release of a few hundred ms
        }
        alloc.clear(v(), 1);
    }
    PolyAlloc::Voices v() { return PolyAlloc::Voices(*voices); }
    Stack& voice(int i) { return (*voices)[static_cast<std::size_t>(i)]; }
    void on(int note, int velocity = 100) {
        alloc.note_on(v(), mode, sp, params, note, velocity, kRate);
    }
    void off(int note) { alloc.note_off(v(), mode, sp, params, note, kRate); }
    // Float accumulation of kBlockDt, so 0.01 s is about 15 blocks and 0.5 s about 750.
    void run(float seconds) {
        for (float t = 0.0f; t < seconds; t += kBlockDt) {
            alloc.block_bookkeeping(v(), kBlockDt);
            for (Stack& s : *voices) {
                // Non-sounding voices are skipped. apply_pitch_mult refreshes each increment from
                // base_inc, which carries glide and bend into the voice.
                if (!s.sounding()) continue;
                s.tick_envelopes(kBlockDt);
                apply_pitch_mult(s);
                s.update_end_of_voice();
            }
        }
    }
    int count(std::uint8_t state) {
        int n = 0;
        for (Stack& s : *voices) n += s.state == state;
        return n;
    }
    // Returns the first voice on this note that is held or released, or -1 if none is. Declicking
    // voices are excluded, so a stolen voice that still carries the note does not count.
    int voice_playing(int note) {
        for (int i = 0; i < kVoices; ++i)
            if (voice(i).note == note &&
                (voice(i).state == kVoiceHeld || voice(i).state == kVoiceReleased))
                return i;
        return -1;
    }
};

// Sixteen keys occupy voices 0..15. The 17th note takes free voice 16 while voice 0 declicks. Its
// serial of 17 shows that serials count note starts from 1.
TEST(PolyAlloc, SeventeenthKeyStealsQuietestThenOldest) {
    Rig r;
    for (int k = 0; k < 16; ++k) {
        r.on(40 + k);
        r.run(0.01f);
    }
    EXPECT_EQ(r.count(kVoiceHeld), 16);
    r.run(0.5f);  // all at sustain: equal loudness
    r.on(70);
    EXPECT_EQ(r.voice(0).state, kVoiceDeclicking) << "oldest of the equally loud voices";
    EXPECT_EQ(r.voice_playing(70), 16);
    EXPECT_EQ(r.alloc.serial(16), 17u);

    // A quieter voice (low velocity) is stolen before an older, louder one.
    Rig q;
    // Voice 9 is played at velocity 20 and the rest at 110, so voice 9 sits lowest at sustain.
    for (int k = 0; k < 16; ++k) q.on(40 + k, k == 9 ? 20 : 110);
    q.run(0.5f);
    q.on(80);
    EXPECT_EQ(q.voice(9).state, kVoiceDeclicking);
    // Released voices go before held ones, even when louder.
    Rig rel;
    // Key 45 lives on voice 5 (40 + 5) and is released. It is stolen ahead of voice 3, which is
    // still held even though it is quieter.
    for (int k = 0; k < 16; ++k) rel.on(40 + k, k == 3 ? 20 : 110);
    rel.run(0.3f);
    rel.off(45);
    rel.on(81);
    EXPECT_EQ(rel.voice(5).state, kVoiceDeclicking);
    EXPECT_EQ(rel.voice(3).state, kVoiceHeld);
}

// Forty notes 1 ms apart. Held plus released voices never exceed kMaxSoundingVoices, and stolen
// voices still declicking fill the remaining slots.
TEST(PolyAlloc, NeverMoreThanSixteenSounding) {
    Rig r;
    for (int k = 0; k < 40; ++k) {
        r.on(30 + k);
        r.run(0.001f);  // declicks are still running when the next notes come
        EXPECT_LE(r.count(kVoiceHeld) + r.count(kVoiceReleased), kMaxSoundingVoices);
    }
    EXPECT_EQ(r.count(kVoiceIdle), 0) << "all 20 voices in use: 16 sounding, 4 fading out";
}

// After 3 s all voices are idle, and voices 0, 1 and 2 remember keys 40, 60 and 80. Key 62 is
// nearest 60 and takes voice 1, and 78 takes voice 2. Key 10 takes voice 0, the only voice left
// with a remembered key. Key 11 then gets voice 3, the first voice never used.
TEST(PolyAlloc, FreeVoiceNearestInPitchElseFirstUnused) {
    Rig r;
    r.on(40);
    r.on(60);
    r.on(80);
    r.off(40);
    r.off(60);
    r.off(80);
    r.run(3.0f);
    ASSERT_EQ(r.count(kVoiceIdle), kVoices);
    r.on(62);
    EXPECT_EQ(r.voice_playing(62), 1) << "voice 1 last played 60";
    r.on(78);
    EXPECT_EQ(r.voice_playing(78), 2);
    r.on(10);
    EXPECT_EQ(r.voice_playing(10), 0);
    r.on(11);
    EXPECT_EQ(r.voice_playing(11), 3) << "then the first never-used voice";
}

// With the pedal down, note-off keeps the voice held and marks it sustained. Lifting the pedal
// releases it immediately and clears the mark.
TEST(PolyAlloc, SustainPedal) {
    Rig r;
    r.alloc.set_sustain(r.v(), true);
    r.on(60);
    r.off(60);
    EXPECT_EQ(r.voice(0).state, kVoiceHeld);
    EXPECT_TRUE(r.alloc.sustained(0));
    r.run(0.1f);
    EXPECT_EQ(r.voice(0).state, kVoiceHeld);
    r.alloc.set_sustain(r.v(), false);
    EXPECT_EQ(r.voice(0).state, kVoiceReleased) << "released at pedal up";
    EXPECT_FALSE(r.alloc.sustained(0));
}

// Retriggering a pedal-held key moves it to a fresh voice while the old one declicks.
TEST(PolyAlloc, SameKeyWhileSustainedReusesTheVoice) {
    Rig r;
    r.alloc.set_sustain(r.v(), true);
    r.on(60);
    r.off(60);
    r.run(0.1f);
    r.on(60);
    EXPECT_EQ(r.voice(0).state, kVoiceDeclicking) << "declicked when a free voice exists";
    EXPECT_EQ(r.voice(1).state, kVoiceHeld);
    EXPECT_EQ(r.voice(1).note, 60);

    // No free voice: restarted in place, envelopes from stage 1.
    Rig full;
    full.alloc.set_sustain(full.v(), true);
    full.on(60);
    full.off(60);
    full.run(0.3f);
    // Forcing voices 1..19 into declicking leaves no free voice, so voice 0 is restarted in place.
    // Both envelopes checked go back to stage 1, the serial rises and the sustain mark clears.
    for (int i = 1; i < kVoices; ++i) full.voice(i).state = kVoiceDeclicking;
    const std::uint64_t old_serial = full.alloc.serial(0);
    full.on(60);
    EXPECT_EQ(full.voice(0).state, kVoiceHeld);
    EXPECT_EQ(full.voice(0).eg[0][0].stage, 1);
    EXPECT_EQ(full.voice(0).eg[2][7].stage, 1);
    EXPECT_GT(full.alloc.serial(0), old_serial);
    EXPECT_FALSE(full.alloc.sustained(0));
}

// Solo legato with a 100 ms glide. Key 64 over held key 60 keeps voice 0, its envelope stage and
// its serial. glide_offset starts at 60 - 64 = -4 semitones, reaches about -2 after 50 ms, and is
// 0 with the record inactive after 110 ms in total.
TEST(PolyAlloc, SoloLegatoGlidesTheSameVoice) {
    Rig r;
    r.alloc.set_mode(r.v(), AssignMode::Solo);
    r.mode = {.glide_ms = 100.0f, .assign = AssignMode::Solo, .legato = true};
    r.on(60);
    r.run(0.3f);
    const std::uint8_t stage = r.voice(0).eg[0][0].stage;
    const std::uint64_t serial = r.alloc.serial(0);
    r.on(64);
    EXPECT_EQ(r.alloc.solo_voice(), 0);
    EXPECT_EQ(r.voice(0).note, 64);
    EXPECT_EQ(r.voice(0).eg[0][0].stage, stage) << "no envelope restart";
    EXPECT_EQ(r.alloc.serial(0), serial) << "same generation: not a new note for cooking";
    EXPECT_FLOAT_EQ(r.voice(0).glide_offset, -4.0f);
    r.run(0.05f);
    EXPECT_NEAR(r.voice(0).glide_offset, -2.0f, 0.05f);
    // The increment follows: half-way between C and E.
    EXPECT_NEAR(
        std::log2(static_cast<double>(r.voice(0).inc[0][0]) / r.voice(0).base_inc[0][0]) * 12.0,
        r.voice(0).glide_offset, 1e-3);
    r.run(0.06f);
    EXPECT_EQ(r.voice(0).glide_offset, 0.0f);
    EXPECT_FALSE(r.alloc.glide(0).active);
    // Releasing E while C is held returns to C the same way.
    r.off(64);
    EXPECT_EQ(r.voice(0).note, 60);
    EXPECT_EQ(r.voice(0).state, kVoiceHeld);
    EXPECT_FLOAT_EQ(r.voice(0).glide_offset, 4.0f);
    EXPECT_EQ(r.count(kVoiceDeclicking), 0);
    r.off(60);
    EXPECT_EQ(r.voice(0).state, kVoiceReleased);
}

// Without legato, each new top key starts a fresh voice and declicks the old one. Releasing the
// top key while another is held restarts the held key on a fresh voice.
TEST(PolyAlloc, SoloWithoutLegatoStartsFreshVoices) {
    Rig r;
    r.alloc.set_mode(r.v(), AssignMode::Solo);
    r.mode = {.glide_ms = 0.0f, .assign = AssignMode::Solo, .legato = false};
    r.on(60);
    r.on(64);
    EXPECT_EQ(r.voice(0).state, kVoiceDeclicking);
    EXPECT_EQ(r.voice(1).state, kVoiceHeld);
    EXPECT_EQ(r.alloc.solo_voice(), 1);
    EXPECT_EQ(r.voice(1).eg[0][0].stage, 1);
    r.off(64);  // C still held: a fresh voice for C
    EXPECT_EQ(r.voice(1).state, kVoiceDeclicking);
    ASSERT_TRUE(r.alloc.solo_voice());
    EXPECT_EQ(r.voice(*r.alloc.solo_voice()).note, 60);
    EXPECT_EQ(r.voice(*r.alloc.solo_voice()).state, kVoiceHeld);
    // Glide 0 never activates a glide record.
    for (int i = 0; i < kVoices; ++i) EXPECT_FALSE(r.alloc.glide(i).active);
    // A key not on top leaves the voice alone.
    r.on(67);
    r.off(60);
    EXPECT_EQ(r.voice(*r.alloc.solo_voice()).note, 67);
    EXPECT_EQ(r.alloc.held_key_count(), 1);
}

// A bend of 2 semitones reaches both the sounding voice and the voice started afterwards. Each
// increment ratio must equal 2^(2/12), about 1.1225.
TEST(PolyAlloc, BendReachesEveryVoiceIncludingLaterOnes) {
    Rig r;
    r.on(60);
    r.alloc.set_bend(r.v(), 2.0f);  // host bend +1 x 2 semitones
    r.on(67);
    for (int i : {0, 1})
        EXPECT_NEAR(static_cast<double>(r.voice(i).inc[0][0]) / r.voice(i).base_inc[0][0],
                    std::exp2(2.0 / 12.0), 1e-6);
}

// all_notes_off releases both the pedal-held voice and the key-held voice and drops the sustain
// mark. Switching to Solo releases the polyphonic voice on 64 and leaves no solo voice.
TEST(PolyAlloc, AllNotesOffAndModeChange) {
    Rig r;
    r.alloc.set_sustain(r.v(), true);
    r.on(60);
    r.off(60);
    r.on(62);
    r.alloc.all_notes_off(r.v());
    EXPECT_EQ(r.voice(0).state, kVoiceReleased) << "pedal-held voice released";
    EXPECT_EQ(r.voice(1).state, kVoiceReleased);
    EXPECT_FALSE(r.alloc.sustained(0));
    r.on(64);
    r.alloc.set_mode(r.v(), AssignMode::Solo);
    // If no voice plays 64, the ternary yields 0, which fails against kVoiceReleased.
    EXPECT_EQ(r.voice_playing(64) >= 0 ? r.voice(r.voice_playing(64)).state : 0, kVoiceReleased);
    EXPECT_FALSE(r.alloc.solo_voice());
}

// Once a voice ends, its serial becomes the largest uint64, and the solo voice is cleared.
// clear(4) then resets every voice to idle at 4 ticks per sample.
TEST(PolyAlloc, IdleVoicesAreRetired) {
    Rig r;
    r.alloc.set_mode(r.v(), AssignMode::Solo);
    r.mode.assign = AssignMode::Solo;
    r.on(60);
    EXPECT_EQ(r.alloc.serial(0), 1u);
    r.off(60);
    r.run(3.0f);
    EXPECT_EQ(r.voice(0).state, kVoiceIdle);
    EXPECT_EQ(r.alloc.serial(0), std::numeric_limits<std::uint64_t>::max());
    EXPECT_FALSE(r.alloc.solo_voice());
    // After clear every voice is idle at the oversampling factor.
    r.alloc.clear(r.v(), 4);
    for (int i = 0; i < kVoices; ++i) {
        EXPECT_EQ(r.voice(i).state, kVoiceIdle);
        EXPECT_EQ(r.voice(i).ticks_per_sample, 4);
    }
}

}  // namespace
}  // namespace ostrel::engine
