#include "tools/render/demo_phrase.h"

#include <algorithm>
#include <cmath>

namespace ostrel::render {
namespace {

constexpr double beat = 0.5;  // seconds per beat at 120 BPM

void note(Score& s, int key, int velocity, double start_beats, double length_beats) {
    ScoreEvent on;
    on.seconds = start_beats * beat;
    on.kind = ScoreEventKind::note_on;
    on.key = static_cast<uint8_t>(key);
    on.velocity = static_cast<float>(velocity) / 127.0f;
    ScoreEvent off = on;
    off.seconds = (start_beats + length_beats) * beat;
    off.kind = ScoreEventKind::note_off;
    off.velocity = 0.0f;
    s.events.push_back(on);
    s.events.push_back(off);
}

void chord(Score& s, std::initializer_list<int> keys, int velocity, double start_beats,
           double length_beats) {
    for (int k : keys) note(s, k, velocity, start_beats, length_beats);
}

void midi(Score& s, double at_beats, uint8_t status, uint8_t d1, uint8_t d2) {
    s.events.push_back(score_event_from_midi(at_beats * beat, status, d1, d2));
}

// A controller or bend curve from `from` to `to` over [start, end) beats, 32 steps per beat.
template <class Emit>
void sweep(double start_beats, double end_beats, double from, double to, Emit emit) {
    const int steps = std::max(1, static_cast<int>((end_beats - start_beats) * 32));
    for (int i = 0; i <= steps; ++i) {
        const double x = static_cast<double>(i) / steps;
        const double shaped = 0.5 - 0.5 * std::cos(x * 3.141592653589793);  // eased
        emit(start_beats + (end_beats - start_beats) * x, from + (to - from) * shaped);
    }
}

}  // namespace

Score demo_phrase() {
    Score s;
    s.tempo = {TempoChange{0.0, 120.0}};

    // Chords: Am9, Fmaj7, C/E, G6 (four beats each), then a held Am(add9) from beat 16.
    chord(s, {45, 60, 64, 67, 71}, 78, 0.0, 3.9);
    chord(s, {41, 57, 60, 64, 67}, 74, 4.0, 3.9);
    chord(s, {40, 55, 60, 64, 67}, 76, 8.0, 3.9);
    chord(s, {43, 55, 59, 62, 64}, 72, 12.0, 2.0);  // released early: the bend plays alone
    chord(s, {33, 45, 60, 64, 71}, 84, 16.0, 3.5);

    // Melody: (key, start beat, length in beats, velocity).
    struct M {
        int key;
        double start, length;
        int velocity;
    };
    constexpr M melody[] = {
        {76, 0.0, 1.0, 96},  {79, 1.0, 0.5, 88},   {81, 1.5, 1.5, 100},  {79, 3.0, 1.0, 84},
        {77, 4.0, 0.5, 92},  {76, 4.5, 0.5, 86},   {72, 5.0, 2.0, 98},   {74, 7.0, 1.0, 80},
        {76, 8.0, 1.5, 104}, {79, 9.5, 0.5, 90},   {84, 10.0, 2.0, 110}, {83, 12.0, 1.0, 96},
        {81, 13.0, 1.0, 92}, {79, 14.0, 2.0, 100}, {81, 16.0, 3.5, 106},
    };
    for (const M& m : melody) note(s, m.key, m.velocity, m.start, m.length);

    // Mod wheel swell over bars two and three, back to rest before the bend.
    sweep(4.0, 8.0, 0.0, 110.0,
          [&](double at, double v) { midi(s, at, 0xB0, 1, static_cast<uint8_t>(std::lround(v))); });
    sweep(8.0, 12.0, 110.0, 0.0,
          [&](double at, double v) { midi(s, at, 0xB0, 1, static_cast<uint8_t>(std::lround(v))); });

    // Pitch bend on the lone G5 (beats 14..16): up by most of the bend range and back.
    auto bend = [&](double at, double v) {
        const int b = std::clamp(static_cast<int>(std::lround(8192.0 + v * 8191.0)), 0, 16383);
        midi(s, at, 0xE0, static_cast<uint8_t>(b & 0x7F), static_cast<uint8_t>(b >> 7));
    };
    sweep(14.25, 14.75, 0.0, 0.9, bend);
    sweep(15.25, 15.9, 0.9, 0.0, bend);

    // Sustain pedal held through the last chord, lifted as it ends.
    midi(s, 16.05, 0xB0, 64, 127);
    midi(s, 19.5, 0xB0, 64, 0);

    s.end_seconds = 20.0 * beat;
    sort_score(s);
    return s;
}

}  // namespace ostrel::render
