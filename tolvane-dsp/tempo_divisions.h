#pragma once
// Musical tempo subdivisions shared by the synced LFO rates and the synced delay time.
// Lengths are in quarter-note beats; a synced rate is tempo / 60 / beats Hz.

#include <array>
#include <cstddef>
#include <string_view>

namespace tolvane::dsp {

struct TempoDivision {
    std::string_view label;
    double beats;
};

inline constexpr std::size_t kTempoDivisionCount = 18;

inline constexpr std::array<TempoDivision, kTempoDivisionCount> kTempoDivisions{{
    {"1/1", 4.0},
    {"1/1.", 6.0},
    {"1/1T", 8.0 / 3.0},
    {"1/2", 2.0},
    {"1/2.", 3.0},
    {"1/2T", 4.0 / 3.0},
    {"1/4", 1.0},
    {"1/4.", 1.5},
    {"1/4T", 2.0 / 3.0},
    {"1/8", 0.5},
    {"1/8.", 0.75},
    {"1/8T", 1.0 / 3.0},
    {"1/16", 0.25},
    {"1/16.", 0.375},
    {"1/16T", 1.0 / 6.0},
    {"1/32", 0.125},
    {"1/32.", 0.1875},
    {"1/32T", 1.0 / 12.0},
}};

// Length in beats of division `index`, clamped into the table.
constexpr double division_beats(std::size_t index) noexcept {
    return kTempoDivisions[index < kTempoDivisionCount ? index : kTempoDivisionCount - 1].beats;
}

}  // namespace tolvane::dsp
