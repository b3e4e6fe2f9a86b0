#pragma once
// A stereo sample pair, the unit every effect kernel processes.

namespace tolvane::fx {

struct Stereo {
    float l = 0.0f;
    float r = 0.0f;
};

}  // namespace tolvane::fx
