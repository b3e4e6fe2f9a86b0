#pragma once
// Standard MIDI File reader (formats 0 and 1). Tracks are merged by absolute time and
// the tempo map turns ticks into seconds. Kept: note on/off, controllers, pitch bend,
// channel pressure, tempo and the first time signature; everything else is skipped.
// Every length is checked against the bytes that are there: a damaged file gives one
// error text and never reads out of bounds.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "tools/render/score.h"

namespace ostrel::render {

// Limits that keep a hostile file from exhausting memory.
inline constexpr std::size_t max_midi_file_bytes = 32u << 20;
inline constexpr std::size_t max_midi_events = 2'000'000;

std::expected<Score, std::string> parse_midi_file(std::span<const uint8_t> bytes);

// Reads and parses a file; errors name the file.
std::expected<Score, std::string> read_midi_file(const std::string& path);

}  // namespace ostrel::render
