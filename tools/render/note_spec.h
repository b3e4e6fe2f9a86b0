#pragma once
// The --notes list: "key:velocity:start:duration[,...]" with key 0..127, velocity 0..127,
// start and duration in seconds. Blanks around fields are allowed. Notes go to channel 0.

#include <expected>
#include <string>
#include <string_view>

#include "tools/render/score.h"

namespace ostrel::render {

// Longest start + duration a note list may ask for, seconds.
inline constexpr double max_note_seconds = 3600.0;

std::expected<Score, std::string> parse_note_spec(std::string_view text);

}  // namespace ostrel::render
