#pragma once
// What a plug-in gives the editor state so the Random command can make its sounds: a randomiser
// that builds a whole patch from a random source, and a flavour picker that tells which flavour
// a seed makes. The framework knows nothing about the sounds themselves. Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "quillet-model/rng.h"

namespace quillet {

// One random patch: a table value per parameter, its name, its flavour's name (the folder Save
// As suggests) and a comment (empty for none).
struct RandomSound {
    std::vector<float> values;
    std::string name;
    std::string flavour;
    std::string comment;
};

struct RandomHooks {
    // (the seed's random source, current values, default values) -> the patch.
    std::function<RandomSound(Rng&, std::span<const float>, std::span<const float>)> randomiser;
    // seed -> flavour index.
    std::function<uint8_t(Seed)> flavour_picker;
};

// The editor's random state: the word the next seed is drawn from (0 in a new editor state) and
// the flavour of the last random patch.
struct RandomState {
    uint64_t word = 0;
    std::optional<uint8_t> previous_flavour;
};

}  // namespace quillet
