/*
 * Checks EventSchedule, which turns a score's times in seconds into sample frames at a given rate
 * and hands out, for each block, the events that fall inside it. It also checks
 * score_event_from_midi, which turns raw MIDI bytes into note or MIDI score events.
 */
#include "tools/render/event_schedule.h"

#include <gtest/gtest.h>

#include "tools/render/note_spec.h"

namespace ostrel::render {
namespace {

// Walking 256-frame blocks from 0 to 50000 must yield each event exactly once, inside its own
// block and in frame order. For example, note 60 gives an on at frame 0 and an off at 48000.
TEST(EventSchedule, BlocksHandOutEveryEventOnceAtItsFrame) {
    auto score = parse_note_spec("60:100:0:1,62:100:0.0104:0.5,64:100:0.5:0.51");
    ASSERT_TRUE(score);
    EventSchedule schedule(*score, 48000.0);
    // 0.0104 s = 499.2 frames -> 499; 0.5104 s -> 24499; 1.01 s -> 48480.
    const std::vector<uint64_t> frames = {0, 499, 24000, 24499, 48000, 48480};
    std::vector<uint64_t> seen;
    for (uint64_t start = 0; start < 50000; start += 256) {
        for (const ScheduledEvent& e : schedule.take_block(start, 256)) {
            EXPECT_GE(e.frame, start);
            EXPECT_LT(e.frame, start + 256);
            seen.push_back(e.frame);
        }
    }
    EXPECT_EQ(seen, frames);
}

// 1.00004 s × 8000 = 8000.32, which lands on frame 8000, the same frame as the release.
TEST(EventSchedule, ReleaseComesFirstWhenTwoTimesRoundToOneFrame) {
    // At 8000 Hz the restrike at 1.00004 s and the release at 1.0 s fall on frame 8000.
    Score s;
    s.events.push_back(score_event_from_midi(0.0, 0x90, 60, 100));
    s.events.push_back(score_event_from_midi(1.00004, 0x90, 60, 100));
    s.events.push_back(score_event_from_midi(1.0, 0x80, 60, 0));
    // sort_score alone puts the release first, because its time is earlier.
    sort_score(s);
    ASSERT_EQ(s.events[1].kind, ScoreEventKind::note_off);
    std::swap(s.events[1], s.events[2]);  // as if an input had them the wrong way round
    EventSchedule schedule(s, 8000.0);
    // The block 7936..8063 holds frame 8000. Even though the events were swapped back, the
    // schedule emits the note-off before the note-on, so a restrike on the same frame is never cut
    // off by its own release.
    auto block = schedule.take_block(7936, 128);
    ASSERT_EQ(block.size(), 2u);
    EXPECT_EQ(block[0].event.kind, ScoreEventKind::note_off);
    EXPECT_EQ(block[1].event.kind, ScoreEventKind::note_on);
}

TEST(EventSchedule, MidiBytesBecomeNotesOrStayMidi) {
    // The low nibble of the status byte is the channel, and the velocity is scaled by 127, so 127
    // becomes 1.0.
    const ScoreEvent on = score_event_from_midi(0.0, 0x93, 61, 127);
    EXPECT_EQ(on.kind, ScoreEventKind::note_on);
    EXPECT_EQ(on.channel, 3);
    EXPECT_FLOAT_EQ(on.velocity, 1.0f);
    // A note-on with velocity 0 counts as a release.
    EXPECT_EQ(score_event_from_midi(0.0, 0x93, 61, 0).kind, ScoreEventKind::note_off);
    const ScoreEvent off = score_event_from_midi(0.0, 0x85, 61, 64);
    EXPECT_EQ(off.kind, ScoreEventKind::note_off);
    EXPECT_NEAR(off.velocity, 64 / 127.0f, 1e-6);
    const ScoreEvent bend = score_event_from_midi(0.0, 0xE1, 0x7F, 0x7F);
    EXPECT_EQ(bend.kind, ScoreEventKind::midi);
    EXPECT_EQ(bend.midi[0], 0xE1);
    EXPECT_EQ(bend.midi[1], 0x7F);
}

}  // namespace
}  // namespace ostrel::render
