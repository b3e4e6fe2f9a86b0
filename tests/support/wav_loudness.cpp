// ostrel-loudness FILE.wav...: prints, per file, the integrated loudness (LUFS) and the peak
// (dBFS) of a PCM (16, 24 or 32 bit) or 32-bit float WAV file, tab-separated after its name.
// Exit status 1 when a file cannot be read (its line says why), 2 on bad usage.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "tests/support/loudness.h"

namespace {

// One vector per channel, de-interleaved, all with the same frame count.
struct Audio {
    double rate = 0;
    std::vector<std::vector<float>> channels;
};

// Little-endian read of n bytes: the bytes 0x34 0x12 with n = 2 give 0x1234.
uint32_t le(const unsigned char* p, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
}

// Reads the "fmt " and "data" chunks; any other chunk is skipped.
bool read_wav(const char* path, Audio& a, std::string& error) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return error = "cannot open", false;
    // The whole file is read into memory, and all chunk offsets below index into it.
    const std::vector<unsigned char> b((std::istreambuf_iterator<char>(f)),
                                       std::istreambuf_iterator<char>());
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) || std::memcmp(b.data() + 8, "WAVE", 4))
        return error = "not a WAV file", false;
    uint32_t format = 0, channels = 0, bits = 0;
    // A chunk header needs 8 bytes (id and size), so a trailing fragment shorter than that ends
    // the loop.
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const uint32_t size = le(&b[at + 4], 4);
        const std::size_t body = at + 8;
        // Comparing against the remaining bytes avoids the wrap that body + size could hit with a
        // huge declared size.
        if (size > b.size() - body) return error = "truncated chunk", false;
        if (!std::memcmp(&b[at], "fmt ", 4) && size >= 16) {
            format = le(&b[body], 2);
            channels = le(&b[body + 2], 2);
            a.rate = le(&b[body + 4], 4);
            bits = le(&b[body + 14], 2);
            // For the extensible format (0xFFFE), the real format code is in the first two bytes
            // of the subformat at offset 24.
            if (format == 0xFFFE && size >= 26) format = le(&b[body + 24], 2);
        } else if (!std::memcmp(&b[at], "data", 4)) {
            // The format must come from an earlier "fmt " chunk; if data comes first, format is
            // still 0 and the file is rejected here.
            const bool pcm = format == 1 && (bits == 16 || bits == 24 || bits == 32);
            const bool flt = format == 3 && bits == 32;
            if (!pcm && !flt) return error = "unsupported sample format", false;
            if (channels == 0 || a.rate <= 0) return error = "bad format chunk", false;
            const uint32_t width = bits / 8;
            // A trailing partial frame is dropped.
            const std::size_t frames = size / (width * channels);
            a.channels.assign(channels, std::vector<float>(frames));
            // Full scale is 2^(bits-1), for example 32768 for 16 bits, so samples land in [-1, 1).
            const double full = static_cast<double>(1u << (bits - 1));
            for (std::size_t i = 0; i < frames; ++i)
                for (uint32_t c = 0; c < channels; ++c) {
                    const unsigned char* p = &b[body + (i * channels + c) * width];
                    const uint32_t raw = le(p, static_cast<int>(width));
                    float v;
                    if (flt) {
                        std::memcpy(&v, &raw, 4);
                    } else {
                        const int shift = 32 - static_cast<int>(bits);
                        // Shifting left and then arithmetically right sign-extends. For 24 bits
                        // the shift is 8, so 0xFFFFFF becomes 0xFFFFFF00 and then -1, which
                        // divides to -1/8388608.
                        const int32_t s = static_cast<int32_t>(raw << shift) >> shift;
                        v = static_cast<float>(s / full);
                    }
                    a.channels[c][i] = v;
                }
            // Only the first data chunk is read.
            return true;
        }
        // Chunks are padded to an even size, so an odd size skips one extra byte.
        at = body + size + (size & 1);
    }
    return error = "no data chunk", false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: ostrel-loudness FILE.wav...\n");
        return 2;
    }
    // One unreadable file sets status 1, but the remaining files are still processed.
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        Audio a;
        std::string error;
        if (!read_wav(argv[i], a, error)) {
            std::printf("%s\terror: %s\n", argv[i], error.c_str());
            status = 1;
            continue;
        }
        // The spans only view a.channels, which lives until the end of the loop body.
        std::vector<std::span<const float>> ch(a.channels.begin(), a.channels.end());
        std::printf("%s\t%.2f\t%.2f\n", argv[i], clap_test::integrated_loudness(ch, a.rate),
                    clap_test::peak_dbfs(ch));
    }
    return status;
}
