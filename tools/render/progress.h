#pragma once
// The progress line ostrel-render redraws on a terminal's standard error while it renders.

#include <string>

namespace ostrel::render {

// "[#########...........]  42%  4.2 / 10.0 s": `fraction` is clamped to 0..1, the bar
// is `width` characters between the brackets.
std::string progress_line(double fraction, double done_seconds, double total_seconds,
                          int width = 30);

}  // namespace ostrel::render
