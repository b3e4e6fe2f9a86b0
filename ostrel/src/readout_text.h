#pragma once
// Texts the synthesizer's LCD readouts, graphs and tooltips show: a parameter's value text and
// the name of a MIDI key. Main thread (they allocate).

#include <cstdint>
#include <span>
#include <string>

namespace ostrel {

// The value text of a parameter as the editor shows it: integer settings as their engine value
// ("Op 1 Num" table 0 is "1"), other engine parameters through their engine descriptor, and
// everything else through the table's own formatter. An index beyond the values is empty.
std::string value_text(std::span<const float> values, uint32_t index);

// "C", "C#", ... "B" for key mod 12, then floor(key / 12) - 1: key 60 is "C4", key 0 "C-1",
// key 127 "G9".
std::string note_name(int key);

}  // namespace ostrel
