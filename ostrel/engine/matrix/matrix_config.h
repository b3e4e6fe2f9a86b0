// Limits and row numbering of the modulation matrix. Every matrix buffer is sized from these.
#pragma once

#include <cstdint>

#include "ostrel/engine/engine_limits.h"
#include "tolvane-dsp/simd4.h"

namespace ostrel::engine {

// Lane groups of 4 (4-wide vectors of the shared vocabulary) are the unit of matrix arithmetic.
namespace simd4 = tolvane::dsp::simd4;
using simd4::F4;
using simd4::I4;

struct MatrixConfig {
    static constexpr int slots = 16;           // matrix slots in a patch
    static constexpr int route_capacity = 16;  // compiled routes, at most one per slot
    static constexpr int sources = 11;         // source indices 0..10 (list value - 1)
    static constexpr int dest_rows = 51;       // destination rows 0..50 (list value - 1)
    static constexpr int curves = 12;          // curve list values 0..11
    static constexpr int operators = 6;
    static constexpr int bank_rows =
        8;  // pitch smoothing: Op 1..6 Pitch, Global Pitch, LFO 2 Phase
    static constexpr int glyph_points = 97;
};

static_assert(MatrixConfig::route_capacity >= MatrixConfig::slots,
              "every slot must fit in the compiled route list");
static_assert(kLaneGroup == 4, "matrix arithmetic runs on 4-wide lane groups");
static_assert(MatrixConfig::dest_rows <= 64, "routed rows are tracked in a 64-bit mask");

// Destination row indices (destination list value - 1). `op` is the 0-based operator.
struct MatrixDestRow {
    static constexpr int op_pitch(int op) { return 3 * op; }
    static constexpr int op_level(int op) { return 3 * op + 1; }
    static constexpr int op_pan(int op) { return 3 * op + 2; }
    static constexpr int global_pitch = 18;
    static constexpr int lfo1_rate = 19;
    static constexpr int lfo2_rate = 20;
    static constexpr int lfo2_phase = 21;
    static constexpr int stack_detune = 22;
    static constexpr int stack_spread = 23;
    static constexpr int delay_mix = 24;
    static constexpr int reverb_mix = 25;
    static constexpr int feedback = 26;
    static constexpr int cutoff = 27;
    static constexpr int resonance = 28;
    static constexpr int op_stack_pitch(int op) { return 29 + op; }
    static constexpr int op_phase(int op) { return 35 + op; }
    static constexpr int filter_drive = 41;
    static constexpr int global_eg_rate = 42;
    static constexpr int op_eg_rate(int op) { return 43 + op; }
    static constexpr int pitch_eg_rate = 49;
    static constexpr int mod_env_rate = 50;
};

static_assert(MatrixDestRow::mod_env_rate == MatrixConfig::dest_rows - 1);

// Source indices (source list value - 1) of the per-voice source lanes.
struct MatrixSourceIndex {
    static constexpr int lfo1 = 0;
    static constexpr int lfo2 = 1;
    static constexpr int pitch_eg = 2;
    static constexpr int mod_env = 3;
    static constexpr int mod_wheel = 4;
    static constexpr int aftertouch = 5;
    static constexpr int velocity = 6;
    static constexpr int key = 7;
    static constexpr int voice_idx = 8;
    static constexpr int voice_spread = 9;
    static constexpr int voice_rand = 10;
};

static_assert(MatrixSourceIndex::voice_rand == MatrixConfig::sources - 1);

}  // namespace ostrel::engine
