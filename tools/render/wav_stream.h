#pragma once
// WAV written front to back, for outputs that cannot seek (a FIFO, a character device): the
// header goes first and is never rewritten, so it is built from the length known in advance.
// A known length that fits a RIFF file gives exact sizes; one beyond 4 GiB gives an RF64 header
// whose ds64 chunk holds them; an unknown length gives 0xFFFFFFFF in the RIFF, data and fact
// sizes, the usual mark of a stream whose end is the end of the data. Stereo, little-endian.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ostrel::render {

enum class SampleFormat { f32, s24 };

// Bytes per stereo frame.
constexpr uint32_t frame_bytes(SampleFormat format) {
    return format == SampleFormat::f32 ? 8 : 6;
}

std::vector<uint8_t> wav_stream_header(int sample_rate, SampleFormat format,
                                       std::optional<uint64_t> frames);

// Appends the frames interleaved in the file's sample format: 32-bit float as is, 24-bit PCM
// scaled by 2^23 and clipped at full scale.
void append_frames(std::vector<uint8_t>& out, SampleFormat format, std::span<const float> left,
                   std::span<const float> right);

}  // namespace ostrel::render
