#pragma once
// Note and controller events handed to the engine's `note`, and the transport record handed
// to its `transport`. Both are built on the audio thread from the host's events.

#include <cstdint>

namespace quillet::bridge {

enum class NoteKind : uint8_t {
    NoteOn = 0,     // channel, key, velocity 0..1
    NoteOff = 1,    // channel, key, release velocity 0..1
    PitchBend = 2,  // channel, bend -1..1
    OtherMidi = 3,  // status, data1, data2 unchanged
    None = 4,       // not a note event
};

struct NoteEvent {
    NoteKind kind = NoteKind::None;
    uint8_t channel = 0;  // 0..15
    uint8_t key = 0;      // 0..127
    float velocity = 0.0f;
    float bend = 0.0f;   // PitchBend: -1 (full down) .. +1 (full up)
    uint8_t status = 0;  // OtherMidi: the raw bytes
    uint8_t data1 = 0;
    uint8_t data2 = 0;

    static constexpr NoteEvent none() { return {}; }
    static constexpr NoteEvent note_on(uint8_t channel, uint8_t key, float velocity) {
        NoteEvent e;
        e.kind = NoteKind::NoteOn;
        e.channel = channel;
        e.key = key;
        e.velocity = velocity;
        return e;
    }
    static constexpr NoteEvent note_off(uint8_t channel, uint8_t key, float velocity) {
        NoteEvent e = note_on(channel, key, velocity);
        e.kind = NoteKind::NoteOff;
        return e;
    }

    // Decodes one MIDI 1.0 channel message.
    static NoteEvent from_midi(uint8_t status, uint8_t data1, uint8_t data2) noexcept;
};

// Host transport as the engine sees it; the defaults stand when the host gives none.
struct Transport {
    double tempo = 120.0;        // beats per minute
    double song_position = 0.0;  // beats
    uint16_t tsig_num = 4;       // time signature numerator
    uint16_t tsig_denom = 4;     // time signature denominator
    bool playing = false;
};

}  // namespace quillet::bridge
