/*
 * Puts a score's events and tempo changes in time order, reads the tempo and beat position at any
 * time from the tempo list, and turns raw MIDI channel bytes into score events. tempo_at and
 * beats_at stop at the first change after the asked time, so they rely on the order sort_score
 * leaves.
 */
#include "tools/render/score.h"

#include <algorithm>

namespace ostrel::render {

void sort_score(Score& score) {
    std::stable_sort(score.events.begin(), score.events.end(),
                     [](const ScoreEvent& a, const ScoreEvent& b) {
                         if (a.seconds != b.seconds) return a.seconds < b.seconds;
                         const bool a_off = a.kind == ScoreEventKind::note_off;
                         const bool b_off = b.kind == ScoreEventKind::note_off;
                         // Only a note-off placed before a non-note-off counts as less; every
                         // other pair at one time compares equal, and stable_sort keeps their
                         // input order.
                         return a_off && !b_off;
                     });
    std::stable_sort(
        score.tempo.begin(), score.tempo.end(),
        [](const TempoChange& a, const TempoChange& b) { return a.seconds < b.seconds; });
}

double tempo_at(const Score& score, double seconds) {
    double bpm = 120.0;
    for (const TempoChange& t : score.tempo) {
        if (t.seconds > seconds) break;
        bpm = t.bpm;
    }
    return bpm;
}

double beats_at(const Score& score, double seconds) {
    double beats = 0.0;
    double at = 0.0;
    double bpm = 120.0;
    for (const TempoChange& t : score.tempo) {
        if (t.seconds > seconds) break;
        beats += (t.seconds - at) * bpm / 60.0;
        at = t.seconds;
        bpm = t.bpm;
    }
    return beats + (seconds - at) * bpm / 60.0;
}

ScoreEvent score_event_from_midi(double seconds, uint8_t status, uint8_t data1, uint8_t data2) {
    ScoreEvent e;
    e.seconds = seconds;
    e.channel = status & 0x0F;
    const uint8_t kind = status & 0xF0;
    // Velocity 100 on 0x9n gives 100/127, about 0.79; 0x9n with velocity 0 falls to the note-off
    // branch with velocity 0.
    if (kind == 0x90 && data2 > 0) {
        e.kind = ScoreEventKind::note_on;
        e.key = data1 & 0x7F;
        e.velocity = static_cast<float>(data2 & 0x7F) / 127.0f;
    } else if (kind == 0x80 || kind == 0x90) {
        e.kind = ScoreEventKind::note_off;
        e.key = data1 & 0x7F;
        e.velocity = kind == 0x80 ? static_cast<float>(data2 & 0x7F) / 127.0f : 0.0f;
    } else {
        e.kind = ScoreEventKind::midi;
        e.midi[0] = status;
        e.midi[1] = data1 & 0x7F;
        e.midi[2] = data2 & 0x7F;
    }
    return e;
}

}  // namespace ostrel::render
