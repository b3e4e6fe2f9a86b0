#pragma once
// The extras stage: after its recipe a patch gets none, one or two optional features (filters,
// phase drift, octave steps, a gate), weighted by flavour. Returns the chosen extras in order.

#include <cstdint>
#include <vector>

#include "ostrel/src/random/flavour.h"
#include "ostrel/src/random/sound.h"

namespace ostrel::randomiser {

using Extras = std::vector<uint8_t>;  // extra indices 0..5, in the order chosen

Extras add_extras(Flavour f, Sound& s);

// Applies extra `extra` (0..5) to the sound.
void apply_extra(int extra, Flavour f, Sound& s);

}  // namespace ostrel::randomiser
