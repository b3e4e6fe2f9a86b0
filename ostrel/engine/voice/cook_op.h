#pragma once
// Note-start preparation of one operator (frequency, amplitude, envelope constants) and the
// conversion of pitch offsets into phase increments. Audio thread; called at note start, on
// legato retarget, and (apply_pitch_mult) whenever pitch offsets move.

#include <cstdint>

#include "ostrel/engine/voice/stack.h"

namespace ostrel::engine {

// Velocity term of an operator's level in 1/256 octave units (0 at Vel Sens 0).
int velocity_term(int velocity, int vel_sens) noexcept;
// Operator amplitude (1.0 at level 99 without scaling) for a level, key-scaling offset, velocity
// term and EG curve.
float operator_amplitude(int level, int ks_offset, int vel_term, EgCurve curve) noexcept;
// Operator frequency in Hz at a note (ratio mode) or fixed.
double operator_frequency(const OpParams& op, int note) noexcept;

// Prepares operator op (0..5) of the stack: frequency, base increments of all 8 lanes (lane
// offsets times stack detune in cents), amplitude and the 8 lane envelopes' constants.
void cook_op(Stack& stack, int op, const OpParams& params, int note, int velocity,
             double stack_rate, double pitch_multiplier, float stack_detune_cents) noexcept;

// inc = base_inc x 2^(semitones / 12) from the operator, pitch-envelope, bend, glide, global and
// lane-detune offsets; carriers fade out between 0.45 and 0.49 of the stack rate. Only the
// sounding lanes (below the density) are updated.
void apply_pitch_mult(Stack& stack) noexcept;

}  // namespace ostrel::engine
