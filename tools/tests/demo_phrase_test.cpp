/*
 * Checks the built-in demo score: about ten seconds long, every event inside that span, note-ons
 * and note-offs balanced, and a polyphony peak between 5 and 20. It also counts pitch-bend
 * messages (status 0xE0 on any channel) and mod-wheel messages (controller 1 on channel 1).
 */
#include "tools/render/demo_phrase.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ostrel::render {
namespace {

TEST(DemoPhrase, TenSecondsWithChordsMelodyBendAndModWheel) {
    const Score s = demo_phrase();
    EXPECT_NEAR(s.end_seconds, 10.0, 1.0);
    int ons = 0, offs = 0, bends = 0, mod_wheel = 0, max_poly = 0, poly = 0;
    for (const ScoreEvent& e : s.events) {
        EXPECT_GE(e.seconds, 0.0);
        EXPECT_LE(e.seconds, s.end_seconds);
        // poly goes up on each note-on and down on each note-off, so max_poly is the largest
        // number of notes held at once.
        if (e.kind == ScoreEventKind::note_on) ++ons, max_poly = std::max(max_poly, ++poly);
        if (e.kind == ScoreEventKind::note_off) ++offs, --poly;
        if (e.kind == ScoreEventKind::midi && (e.midi[0] & 0xF0) == 0xE0) ++bends;
        if (e.kind == ScoreEventKind::midi && e.midi[0] == 0xB0 && e.midi[1] == 1) ++mod_wheel;
    }
    EXPECT_EQ(ons, offs);
    EXPECT_EQ(poly, 0);
    EXPECT_GE(max_poly, 5);   // chords under a melody
    EXPECT_LE(max_poly, 20);  // within the instrument's voices
    EXPECT_GT(bends, 10);
    EXPECT_GT(mod_wheel, 10);
    // The bend returns to the centre.
    for (auto it = s.events.rbegin(); it != s.events.rend(); ++it) {
        if (it->kind == ScoreEventKind::midi && (it->midi[0] & 0xF0) == 0xE0) {
            // The two 7-bit data bytes form the 14-bit bend value, and 8192 is its centre.
            EXPECT_EQ(it->midi[1] | (it->midi[2] << 7), 8192);
            break;
        }
    }
}

}  // namespace
}  // namespace ostrel::render
