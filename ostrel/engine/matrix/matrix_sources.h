// Per-voice inputs of the matrix sources and their conversion into source lane vectors.
// Filled by cooking once per voice and engine block, audio thread.
#pragma once

#include <cstdint>

#include "ostrel/engine/matrix/route_eval.h"

namespace ostrel::engine {

// What the engine knows about one voice at the start of a block, in plain units.
struct MatrixSourceInputs {
    float lfo1 = 0.0f;                // global LFO 1 value, -1..1
    LaneValues lfo2{};                // this voice's LFO 2 lane values, -1..1
    float pitch_eg_semitones = 0.0f;  // lane 0's pitch-envelope output, semitones
    float peg_depth = 0.0f;           // pitch EG depth parameter, semitones
    float mod_env = 0.0f;             // mod envelope output, 0..1
    float mod_wheel = 0.0f;           // 0..1
    float aftertouch = 0.0f;          // channel pressure, 0..1
    int velocity = 0;                 // note velocity 0..127
    int note = 0;                     // MIDI note 0..127
    int density = 1;                  // sounding lanes 1..8
    LaneValues lane_offset{};         // unison position -1..1 per lane (0 beyond density)
    float stack_spread = 0.0f;        // stack spread parameter of the voice
    float spread_mod = 0.0f;          // smoothed Stack Spread modulation of the previous block
    LaneValues lane_random{};         // per-lane random value fixed at note start, 0..1
};

// Source lanes in source-index order:
//   LFO 1, Mod Wheel, Aftertouch, Mod Env: the same value in every lane;
//   LFO 2 and Voice Rand: the lane's own value;
//   Pitch EG: pitch-envelope semitones / depth in every lane (0 when |depth| <= 1e-6);
//   Velocity and Key: value / 127 (inputs clamped to 0..127);
//   Voice Idx: lane / 7 for sounding lanes, 0 for silent lanes (density clamped to 1..8);
//   Voice Spread: lane offset x stack spread x (1 + spread modulation).
void fill_matrix_sources(const MatrixSourceInputs& in, MatrixSources& out) noexcept;

// Writes only the sources whose bit (1 << source index) is set in `mask`, leaving the other
// lanes of `out` as they are, and returns true when any written lane value differs (bitwise)
// from what `out` held. Cooking keeps `out` per voice to notice when the rows can stand.
bool update_matrix_sources(const MatrixSourceInputs& in, MatrixSources& out,
                           std::uint32_t mask) noexcept;

}  // namespace ostrel::engine
