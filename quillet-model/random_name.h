#pragma once
// The names of random patches: an adjective and a household noun drawn from fixed word lists
// (alphabetical), for example "Ashen Bagel". Pure code; any thread.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "quillet-model/rng.h"

namespace quillet {

inline constexpr std::size_t kNameAdjectiveCount = 824;
inline constexpr std::size_t kNameNounCount = 193;

extern const std::array<std::string_view, kNameAdjectiveCount> kNameAdjectives;
extern const std::array<std::string_view, kNameNounCount> kNameNouns;

// Two draws: the adjective (output mod 824), then the noun (output mod 193), joined by a blank.
std::string name(Rng& rng);

}  // namespace quillet
