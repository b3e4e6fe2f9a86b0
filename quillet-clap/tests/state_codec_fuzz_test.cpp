// Corrupted and truncated state blobs must decode to a result or an error, never crash or read
// outside the bytes. The same file is built into an AddressSanitizer/UBSan executable, where
// each blob sits in a heap block of exactly its size so any read past the end is caught.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

#include "quillet-clap/state_codec.h"
#include "quillet-model/utf8.h"

namespace quillet::clap {
namespace {

constexpr uint32_t kTableSize = 40;

std::optional<uint32_t> lookup(uint32_t id) {
    return id < kTableSize ? std::optional<uint32_t>(id) : std::nullopt;
}

std::vector<uint8_t> valid_blob(uint32_t version) {
    std::vector<std::pair<uint32_t, float>> entries;
    for (uint32_t i = 0; i < 24; ++i) entries.emplace_back(i * 2, static_cast<float>(i) * 0.5f);
    const std::vector<TextPair> ui = {{"page.op", "2"},
                                      {"preset.name",
                                       "Glass \xE2\x80\x9C"
                                       "Bell\xE2\x80\x9D"},
                                      {"preset.place", "factory:Keys"},
                                      {"preset.modified", "1"},
                                      {"", ""}};
    std::vector<uint8_t> blob = encode(entries, ui, 1.25f);
    blob[4] = static_cast<uint8_t>(version);
    if (version == 1) blob.resize(12 + 8 * entries.size());
    if (version == 2) blob.resize(16 + 8 * entries.size());
    return blob;
}

// A decoded result is only acceptable if it is self-consistent.
void check_result(const std::expected<DecodedState, DecodeError>& r, size_t blob_size) {
    if (!r) {
        EXPECT_FALSE(r.error().text().empty());
        return;
    }
    EXPECT_GE(r->version, 1u);
    EXPECT_LE(r->version, kStateVersion);
    EXPECT_LE(r->values.size() * 8, blob_size);
    for (const IndexedValue& v : r->values) EXPECT_LT(v.index, kTableSize);
    if (r->zoom) {
        EXPECT_NE(std::find(std::begin(kZoomFactors), std::end(kZoomFactors), *r->zoom),
                  std::end(kZoomFactors));
    }
    for (const TextPair& p : r->ui) {
        // Decoded texts are valid UTF-8: decoding them again changes nothing.
        EXPECT_EQ(replace_invalid_utf8(p.key), p.key);
        EXPECT_EQ(replace_invalid_utf8(p.value), p.value);
    }
}

void decode_exact(const std::vector<uint8_t>& bytes) {
    // A fresh block of exactly bytes.size(), so the sanitizer sees any overrun.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[std::max<size_t>(bytes.size(), 1)]);
    std::copy(bytes.begin(), bytes.end(), exact.get());
    const std::span<const uint8_t> span(exact.get(), bytes.size());
    check_result(decode(span, lookup), bytes.size());
    for (size_t at : {size_t{0}, bytes.size() / 2, bytes.size()}) (void)decode_ui(span, at);
}

TEST(StateCodecFuzz, EveryTruncationOfAValidBlobIsAnError) {
    for (uint32_t version : {1u, 2u, 3u}) {
        const auto blob = valid_blob(version);
        ASSERT_TRUE(decode(blob, lookup).has_value()) << version;
        for (size_t len = 0; len < blob.size(); ++len) {
            const std::vector<uint8_t> cut(blob.begin(), blob.begin() + len);
            std::unique_ptr<uint8_t[]> exact(new uint8_t[std::max<size_t>(len, 1)]);
            std::copy(cut.begin(), cut.end(), exact.get());
            const auto r = decode(std::span<const uint8_t>(exact.get(), len), lookup);
            ASSERT_FALSE(r.has_value()) << "version " << version << " length " << len;
            EXPECT_EQ(r.error().kind,
                      len < 4 ? DecodeError::Kind::BadMagic : DecodeError::Kind::Truncated);
        }
    }
}

TEST(StateCodecFuzz, CorruptedBlobsNeverCrashOrOverrun) {
    std::mt19937 rng(0x5eed);
    const std::vector<uint8_t> seeds[] = {valid_blob(1), valid_blob(2), valid_blob(3)};
    // Offsets whose corruption hits a count or length field of the version 3 seed.
    const size_t fields[] = {4, 8, 12 + 8 * 24, 16 + 8 * 24, 20 + 8 * 24};
    int decoded = 0;
    for (int iteration = 0; iteration < 30000; ++iteration) {
        std::vector<uint8_t> blob = seeds[rng() % 3];
        const int mutations = 1 + static_cast<int>(rng() % 4);
        for (int m = 0; m < mutations && !blob.empty(); ++m) {
            switch (rng() % 7) {
                case 0:
                    blob[rng() % blob.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
                    break;
                case 1:
                    blob[rng() % blob.size()] = static_cast<uint8_t>(rng());
                    break;
                case 2:
                    blob.resize(rng() % (blob.size() + 1));
                    break;
                case 3:
                    blob.insert(blob.begin() + static_cast<long>(rng() % (blob.size() + 1)),
                                static_cast<uint8_t>(rng()));
                    break;
                case 4:
                    blob.erase(blob.begin() + static_cast<long>(rng() % blob.size()));
                    break;
                case 5: {  // a count or length field set to something large
                    const size_t at = fields[rng() % std::size(fields)];
                    const uint8_t fill = (rng() & 1) ? 0xFF : static_cast<uint8_t>(rng());
                    for (size_t i = at; i < std::min(at + 4, blob.size()); ++i) blob[i] = fill;
                    break;
                }
                default: {  // a plausible version with the wrong layout
                    if (blob.size() > 4) blob[4] = static_cast<uint8_t>(1 + rng() % 3);
                    break;
                }
            }
        }
        const auto r = decode(blob, lookup);
        if (r) ++decoded;
        decode_exact(blob);
    }
    // The mutations leave enough blobs intact that the success path is exercised as well.
    EXPECT_GT(decoded, 1000);
}

TEST(StateCodecFuzz, RandomBytesBehindAValidHeaderNeverCrash) {
    std::mt19937 rng(77);
    for (int iteration = 0; iteration < 10000; ++iteration) {
        std::vector<uint8_t> blob = {'Q', 'L', 'T', 'S', static_cast<uint8_t>(1 + rng() % 3),
                                     0,   0,   0};
        const size_t len = rng() % 80;
        for (size_t i = 0; i < len; ++i)
            blob.push_back(static_cast<uint8_t>(rng() % 4 == 0 ? rng() : rng() % 3));
        decode_exact(blob);
    }
}

}  // namespace
}  // namespace quillet::clap
