#pragma once
// Label lists of the synth's list parameters, in value order (a list value is its label's
// 0-based index). Shared by the engine descriptors, the host/editor parameter table and the
// editor's matrix panel.

#include <array>
#include <string_view>

namespace ostrel::engine {

inline constexpr std::array<std::string_view, 2> kRatioModeLabels{"Ratio", "Fixed"};
inline constexpr std::array<std::string_view, 6> kLfoShapeLabels{"Sine", "Tri",   "Saw+",
                                                                 "Saw-", "Pulse", "S&H"};
inline constexpr std::array<std::string_view, 2> kModEnvShapeLabels{"Lin", "Exp"};
inline constexpr std::array<std::string_view, 2> kAssignModeLabels{"Poly", "Solo"};
inline constexpr std::array<std::string_view, 3> kStackDistribLabels{"Linear", "Geometric",
                                                                     "Random"};
inline constexpr std::array<std::string_view, 4> kFilterModeLabels{"LP", "HP", "BP", "Notch"};
inline constexpr std::array<std::string_view, 2> kFilterSlopeLabels{"2-Pole", "4-Pole"};

// Per-operator key-scaling curves (left and right) and envelope curves.
inline constexpr std::array<std::string_view, 4> kKsCurveLabels{"-Lin", "+Lin", "-Exp", "+Exp"};
inline constexpr std::array<std::string_view, 2> kEgCurveLabels{"Exp", "Lin"};

inline constexpr std::array<std::string_view, 2> kQualityLabels{"Standard", "High"};

// Modulation matrix: sources (also the Scale By list), destinations and curves.
inline constexpr std::array<std::string_view, 12> kMatrixSourceLabels{
    "—",          "LFO 1",    "LFO 2", "Pitch EG",  "Mod Env",      "Mod Wheel",
    "Aftertouch", "Velocity", "Key",   "Voice Idx", "Voice Spread", "Voice Rand"};

// clang-format off
inline constexpr std::array<std::string_view, 52> kMatrixDestLabels{
    "—",
    "Op 1 Pitch",       "Op 1 Level",       "Op 1 Pan",
    "Op 2 Pitch",       "Op 2 Level",       "Op 2 Pan",
    "Op 3 Pitch",       "Op 3 Level",       "Op 3 Pan",
    "Op 4 Pitch",       "Op 4 Level",       "Op 4 Pan",
    "Op 5 Pitch",       "Op 5 Level",       "Op 5 Pan",
    "Op 6 Pitch",       "Op 6 Level",       "Op 6 Pan",
    "Global Pitch",     "LFO 1 Rate",       "LFO 2 Rate",       "LFO 2 Phase",
    "Stack Detune",     "Stack Spread",     "Delay Mix",        "Reverb Mix",
    "Feedback",         "Cutoff",           "Resonance",
    "Op 1 Stack Pitch", "Op 2 Stack Pitch", "Op 3 Stack Pitch",
    "Op 4 Stack Pitch", "Op 5 Stack Pitch", "Op 6 Stack Pitch",
    "Op 1 Phase",       "Op 2 Phase",       "Op 3 Phase",
    "Op 4 Phase",       "Op 5 Phase",       "Op 6 Phase",
    "Filter Drive",     "Global EG Rate",
    "Op 1 EG Rate",     "Op 2 EG Rate",     "Op 3 EG Rate",
    "Op 4 EG Rate",     "Op 5 EG Rate",     "Op 6 EG Rate",
    "Pitch EG Rate",    "Mod Env Rate"};
// clang-format on

inline constexpr std::array<std::string_view, 12> kMatrixCurveLabels{
    "Lin", "Exp",     "Log",     "Bipolar",  "Bipolar Exp",  "Bipolar Log",
    "Abs", "Abs Exp", "Abs Log", "Unipolar", "Unipolar Exp", "Unipolar Log"};

}  // namespace ostrel::engine
