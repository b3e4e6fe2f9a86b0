// Fixed tables of the modulation matrix: source, destination and curve lists with their
// labels, depth scales and curve maths. Pure data and pure functions, usable from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "ostrel/engine/matrix/matrix_config.h"

namespace ostrel::engine {

// How a slot's depth (-1..1) becomes the amount added to a destination row at full source.
enum class DepthScale : std::uint8_t {
    unit,       // depth x 1
    semitones,  // depth^3 x 24 semitones (pitch destinations)
    octaves,    // depth x 4 octaves (rates, cutoff, drive)
    feedback,   // depth x 7 (feedback amount)
};

struct MatrixDestInfo {
    std::string_view label;
    DepthScale scale;
};

struct MatrixCurveInfo {
    std::string_view label;
    std::uint8_t family;  // 0 plain, 1 "Bipolar" (2x - 1), 2 "Abs", 3 "Unipolar" ((x + 1) / 2)
    std::uint8_t shape;   // 0 unchanged, 1 "Exp" y|y|, 2 "Log" sign(y) sqrt|y|
};

// Source list, by list value; 0 "—" is no source.
inline constexpr std::array<std::string_view, MatrixConfig::sources + 1> matrix_source_labels{
    "—",          "LFO 1",    "LFO 2", "Pitch EG",  "Mod Env",      "Mod Wheel",
    "Aftertouch", "Velocity", "Key",   "Voice Idx", "Voice Spread", "Voice Rand",
};

// Destination list, by list value; 0 "—" is no destination. Row index = value - 1.
inline constexpr std::array<MatrixDestInfo, MatrixConfig::dest_rows + 1> matrix_dests{{
    {"—", DepthScale::unit},
    {"Op 1 Pitch", DepthScale::semitones},
    {"Op 1 Level", DepthScale::unit},
    {"Op 1 Pan", DepthScale::unit},
    {"Op 2 Pitch", DepthScale::semitones},
    {"Op 2 Level", DepthScale::unit},
    {"Op 2 Pan", DepthScale::unit},
    {"Op 3 Pitch", DepthScale::semitones},
    {"Op 3 Level", DepthScale::unit},
    {"Op 3 Pan", DepthScale::unit},
    {"Op 4 Pitch", DepthScale::semitones},
    {"Op 4 Level", DepthScale::unit},
    {"Op 4 Pan", DepthScale::unit},
    {"Op 5 Pitch", DepthScale::semitones},
    {"Op 5 Level", DepthScale::unit},
    {"Op 5 Pan", DepthScale::unit},
    {"Op 6 Pitch", DepthScale::semitones},
    {"Op 6 Level", DepthScale::unit},
    {"Op 6 Pan", DepthScale::unit},
    {"Global Pitch", DepthScale::semitones},
    {"LFO 1 Rate", DepthScale::octaves},
    {"LFO 2 Rate", DepthScale::octaves},
    {"LFO 2 Phase", DepthScale::unit},
    {"Stack Detune", DepthScale::unit},
    {"Stack Spread", DepthScale::unit},
    {"Delay Mix", DepthScale::unit},
    {"Reverb Mix", DepthScale::unit},
    {"Feedback", DepthScale::feedback},
    {"Cutoff", DepthScale::octaves},
    {"Resonance", DepthScale::unit},
    {"Op 1 Stack Pitch", DepthScale::semitones},
    {"Op 2 Stack Pitch", DepthScale::semitones},
    {"Op 3 Stack Pitch", DepthScale::semitones},
    {"Op 4 Stack Pitch", DepthScale::semitones},
    {"Op 5 Stack Pitch", DepthScale::semitones},
    {"Op 6 Stack Pitch", DepthScale::semitones},
    {"Op 1 Phase", DepthScale::unit},
    {"Op 2 Phase", DepthScale::unit},
    {"Op 3 Phase", DepthScale::unit},
    {"Op 4 Phase", DepthScale::unit},
    {"Op 5 Phase", DepthScale::unit},
    {"Op 6 Phase", DepthScale::unit},
    {"Filter Drive", DepthScale::octaves},
    {"Global EG Rate", DepthScale::octaves},
    {"Op 1 EG Rate", DepthScale::octaves},
    {"Op 2 EG Rate", DepthScale::octaves},
    {"Op 3 EG Rate", DepthScale::octaves},
    {"Op 4 EG Rate", DepthScale::octaves},
    {"Op 5 EG Rate", DepthScale::octaves},
    {"Op 6 EG Rate", DepthScale::octaves},
    {"Pitch EG Rate", DepthScale::octaves},
    {"Mod Env Rate", DepthScale::octaves},
}};

// Curve list, by list value: family = value / 3, shape = value mod 3.
inline constexpr std::array<MatrixCurveInfo, MatrixConfig::curves> matrix_curves{{
    {"Lin", 0, 0},
    {"Exp", 0, 1},
    {"Log", 0, 2},
    {"Bipolar", 1, 0},
    {"Bipolar Exp", 1, 1},
    {"Bipolar Log", 1, 2},
    {"Abs", 2, 0},
    {"Abs Exp", 2, 1},
    {"Abs Log", 2, 2},
    {"Unipolar", 3, 0},
    {"Unipolar Exp", 3, 1},
    {"Unipolar Log", 3, 2},
}};

// True for the sources whose lane values run -1..1 (LFO 1, LFO 2, Pitch EG, Voice Spread);
// the others run 0..1. `source` is the list value 0..11; out-of-range values give false.
constexpr bool source_is_bipolar(int source) {
    return source == 1 || source == 2 || source == 3 || source == 10;
}

// Depth of a slot as added to its destination row at full source (semitones, octaves or plain
// units by destination). `dest` is the list value 1..51; other values scale by 1.
float scaled_depth(int dest, float depth) noexcept;

// Curve family then shape applied to one source value (unbounded float in, float out).
// Families above 3 and shapes above 2 act as 0.
float apply_curve(int family, int shape, float x) noexcept;

// Scale factor 0..1 from a scale source value z, with the remapped scale family
// (0 clamp(z), 1 clamp((1 + z) / 2), 2 clamp(|z|), 3 clamp(2z - 1)) and shape (1 s^2, 2 sqrt s).
// A NaN z gives 0.
float scale_factor(int family, int shape, float z) noexcept;

// Scale family stored in a route: the Scale Curve family remapped by whether a scale source is
// present and whether that source is bipolar (`scale_by` is the source list value, 0 = none).
int remap_scale_family(int scale_curve_family, int scale_by) noexcept;

}  // namespace ostrel::engine
