/*
 * Turns one MIDI channel message into a NoteEvent; a first byte without its top bit is not a
 * status and gives none(). Data bytes are masked to 7 bits before use.
 */
#include "quillet-bridge/note_event.h"

namespace quillet::bridge {

NoteEvent NoteEvent::from_midi(uint8_t status, uint8_t data1, uint8_t data2) noexcept {
    if ((status & 0x80u) == 0) return none();
    const uint8_t channel = status & 0x0Fu;
    const uint8_t key = data1 & 0x7Fu;
    const float velocity = static_cast<float>(data2 & 0x7Fu) / 127.0f;
    switch (status & 0xF0u) {
        case 0x80:
            return note_off(channel, key, velocity);
        case 0x90:
            // A note-on with velocity 0 counts as a note-off with release velocity 0.
            return (data2 & 0x7Fu) == 0 ? note_off(channel, key, 0.0f)
                                        : note_on(channel, key, velocity);
        case 0xE0: {
            const int b = (data2 & 0x7F) * 128 + (data1 & 0x7F);
            const int x = b - 8192;
            NoteEvent e;
            e.kind = NoteKind::PitchBend;
            e.channel = channel;
            // Separate divisors let both ends reach exactly ±1: b = 16383 gives 8191/8191 = 1, b =
            // 0 gives −8192/8192 = −1.
            e.bend = b >= 8192 ? static_cast<float>(x) / 8191.0f : static_cast<float>(x) / 8192.0f;
            return e;
        }
        default: {
            NoteEvent e;
            e.kind = NoteKind::OtherMidi;
            e.channel = channel;
            e.status = status;
            e.data1 = data1;
            e.data2 = data2;
            return e;
        }
    }
}

}  // namespace quillet::bridge
