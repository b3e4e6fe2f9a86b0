/*
 * Turns parameter values and MIDI key numbers into the texts the readouts show. value_text prefers
 * the engine's own descriptor, converting the table value to an engine value first, and falls back
 * on the table's formatter.
 */
#include "ostrel/src/readout_text.h"

#include <array>
#include <string_view>

#include "ostrel/engine/param_desc.h"
#include "ostrel/src/param_table.h"

namespace ostrel {

std::string value_text(std::span<const float> values, uint32_t index) {
    // An index beyond either the values or the table gives an empty string.
    if (index >= values.size() || index >= PARAMS.size()) return {};
    const float v = values[index];
    if (const engine::ParamDesc* desc = engine::param_desc(index))
        return desc->display(desc->from_table(v));
    return PARAMS[index].format(v);
}

std::string note_name(int key) {
    static constexpr std::array<std::string_view, 12> kNames{"C",  "C#", "D",  "D#", "E",  "F",
                                                             "F#", "G",  "G#", "A",  "A#", "B"};
    // Rounds toward minus infinity for negative keys: key -1 gives (-12) / 12 = -1, pitch 11, so
    // "B-2".
    const int octave = (key >= 0 ? key / 12 : (key - 11) / 12);
    const int pitch = key - 12 * octave;
    std::string s(kNames[static_cast<std::size_t>(pitch)]);
    s += std::to_string(octave - 1);
    return s;
}

}  // namespace ostrel
