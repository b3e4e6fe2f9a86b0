/*
 * Tests WavWriter through open, write and close, checking each file through read_back with
 * libsndfile for rate, channels, length, subtype and samples. Further tests cover clipping in
 * 24-bit output and a writer dropped without close. In that case the earlier file must stay as it
 * was, with no temporary file left. Error messages for bad paths are checked too. The last test
 * writes through libsndfile's virtual I/O into HeaderSink, which stores only the first 4096 bytes,
 * so a 4.32 GB stream can be checked for an RF64 header without keeping its data.
 */
#include "tools/render/wav_writer.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace ostrel::render {
namespace {

struct ReadBack {
    SF_INFO info{};
    std::vector<float> samples;  // interleaved
};

// Reads every frame as interleaved floats, frames times channels values. A failed open records a
// test failure and returns no samples, so the callers' size checks fail rather than read anything.
ReadBack read_back(const std::string& path) {
    ReadBack r;
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &r.info);
    EXPECT_NE(f, nullptr) << sf_strerror(nullptr);
    if (!f) return r;
    r.samples.resize(static_cast<std::size_t>(r.info.frames * r.info.channels));
    sf_readf_float(f, r.samples.data(), r.info.frames);
    sf_close(f);
    return r;
}

TEST(WavWriter, RoundTripKeepsRateChannelsLengthAndSamples) {
    struct Case {
        SampleFormat format;
        int rate;
        int subtype;
        float tolerance;
    };
    // Float must match exactly; 24-bit is allowed two steps of 2^-23.
    for (const Case c : {Case{SampleFormat::f32, 44100, SF_FORMAT_FLOAT, 0.0f},
                         Case{SampleFormat::s24, 96000, SF_FORMAT_PCM_24, 2.0f / 8388608.0f}}) {
        const std::string path =
            testing::TempDir() + "ostrel_render_roundtrip_" + std::to_string(getpid()) + ".wav";
        std::vector<float> left(1000), right(1000);
        for (std::size_t i = 0; i < left.size(); ++i) {
            left[i] = 0.5f * std::sin(0.01f * static_cast<float>(i));
            right[i] = -0.25f + 0.0005f * static_cast<float>(i);
        }
        auto w = WavWriter::open(path, c.rate, c.format, WavLength{1000, false});
        ASSERT_TRUE(w) << w.error();
        // Written in two uneven pieces, as the render loop does.
        ASSERT_TRUE(w->write(std::span(left).first(333), std::span(right).first(333)));
        ASSERT_TRUE(w->write(std::span(left).subspan(333), std::span(right).subspan(333)));
        // The count spans both calls, 333 plus 667.
        EXPECT_EQ(w->frames_written(), 1000u);
        ASSERT_TRUE(w->close());

        const ReadBack r = read_back(path);
        EXPECT_EQ(r.info.samplerate, c.rate);
        EXPECT_EQ(r.info.channels, 2);
        EXPECT_EQ(r.info.frames, 1000);
        EXPECT_EQ(r.info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_WAV);
        EXPECT_EQ(r.info.format & SF_FORMAT_SUBMASK, c.subtype);
        ASSERT_EQ(r.samples.size(), 2000u);
        for (std::size_t i = 0; i < 1000; ++i) {
            ASSERT_NEAR(r.samples[2 * i], left[i], c.tolerance) << i;
            ASSERT_NEAR(r.samples[2 * i + 1], right[i], c.tolerance) << i;
        }
        std::remove(path.c_str());
    }
}

TEST(WavWriter, IntegerOutputClipsInsteadOfWrapping) {
    const std::string path =
        testing::TempDir() + "ostrel_render_clip_" + std::to_string(getpid()) + ".wav";
    const std::vector<float> left = {1.5f, -3.0f}, right = {2.0f, 0.0f};
    auto w = WavWriter::open(path, 48000, SampleFormat::s24);
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->write(left, right));
    ASSERT_TRUE(w->close());
    const ReadBack r = read_back(path);
    ASSERT_EQ(r.samples.size(), 4u);
    // Read-back order is L0, R0, L1, R1. So 1.5 and 2.0 must land near +1 and -3.0 near -1, and a
    // wrapped value would fail these bounds.
    EXPECT_GT(r.samples[0], 0.999f);
    EXPECT_LT(r.samples[2], -0.999f);
    EXPECT_GT(r.samples[1], 0.999f);
    std::remove(path.c_str());
}

TEST(WavWriter, AnUnfinishedFileLeavesNothingAndKeepsWhatWasThere) {
    const std::string path =
        testing::TempDir() + "ostrel_render_keep_" + std::to_string(getpid()) + ".wav";
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("older file", f);
        std::fclose(f);
    }
    const std::vector<float> block(64, 0.5f);
    {
        auto w = WavWriter::open(path, 48000, SampleFormat::f32);
        ASSERT_TRUE(w);
        ASSERT_TRUE(w->write(block, block));
    }  // dropped without close, as after a failed render
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char text[16] = {};
    // Up to 15 bytes are read, so getting exactly 10 shows the dropped writer neither replaced nor
    // extended the old text.
    EXPECT_EQ(std::fread(text, 1, sizeof text - 1, f), 10u);
    std::fclose(f);
    EXPECT_STREQ(text, "older file");
    // The name checked for a leftover temporary file. It must be absent after the dropped writer
    // and after the closed one.
    const std::string partial = path + ".partial-" + std::to_string(getpid());
    EXPECT_NE(access(partial.c_str(), F_OK), 0);

    // A finished file replaces it, and no temporary file remains.
    auto w = WavWriter::open(path, 48000, SampleFormat::f32);
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->write(block, block));
    ASSERT_TRUE(w->close());
    EXPECT_EQ(read_back(path).info.frames, 64);
    EXPECT_NE(access(partial.c_str(), F_OK), 0);
    std::remove(path.c_str());
}

TEST(WavWriter, UnwritablePathIsAnError) {
    auto w = WavWriter::open("/nonexistent/dir/out.wav", 48000, SampleFormat::f32);
    ASSERT_FALSE(w);
    // The message names the failing path, and opening a directory fails with a message that says
    // so.
    EXPECT_NE(w.error().find("/nonexistent/dir/out.wav"), std::string::npos);
    auto dir = WavWriter::open(testing::TempDir(), 48000, SampleFormat::f32);
    ASSERT_FALSE(dir);
    EXPECT_NE(dir.error().find("is a directory"), std::string::npos);
}

// A file kept only in its first bytes: what libsndfile writes past them is counted, not stored.
struct HeaderSink {
    // Only these bytes are stored, enough for the headers the tests read.
    std::vector<uint8_t> head = std::vector<uint8_t>(4096);
    // pos is libsndfile's cursor, and length is the highest offset ever written, reported as the
    // file length.
    sf_count_t pos = 0, length = 0;

    static SF_VIRTUAL_IO io() {
        SF_VIRTUAL_IO v{};
        v.get_filelen = [](void* u) { return self(u).length; };
        v.seek = [](sf_count_t offset, int whence, void* u) {
            HeaderSink& s = self(u);
            // SEEK_END counts from length, the full counted size, not from the 4096 stored bytes.
            s.pos = whence == SEEK_SET   ? offset
                    : whence == SEEK_CUR ? s.pos + offset
                                         : s.length + offset;
            return s.pos;
        };
        v.read = [](void* p, sf_count_t n, void* u) {
            HeaderSink& s = self(u);
            auto* out = static_cast<uint8_t*>(p);
            for (sf_count_t i = 0; i < n; ++i)
                out[i] = s.pos + i < 4096 ? s.head[static_cast<std::size_t>(s.pos + i)] : 0;
            s.pos += n;
            return n;
        };
        v.write = [](const void* p, sf_count_t n, void* u) {
            HeaderSink& s = self(u);
            const auto* in = static_cast<const uint8_t*>(p);
            // Bytes past 4096 are dropped but still advance pos and length, so libsndfile sees a
            // file of full size.
            for (sf_count_t i = 0; i < n && s.pos + i < 4096; ++i)
                s.head[static_cast<std::size_t>(s.pos + i)] = in[i];
            s.pos += n;
            s.length = std::max(s.length, s.pos);
            return n;
        };
        v.tell = [](void* u) { return self(u).pos; };
        return v;
    }
    static HeaderSink& self(void* u) { return *static_cast<HeaderSink*>(u); }
    std::string tag(std::size_t at) const {
        return std::string(head.begin() + static_cast<long>(at),
                           head.begin() + static_cast<long>(at) + 4);
    }
    uint64_t u64(std::size_t at) const {
        uint64_t v = 0;
        std::memcpy(&v, head.data() + at, 8);
        return v;
    }
    uint32_t u32(std::size_t at) const {
        uint32_t v = 0;
        std::memcpy(&v, head.data() + at, 4);
        return v;
    }
};

TEST(WavWriter, DataBeyondFourGibibytesGetsAnRf64Header) {
    // One hour at 192 kHz in float is 5.5 GB; 540 million frames (4.32 GB) pass the RIFF limit.
    const uint64_t frames = 540'000'000;
    EXPECT_TRUE(needs_rf64(frames, SampleFormat::f32));
    EXPECT_FALSE(needs_rf64(frames, SampleFormat::s24));  // 3.24 GB
    // 3600 × 384000 is 1,382,400,000 frames; at 6 bytes each that is about 8.3 GB, so 24-bit
    // output passes the limit too.
    EXPECT_TRUE(needs_rf64(uint64_t{3600} * 384000, SampleFormat::s24));
    const std::vector<float> block(1u << 16, 0.25f);
    struct Case {
        uint64_t max_frames, written;
        const char* riff;
    };
    // The middle case allows 540 million frames but writes only 1000 and still expects RIFF. So
    // the header kind follows what was written, not the declared maximum.
    for (const Case c :
         {Case{frames, frames, "RF64"}, Case{frames, 1000, "RIFF"}, Case{1000, 1000, "RIFF"}}) {
        HeaderSink sink;
        SF_VIRTUAL_IO io = HeaderSink::io();
        auto w = WavWriter::open_virtual(io, &sink, 192000, SampleFormat::f32,
                                         WavLength{c.max_frames, false});
        ASSERT_TRUE(w) << w.error();
        for (uint64_t left = c.written; left > 0;) {
            // Blocks of 65,536 frames, with a shorter last block when the count does not divide
            // evenly.
            const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(left, block.size()));
            ASSERT_TRUE(w->write(std::span(block).first(n), std::span(block).first(n)));
            left -= n;
        }
        ASSERT_TRUE(w->close());
        EXPECT_EQ(sink.tag(0), c.riff) << c.written;
        EXPECT_EQ(sink.tag(8), "WAVE");
        const uint64_t data = c.written * 8;
        if (std::string(c.riff) == "RF64") {
            ASSERT_EQ(sink.tag(12), "ds64");
            // The RF64 size at 20 is the counted length minus 8, followed by the data bytes and
            // the frame count.
            EXPECT_EQ(sink.u64(20), static_cast<uint64_t>(sink.length) - 8);
            EXPECT_EQ(sink.u64(28), data);
            EXPECT_EQ(sink.u64(36), c.written);
        } else {
            // For RIFF the 32-bit size at offset 4 must equal the counted length minus 8.
            EXPECT_EQ(sink.u32(4), static_cast<uint64_t>(sink.length) - 8);
        }
    }
}

}  // namespace
}  // namespace ostrel::render
