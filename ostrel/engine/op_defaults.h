#pragma once
// Initial-patch values of the operator block, in table units (a list's label index, plain
// units otherwise): one row per operator field, one column per operator. The host table uses
// them as they stand; the engine descriptors add the engine minimum of integer fields.

#include "ostrel/engine/param_index.h"

namespace ostrel::engine {

inline constexpr float kOpTableDefaults[kOperatorFieldCount][kOperatorCount] = {
    {0, 13, 0, 0, 0, 0},             // Num (label "1" is index 0)
    {0, 0, 0, 0, 0, 0},              // Denom
    {440, 440, 440, 440, 440, 440},  // Fixed Hz
    {100, 100, 100, 100, 100, 100},  // Fine (index 100 is 0)
    {102, 100, 100, 100, 95, 105},   // Detune (index 100 is 0 ct)
    {99, 17, 99, 64, 99, 42},        // Level
    {2, 7, 2, 6, 0, 6},              // Vel Sens
    {96, 95, 95, 95, 95, 95},        // EG R1
    {25, 50, 20, 29, 20, 29},        // EG R2
    {25, 35, 20, 20, 20, 20},        // EG R3
    {67, 78, 50, 50, 50, 50},        // EG R4
    {99, 99, 99, 99, 99, 99},        // EG L1
    {35, 35, 83, 83, 83, 83},        // EG L2
    {0, 0, 0, 0, 0, 0},              // EG L3
    {0, 0, 0, 0, 0, 0},              // EG L4
    {60, 60, 60, 60, 60, 62},        // KS Break (MIDI note)
    {0, 0, 0, 0, 0, 0},              // KS L Depth
    {0, 0, 0, 0, 0, 19},             // KS R Depth
    {3, 3, 3, 3, 3, 3},              // KS Rate
    {0, 0, 0, 0, 0, 0},              // Pan
    {0, 0, 0, 0, 0, 0},              // Ratio Mode
    {0, 0, 0, 0, 0, 0},              // Phase
};

}  // namespace ostrel::engine
