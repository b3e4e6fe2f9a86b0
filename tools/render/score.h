#pragma once
// A score: what ostrel-render plays, whatever it was read from (a Standard MIDI File,
// a note list or the built-in demo phrase). Times are in seconds from the start of the
// render; the host turns them into sample frames at the render rate.

#include <cstdint>
#include <vector>

namespace ostrel::render {

enum class ScoreEventKind : uint8_t {
    note_on,   // CLAP note on: channel, key, velocity 0..1
    note_off,  // CLAP note off: channel, key, velocity 0..1
    midi,      // any other channel message, as three MIDI bytes (status, data1, data2)
};

struct ScoreEvent {
    double seconds = 0.0;
    ScoreEventKind kind = ScoreEventKind::midi;
    uint8_t channel = 0;    // 0..15
    uint8_t key = 0;        // 0..127, notes only
    float velocity = 0.0f;  // 0..1, notes only
    uint8_t midi[3] = {0, 0, 0};
};

// A tempo in force from `seconds` on, in beats (quarter notes) per minute.
struct TempoChange {
    double seconds = 0.0;
    double bpm = 120.0;
};

struct Score {
    // Sorted by time; at equal times note-offs come first, the rest keep their order
    // (see sort_score), so a key released and struck again at one instant plays again.
    std::vector<ScoreEvent> events;
    // Sorted by time; the first entry is at 0 s. Never empty once built by a reader.
    std::vector<TempoChange> tempo = {TempoChange{}};
    uint16_t time_sig_num = 4;
    uint16_t time_sig_den = 4;
    // Where the music ends (last note end, or the end of the last MIDI track), seconds.
    double end_seconds = 0.0;
};

// Stable sort of the events by time, note-offs first among equal times.
void sort_score(Score& score);

// Tempo in force at `seconds`, and the song position in beats at that time.
double tempo_at(const Score& score, double seconds);
double beats_at(const Score& score, double seconds);

// Makes MIDI channel message bytes into a score event: 0x9n with velocity > 0 becomes a
// note on, 0x8n and 0x9n with velocity 0 a note off, anything else stays MIDI.
ScoreEvent score_event_from_midi(double seconds, uint8_t status, uint8_t data1, uint8_t data2);

}  // namespace ostrel::render
