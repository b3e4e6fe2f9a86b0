#pragma once
// The twelve flavours of random patches and the six optional extras with their comment phrases
// and per-flavour weights. Fixed tables; any thread.

#include <array>
#include <cstddef>
#include <string_view>

namespace ostrel::randomiser {

enum class Flavour : int {
    Bass,
    Keys,
    Bell,
    Mallet,
    Organ,
    Brass,
    Pluck,
    Lead,
    Pad,
    Ensemble,
    Texture,
    FX
};
inline constexpr std::size_t kFlavourCount = 12;

inline constexpr std::array<std::string_view, kFlavourCount> kFlavourNames{
    "Bass",  "Keys", "Bell", "Mallet",   "Organ",   "Brass",
    "Pluck", "Lead", "Pad",  "Ensemble", "Texture", "FX"};

constexpr std::string_view flavour_name(Flavour f) {
    return kFlavourNames[static_cast<std::size_t>(f)];
}

inline constexpr std::size_t kExtraCount = 6;

inline constexpr std::array<std::string_view, kExtraCount> kExtraPhrases{
    "an enveloped filter", "a swept filter", "a tuned peak",
    "phase drift",         "octave steps",   "a gate"};

// Weight of each extra (rows) for each flavour (columns, in flavour order).
// clang-format off
inline constexpr std::array<std::array<float, kFlavourCount>, kExtraCount> kExtraWeights{{
    {3,   1,   0.3f, 0.5f, 0.3f, 2,    2,    2,    1,    0.5f, 1,    1},
    {1,   1,   1,    0.5f, 1,    0.5f, 1,    1.5f, 2,    1.5f, 2,    1},
    {1,   1,   1,    1,    0.5f, 1,    1,    1.5f, 1.5f, 1,    1.5f, 1},
    {0.5f, 1,  2,    1,    1,    0.5f, 1,    1,    2,    1.5f, 2,    1},
    {1,   0.3f, 0.3f, 0.3f, 0,   0,    1,    1,    0.5f, 0,    1,    1.5f},
    {0,   0,   0.3f, 0,    0.5f, 0,    0.3f, 0.3f, 1,    0.5f, 1,    1},
}};
// clang-format on

}  // namespace ostrel::randomiser
