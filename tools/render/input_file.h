#pragma once
// Reading an input file (MIDI, preset, state) whole, refusing anything that is not a regular
// file before reading from it: a FIFO or a device would block or never end. Main thread.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::render {

// The bytes of the regular file at `path`, at most `max_bytes`. `what` names the kind of file
// in messages ("MIDI file", "preset file", ...); every error names the file and the reason.
std::expected<std::vector<uint8_t>, std::string> read_input_file(const std::string& path,
                                                                 std::string_view what,
                                                                 std::size_t max_bytes);

}  // namespace ostrel::render
