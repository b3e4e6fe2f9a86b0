#pragma once
// Keyboard scaling of an operator: the level offset around a break point and the envelope rate
// factor. Pure functions, used at note start and by the editor's key-scaling graph.

namespace ostrel::engine {

// Key-scaling curves: 0 "-Lin", 1 "+Lin", 2 "-Exp", 3 "+Exp".
enum KsCurve : int { kKsNegLin = 0, kKsPosLin = 1, kKsNegExp = 2, kKsPosExp = 3 };

// Signed level offset in output-level units for note (0..127) against break point (MIDI note).
// Left side applies more than 4 semitones below the break point, the right side otherwise.
int ks_level_offset(int note, int break_point, int left_depth, int left_curve, int right_depth,
                    int right_curve) noexcept;

// Envelope rate factor 2^((ks_rate / 7) * ((note - 57) / 12) * 0.5); ks_rate 0..7.
float ks_rate_factor(int note, int ks_rate) noexcept;

}  // namespace ostrel::engine
