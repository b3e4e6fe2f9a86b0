/*
 * Checks how NoteEvent::from_midi turns a MIDI status byte and two data bytes into a typed event.
 * Note on and note off carry a 7-bit key and a velocity scaled by 1/127, and pitch bend is a
 * 14-bit value scaled to -1..1. Other channel messages pass through, and bytes without the status
 * bit give None.
 */
#include "quillet-bridge/note_event.h"

#include <gtest/gtest.h>

namespace quillet::bridge {
namespace {

struct MidiCase {
    uint8_t status, data1, data2;
    NoteKind kind;
    uint8_t channel, key;
    float velocity, bend;
};

TEST(NoteEvent, FromMidi) {
    // In row two, 0x93 is note on for channel 3, and key 0xBC masked to 7 bits is 0x3C, which is
    // 60. Pitch bend takes data1 as the low 7 bits and data2 as the high 7 bits: 0x7F,0x7F is
    // 16383 and reads +1, 0,0 reads -1, and 0x00,0x40 is the centre 8192, which reads 0.
    const MidiCase cases[] = {
        {0x90, 60, 100, NoteKind::NoteOn, 0, 60, 100.0f / 127.0f, 0.0f},
        {0x93, 0xBC, 127, NoteKind::NoteOn, 3, 60, 1.0f, 0.0f},  // key masked to 7 bits
        {0x90, 60, 0, NoteKind::NoteOff, 0, 60, 0.0f, 0.0f},     // velocity 0 releases
        {0x8F, 61, 64, NoteKind::NoteOff, 15, 61, 64.0f / 127.0f, 0.0f},
        {0xE0, 0x7F, 0x7F, NoteKind::PitchBend, 0, 0, 0.0f, 1.0f},
        {0xE1, 0x00, 0x00, NoteKind::PitchBend, 1, 0, 0.0f, -1.0f},
        {0xE0, 0x00, 0x40, NoteKind::PitchBend, 0, 0, 0.0f, 0.0f},
        {0x40, 60, 100, NoteKind::None, 0, 0, 0.0f, 0.0f},  // no status bit
    };
    for (const auto& c : cases) {
        const NoteEvent e = NoteEvent::from_midi(c.status, c.data1, c.data2);
        SCOPED_TRACE(testing::Message()
                     << std::hex << int(c.status) << " " << int(c.data1) << " " << int(c.data2));
        EXPECT_EQ(e.kind, c.kind);
        // A None result has no channel or payload to compare, so only its kind is checked.
        if (c.kind == NoteKind::None) continue;
        EXPECT_EQ(e.channel, c.channel);
        if (c.kind == NoteKind::PitchBend) {
            EXPECT_FLOAT_EQ(e.bend, c.bend);
        } else {
            EXPECT_EQ(e.key, c.key);
            EXPECT_FLOAT_EQ(e.velocity, c.velocity);
        }
    }
}

// Control change (0xB2) and channel pressure (0xD0) come out as OtherMidi with their raw status
// and data bytes unchanged.
TEST(NoteEvent, OtherMessagesPassThroughUnchanged) {
    const NoteEvent cc = NoteEvent::from_midi(0xB2, 64, 127);
    EXPECT_EQ(cc.kind, NoteKind::OtherMidi);
    EXPECT_EQ(cc.status, 0xB2);
    EXPECT_EQ(cc.data1, 64);
    EXPECT_EQ(cc.data2, 127);
    const NoteEvent at = NoteEvent::from_midi(0xD0, 90, 0);
    EXPECT_EQ(at.kind, NoteKind::OtherMidi);
    EXPECT_EQ(at.data1, 90);
}

}  // namespace
}  // namespace quillet::bridge
