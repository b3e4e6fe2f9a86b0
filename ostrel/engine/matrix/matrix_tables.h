// Fixed tables of the modulation matrix: depth scales, source polarity and curve maths
// (the list labels live with the parameter table). Pure data and pure functions, usable from any
// thread.
#pragma once

#include <array>
#include <cstdint>

#include "ostrel/engine/matrix/matrix_config.h"
#include "ostrel/engine/param_labels.h"

namespace ostrel::engine {

// How a slot's depth (-1..1) becomes the amount added to a destination row at full source.
enum class DepthScale : std::uint8_t {
    unit,       // depth x 1
    semitones,  // depth^3 x 24 semitones (pitch destinations)
    octaves,    // depth x 4 octaves (rates, cutoff, drive)
    feedback,   // depth x 7 (feedback amount)
};

// Depth scale of each destination, by destination list value (labels: kMatrixDestLabels).
inline constexpr std::array<DepthScale, MatrixConfig::dest_rows + 1> matrix_dest_scales = [] {
    std::array<DepthScale, MatrixConfig::dest_rows + 1> a{};  // all DepthScale::unit
    for (int op = 0; op < MatrixConfig::operators; ++op) {
        a[1 + MatrixDestRow::op_pitch(op)] = DepthScale::semitones;
        a[1 + MatrixDestRow::op_stack_pitch(op)] = DepthScale::semitones;
        a[1 + MatrixDestRow::op_eg_rate(op)] = DepthScale::octaves;
    }
    a[1 + MatrixDestRow::global_pitch] = DepthScale::semitones;
    a[1 + MatrixDestRow::lfo1_rate] = DepthScale::octaves;
    a[1 + MatrixDestRow::lfo2_rate] = DepthScale::octaves;
    a[1 + MatrixDestRow::cutoff] = DepthScale::octaves;
    a[1 + MatrixDestRow::filter_drive] = DepthScale::octaves;
    a[1 + MatrixDestRow::global_eg_rate] = DepthScale::octaves;
    a[1 + MatrixDestRow::pitch_eg_rate] = DepthScale::octaves;
    a[1 + MatrixDestRow::mod_env_rate] = DepthScale::octaves;
    a[1 + MatrixDestRow::feedback] = DepthScale::feedback;
    return a;
}();

// A curve list value (labels: kMatrixCurveLabels) splits into a family and a shape.
// Family: 0 plain, 1 "Bipolar" (2x - 1), 2 "Abs", 3 "Unipolar" ((x + 1) / 2).
// Shape: 0 unchanged, 1 "Exp" y|y|, 2 "Log" sign(y) sqrt|y|.
constexpr int curve_family(int curve) {
    return curve / 3;
}
constexpr int curve_shape(int curve) {
    return curve % 3;
}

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
