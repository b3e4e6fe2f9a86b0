/*
 * Checks the streamed WAV header builder and append_frames against the file layout. The first test
 * parses header bytes directly, using small byte readers and a chunk walker. It covers both sample
 * formats with a known, zero, oversized or unknown frame count. The second test writes a header
 * plus frames to a temporary file and reads it back through libsndfile.
 */
#include "tools/render/wav_stream.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace ostrel::render {
namespace {

// Copies four bytes in host order, so the comparisons match WAV's little-endian fields on
// little-endian hosts.
uint32_t u32_at(const std::vector<uint8_t>& b, std::size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
uint64_t u64_at(const std::vector<uint8_t>& b, std::size_t at) {
    uint64_t v = 0;
    std::memcpy(&v, b.data() + at, 8);
    return v;
}
std::string tag_at(const std::vector<uint8_t>& b, std::size_t at) {
    return std::string(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 4);
}
// Offset of a chunk's tag, or npos.
std::size_t find_chunk(const std::vector<uint8_t>& b, const char* tag) {
    // The walk starts after the 12-byte tag, size and WAVE, and skips each 8-byte chunk header
    // plus its declared size. It stops once fewer than 8 bytes remain, so an absent tag yields
    // npos without reading past the end.
    for (std::size_t at = 12; at + 8 <= b.size(); at += 8 + u32_at(b, at + 4))
        if (tag_at(b, at) == tag) return at;
    return std::string::npos;
}

TEST(WavStreamHeader, SizesAreExactKnownInRf64OrMarkedUnknown) {
    struct Case {
        SampleFormat format;
        std::optional<uint64_t> frames;
        const char* riff;
        // For 1000 float frames the derived value is the header length minus 8, plus 8000 data
        // bytes.
        uint32_t riff_size;  // 0: the header's own length - 8 + the data
        uint32_t data_size;
    };
    // At 6 bytes per 24-bit frame the same count is 3,600,000,000 bytes, under the 4,294,967,295 a
    // 32-bit field holds.
    const uint64_t big = 600'000'000;  // 4.8 GB of float frames
    const Case cases[] = {
        {SampleFormat::f32, 1000, "RIFF", 0, 8000},
        {SampleFormat::s24, 1000, "RIFF", 0, 6000},
        {SampleFormat::f32, 0, "RIFF", 0, 0},
        {SampleFormat::f32, big, "RF64", 0xFFFFFFFFu, 0xFFFFFFFFu},
        {SampleFormat::s24, big, "RIFF", 0, 3'600'000'000u},  // 3.6 GB still fits
        {SampleFormat::f32, std::nullopt, "RIFF", 0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        const auto h = wav_stream_header(44100, c.format, c.frames);
        // The unknown-length case is labelled with the largest 64-bit value.
        const std::string what = std::to_string(c.frames.value_or(~0ull));
        EXPECT_EQ(tag_at(h, 0), c.riff) << what;
        EXPECT_EQ(tag_at(h, 8), "WAVE");
        EXPECT_EQ(tag_at(h, h.size() - 8), "data") << what;
        EXPECT_EQ(u32_at(h, h.size() - 4), c.data_size) << what;
        const uint32_t riff_size =
            c.riff_size ? c.riff_size : static_cast<uint32_t>(h.size() - 8 + c.data_size);
        EXPECT_EQ(u32_at(h, 4), riff_size) << what;
        const std::size_t fmt = find_chunk(h, "fmt ");
        ASSERT_NE(fmt, std::string::npos);
        // The low byte of the fmt format tag is 3 for IEEE float and 1 for integer PCM. The sample
        // rate sits at fmt+12, after the two-byte format and channel fields.
        EXPECT_EQ(h[fmt + 8], c.format == SampleFormat::f32 ? 3 : 1);
        EXPECT_EQ(u32_at(h, fmt + 12), 44100u);
        const std::size_t fact = find_chunk(h, "fact");
        EXPECT_EQ(fact != std::string::npos, c.format == SampleFormat::f32) << what;
        if (std::string(c.riff) == "RF64") {
            // ds64 sits at offset 12 here. Its 64-bit fields at 20, 28 and 36 carry the RIFF size,
            // the data size (8 bytes per float frame) and the frame count, while the 32-bit fields
            // hold all ones.
            ASSERT_EQ(tag_at(h, 12), "ds64");
            EXPECT_EQ(u64_at(h, 20), h.size() - 8 + *c.frames * 8);
            EXPECT_EQ(u64_at(h, 28), *c.frames * 8);
            EXPECT_EQ(u64_at(h, 36), *c.frames);
        }
    }
}

TEST(WavStreamHeader, AStreamReadsBackThroughLibsndfile) {
    std::vector<float> left(777), right(777);
    for (std::size_t i = 0; i < left.size(); ++i) {
        left[i] = 0.9f * std::sin(0.05f * static_cast<float>(i));
        // Samples 5 and 6 lie beyond full scale, to show how each format treats them.
        right[i] = i == 5 ? 1.5f : (i == 6 ? -1.5f : -0.3f);
    }
    for (const auto format : {SampleFormat::f32, SampleFormat::s24}) {
        for (const bool known : {true, false}) {
            std::vector<uint8_t> bytes = wav_stream_header(
                48000, format, known ? std::optional<uint64_t>(777) : std::nullopt);
            append_frames(bytes, format, left, right);
            const std::string path =
                ::testing::TempDir() + "ostrel_wav_stream_" + std::to_string(getpid()) + ".wav";
            std::FILE* f = std::fopen(path.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);

            SF_INFO info{};
            SNDFILE* in = sf_open(path.c_str(), SFM_READ, &info);
            ASSERT_NE(in, nullptr) << sf_strerror(nullptr);
            EXPECT_EQ(info.frames, 777);
            EXPECT_EQ(info.channels, 2);
            EXPECT_EQ(info.samplerate, 48000);
            std::vector<float> got(2 * 777);
            ASSERT_EQ(sf_readf_float(in, got.data(), 777), 777);
            sf_close(in);
            std::remove(path.c_str());
            // One 24-bit step is 2^-23 of full scale, and the clipped right channel is allowed
            // two.
            const float tolerance = format == SampleFormat::f32 ? 0.0f : 1.0f / 8388608.0f;
            for (std::size_t i = 0; i < 777; ++i) {
                EXPECT_NEAR(got[2 * i], left[i], tolerance) << i;
                // Float keeps values beyond full scale; 24-bit PCM clips them.
                const float want =
                    format == SampleFormat::f32 ? right[i] : std::clamp(right[i], -1.0f, 1.0f);
                EXPECT_NEAR(got[2 * i + 1], want, 2.0f * tolerance) << i;
            }
        }
    }
}

}  // namespace
}  // namespace ostrel::render
