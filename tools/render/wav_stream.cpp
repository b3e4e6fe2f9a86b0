/*
 * Builds the header bytes for a WAV written front to back and encodes float frames as interleaved
 * little-endian samples. The header's size fields come only from the frame count given up front,
 * with 0xFFFFFFFF where that count is unknown or too large for 32 bits; append_frames adds the
 * sample bytes that follow it.
 */
#include "tools/render/wav_stream.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <string_view>

namespace ostrel::render {
namespace {

constexpr uint32_t kUnknown = 0xFFFFFFFFu;

void put_tag(std::vector<uint8_t>& out, std::string_view tag) {
    out.insert(out.end(), tag.begin(), tag.end());
}
void put_u16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 0; s < 32; s += 8) out.push_back(static_cast<uint8_t>(v >> s));
}
void put_u64(std::vector<uint8_t>& out, uint64_t v) {
    for (int s = 0; s < 64; s += 8) out.push_back(static_cast<uint8_t>(v >> s));
}

}  // namespace

std::vector<uint8_t> wav_stream_header(int sample_rate, SampleFormat format,
                                       std::optional<uint64_t> frames) {
    const bool is_float = format == SampleFormat::f32;
    const uint32_t block = frame_bytes(format);
    // fmt (8 + 16, or 8 + 18 with the extension size for float), fact for float (8 + 4),
    // data header (8).
    const uint64_t chunks = (is_float ? 26 + 12 : 24) + 8;
    const uint64_t riff_body = 4 + chunks;  // "WAVE" and the chunks, before the samples

    const uint64_t data_bytes = frames ? *frames * block : 0;
    // Example: float at 600,000,000 frames gives 4.8e9 data bytes, over 0xFFFFFFFF, so the header
    // becomes RF64; with no length it stays RIFF with unknown sizes.
    const bool rf64 = frames && riff_body + data_bytes > 0xFFFFFFFFull;

    std::vector<uint8_t> out;
    put_tag(out, rf64 ? "RF64" : "RIFF");
    if (rf64 || !frames)
        put_u32(out, kUnknown);
    else
        put_u32(out, static_cast<uint32_t>(riff_body + data_bytes));
    put_tag(out, "WAVE");
    if (rf64) {
        put_tag(out, "ds64");
        put_u32(out, 28);
        // The 36 is the ds64 chunk's 8-byte header plus its 28-byte body.
        put_u64(out, riff_body + 36 + data_bytes);  // RIFF size, the ds64 chunk included
        put_u64(out, data_bytes);
        put_u64(out, *frames);
        put_u32(out, 0);  // no table of other chunk sizes
    }
    put_tag(out, "fmt ");
    put_u32(out, is_float ? 18 : 16);
    put_u16(out, is_float ? 3 : 1);  // IEEE float, PCM
    put_u16(out, 2);
    put_u32(out, static_cast<uint32_t>(sample_rate));
    // Byte rate is rate times frame size, e.g. 48000 × 8 = 384000 for float.
    put_u32(out, static_cast<uint32_t>(sample_rate) * block);
    put_u16(out, static_cast<uint16_t>(block));
    put_u16(out, is_float ? 32 : 24);
    if (is_float) {
        // Float's fmt chunk is 18 bytes: the 16 of PCM plus this zero extension size.
        put_u16(out, 0);
        put_tag(out, "fact");
        put_u32(out, 4);
        put_u32(out, frames && !rf64 ? static_cast<uint32_t>(*frames) : kUnknown);
    }
    put_tag(out, "data");
    put_u32(out, frames && !rf64 ? static_cast<uint32_t>(data_bytes) : kUnknown);
    return out;
}

void append_frames(std::vector<uint8_t>& out, SampleFormat format, std::span<const float> left,
                   std::span<const float> right) {
    const std::size_t n = std::min(left.size(), right.size());
    out.reserve(out.size() + n * frame_bytes(format));
    for (std::size_t i = 0; i < n; ++i) {
        // Left then right for each frame; samples past the end of the shorter span are dropped.
        for (const float x : {left[i], right[i]}) {
            if (format == SampleFormat::f32) {
                put_u32(out, std::bit_cast<uint32_t>(x));
            } else {
                const double scaled =
                    std::isnan(x) ? 0.0 : std::clamp(x * 8388608.0, -8388608.0, 8388607.0);
                const auto v = static_cast<int32_t>(std::lrint(scaled));
                // The low three bytes of the two's-complement value go out little-endian, so -1
                // becomes FF FF FF.
                const auto u = static_cast<uint32_t>(v);
                out.push_back(static_cast<uint8_t>(u));
                out.push_back(static_cast<uint8_t>(u >> 8));
                out.push_back(static_cast<uint8_t>(u >> 16));
            }
        }
    }
}

}  // namespace ostrel::render
