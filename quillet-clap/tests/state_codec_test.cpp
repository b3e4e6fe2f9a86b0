/*
 * Pins down the state blob format and its helpers. encode writes a QLTS magic, a version, id/value
 * entries, a zoom factor and length-prefixed UI text pairs, all little-endian. decode reads
 * versions 1 to 3 through an id lookup and rejects bad magic, bad versions, truncation and invalid
 * ids with fixed kinds and texts. Other tests cover text cutting and UTF-8 repair, zoom snapping,
 * page and place parsing, the UI pair round trip, and the write_all and read_all loops with their
 * size limit. Hand-built blobs use put_u32, put_f32 and put_text, so the expected layout does not
 * depend on encode.
 */
#include "quillet-clap/state_codec.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "quillet-model/utf8.h"

namespace quillet::clap {
namespace {

// 335 entries of 8 bytes make 2680 bytes, and with 20 bytes of fixed fields the base blob is 2700
// bytes.
constexpr size_t kParams = 335;

// A table shaped like the shipped one: ids equal to indices, some non-zero defaults.
const std::array<bridge::ParamSpec, kParams>& table() {
    // Built once in a function-local static and returned by reference, so every test shares one
    // table.
    static const auto t = [] {
        std::array<bridge::ParamSpec, kParams> specs{};
        for (size_t i = 0; i < kParams; ++i) {
            specs[i].clap_id = static_cast<uint32_t>(i);
            specs[i].max = 1000.0f;
            // The defaults cycle through 0, 0.25 … 1.5, so they are not all zero.
            specs[i].default_value = static_cast<float>(i % 7) * 0.25f;
        }
        return specs;
    }();
    return t;
}

std::vector<float> defaults() {
    std::vector<float> v;
    for (const auto& param_spec : table()) v.push_back(param_spec.default_value);
    return v;
}

std::optional<uint32_t> identity_ids(uint32_t id) {
    // Ids below 335 map to themselves; anything else is unknown.
    return id < kParams ? std::optional<uint32_t>(id) : std::nullopt;
}

void put_u32(std::vector<uint8_t>& b, uint32_t v) {
    // Writes the least significant byte first, matching the blob's little-endian fields.
    for (int s = 0; s < 32; s += 8) b.push_back(static_cast<uint8_t>(v >> s));
}
void put_f32(std::vector<uint8_t>& b, float v) {
    put_u32(b, std::bit_cast<uint32_t>(v));
}
void put_text(std::vector<uint8_t>& b, std::string_view t) {
    // A u16 little-endian length comes first, then the raw bytes.
    b.push_back(static_cast<uint8_t>(t.size()));
    b.push_back(static_cast<uint8_t>(t.size() >> 8));
    b.insert(b.end(), t.begin(), t.end());
}
uint32_t get_u32(const std::vector<uint8_t>& b, size_t at) {
    // The last byte is cast before the shift because b[at + 3] promotes to int, and a shift by 24
    // could reach the sign bit.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// A header by hand: magic, version, entry count.
std::vector<uint8_t> header(uint32_t version, uint32_t n) {
    // The magic plus version and count as little-endian u32 values make 12 bytes; tests append
    // entries or tail bytes after it.
    std::vector<uint8_t> b = {'Q', 'L', 'T', 'S'};
    put_u32(b, version);
    put_u32(b, n);
    return b;
}

TEST(StateCodec, FreshDefaultsEncodeTo2700PlusTextBytesInTheDocumentedLayout) {
    const std::vector<TextPair> ui = {{"page.op", "0"}, {"page.fx", "0"}, {"preset.name", "Init"}};
    size_t text_bytes = 0;
    // Each pair costs two u16 lengths plus its bytes, hence the 4.
    for (const auto& p : ui) text_bytes += 4 + p.key.size() + p.value.size();

    const std::vector<float> values = defaults();
    const auto blob = encode(table(), values, ui, 1.0f);
    // The three pairs cost 12, 12 and 19 bytes, so the expected size is 2700 + 43 = 2743.
    ASSERT_EQ(blob.size(), 2700 + text_bytes);

    EXPECT_EQ(std::string(blob.begin(), blob.begin() + 4), "QLTS");
    EXPECT_EQ(get_u32(blob, 4), 3u);
    EXPECT_EQ(get_u32(blob, 8), kParams);
    for (size_t i = 0; i < kParams; ++i) {
        // Entry i starts at 12 + 8i, with the id first and the float bits after it.
        ASSERT_EQ(get_u32(blob, 12 + 8 * i), i);
        ASSERT_EQ(std::bit_cast<float>(get_u32(blob, 16 + 8 * i)), values[i]);
    }
    // After the last entry, at 12 + 8 * 335 = 2692, comes the zoom float, then the pair count at
    // 2696; the texts start at 2700.
    EXPECT_EQ(std::bit_cast<float>(get_u32(blob, 12 + 8 * kParams)), 1.0f);
    EXPECT_EQ(get_u32(blob, 16 + 8 * kParams), ui.size());
    // First pair: u16 length 7, "page.op", u16 length 1, "0".
    const size_t p = 20 + 8 * kParams;
    EXPECT_EQ(blob[p], 7);
    EXPECT_EQ(blob[p + 1], 0);
    EXPECT_EQ(std::string(blob.begin() + p + 2, blob.begin() + p + 9), "page.op");
    EXPECT_EQ(blob[p + 9], 1);
    // Bytes p + 9 and p + 10 hold the value's length, and the value text starts at p + 11.
    EXPECT_EQ(blob[p + 11], '0');
}

TEST(StateCodec, RoundTripKeepsValuesZoomAndTexts) {
    std::vector<float> values = defaults();
    for (size_t i = 0; i < kParams; ++i) values[i] = static_cast<float>(i) * 1.37f - 100.0f;
    values[3] = -0.0f;
    values[4] = 1e-42f;  // subnormal, carried bit for bit
    const std::vector<TextPair> ui = {
        {"page.op", "3"},
        {"preset.name", "Bell \xE2\x80\x9CGlass\xE2\x80\x9D \xF0\x9F\x8E\xB9"},
        {"preset.comment", ""},
        {"preset.place", "user:Pads/Warm"},
        {"preset.modified", "1"}};
    // Every allowed zoom factor is round-tripped, so none of them is snapped to a neighbour.
    for (float zoom : kZoomFactors) {
        const auto blob = encode(table(), values, ui, zoom);
        const auto state = decode(blob, identity_ids);
        ASSERT_TRUE(state.has_value()) << state.error().text();
        // decode reports the blob's own version, here the current one.
        EXPECT_EQ(state->version, 3u);
        ASSERT_EQ(state->values.size(), kParams);
        for (size_t i = 0; i < kParams; ++i) {
            EXPECT_EQ(state->values[i].index, i);
            // Bit patterns are compared instead of floats because == would accept 0.0 for -0.0;
            // this proves -0.0 and the subnormal survive unchanged.
            EXPECT_EQ(std::bit_cast<uint32_t>(state->values[i].value),
                      std::bit_cast<uint32_t>(values[i]));
        }
        EXPECT_EQ(state->zoom, zoom);
        EXPECT_EQ(state->ui, ui);
        EXPECT_EQ(state->skipped_ids, 0u);
    }
}

TEST(StateCodec, EncodeFromIdValuePairsMatchesTheTableForm) {
    std::vector<std::pair<uint32_t, float>> entries;
    const std::vector<float> values = defaults();
    for (size_t i = 0; i < kParams; ++i) entries.emplace_back(static_cast<uint32_t>(i), values[i]);
    const std::vector<TextPair> ui = {{"k", "v"}};
    // The pair form with ids equal to indices must give byte-identical output, so both overloads
    // share one layout.
    EXPECT_EQ(encode(entries, ui, 1.5f), encode(table(), values, ui, 1.5f));
}

struct ErrorCase {
    const char* name;
    std::vector<uint8_t> bytes;
    DecodeError::Kind kind;
    const char* text;
};

// b is taken by value, so a test can extend a shared prefix without changing it.
std::vector<uint8_t> with(std::vector<uint8_t> b, std::initializer_list<uint8_t> tail) {
    b.insert(b.end(), tail);
    return b;
}

std::vector<ErrorCase> error_cases() {
    std::vector<ErrorCase> cases;
    const char* magic = "not quillet state (bad magic)";
    const char* truncated = "state is truncated";
    cases.push_back({"empty", {}, DecodeError::Kind::BadMagic, magic});
    cases.push_back({"three bytes of magic", {'Q', 'L', 'T'}, DecodeError::Kind::BadMagic, magic});
    for (size_t i = 0; i < 4; ++i) {
        auto b = header(3, 0);
        // XOR with 0x20 flips the case of an ASCII letter, giving four blobs that each have one
        // wrong magic byte.
        b[i] ^= 0x20;
        cases.push_back({"one magic byte differs", b, DecodeError::Kind::BadMagic, magic});
    }
    // From four bytes on, a correct magic turns any shortfall into Truncated instead of BadMagic.
    cases.push_back({"magic alone", {'Q', 'L', 'T', 'S'}, DecodeError::Kind::Truncated, truncated});
    cases.push_back({"magic and four bytes",
                     {'Q', 'L', 'T', 'S', 3, 0, 0, 0},
                     DecodeError::Kind::Truncated,
                     truncated});
    // Eleven bytes is one short of the 12-byte header.
    cases.push_back({"eleven bytes",
                     {'Q', 'L', 'T', 'S', 3, 0, 0, 0, 0, 0, 0},
                     DecodeError::Kind::Truncated,
                     truncated});
    // Versions above 3 and version 0 get different texts, and the largest u32 is printed in
    // decimal.
    cases.push_back({"version 4", header(4, 0), DecodeError::Kind::Version,
                     "state version 4 is newer than this build supports (3)"});
    cases.push_back({"version 0", header(0, 0), DecodeError::Kind::Version,
                     "state version 0 is not a valid version"});
    cases.push_back({"version 0xFFFFFFFF", header(0xFFFFFFFFu, 0), DecodeError::Kind::Version,
                     "state version 4294967295 is newer than this build supports (3)"});
    // Version 1 with one entry promised and 7 of its 8 bytes present.
    cases.push_back({"v1 entry short", with(header(1, 1), {0, 0, 0, 0, 0, 0, 0}),
                     DecodeError::Kind::Truncated, truncated});
    // A count of 0xFFFFFFFF with no entry bytes behind it still yields Truncated.
    cases.push_back(
        {"v1 huge count", header(1, 0xFFFFFFFFu), DecodeError::Kind::Truncated, truncated});
    // Version 2 with the entries complete but the zoom one byte short.
    cases.push_back({"v2 zoom short", with(header(2, 0), {0, 0, 0x80}),
                     DecodeError::Kind::Truncated, truncated});
    // Version 2: 8 bytes after the header hold either one entry or the zoom, never both.
    cases.push_back({"v2 entry eats the zoom", with(header(2, 1), {0, 0, 0, 0, 0, 0, 0, 0}),
                     DecodeError::Kind::Truncated, truncated});
    // Version 3: zoom present, pair count missing or short.
    cases.push_back({"v3 no pair count", with(header(3, 0), {0, 0, 0x80, 0x3F}),
                     DecodeError::Kind::Truncated, truncated});
    cases.push_back({"v3 pair count short", with(header(3, 0), {0, 0, 0x80, 0x3F, 1, 0, 0}),
                     DecodeError::Kind::Truncated, truncated});
    // Version 3 with no entries, a zoom and one promised text pair; the following cases cut that
    // pair at each of its fields.
    const auto v3_one_pair = with(header(3, 0), {0, 0, 0x80, 0x3F, 1, 0, 0, 0});
    cases.push_back(
        {"v3 key length missing", v3_one_pair, DecodeError::Kind::Truncated, truncated});
    cases.push_back(
        {"v3 key length short", with(v3_one_pair, {3}), DecodeError::Kind::Truncated, truncated});
    cases.push_back({"v3 key bytes short", with(v3_one_pair, {3, 0, 'a', 'b'}),
                     DecodeError::Kind::Truncated, truncated});
    cases.push_back({"v3 value length missing", with(v3_one_pair, {1, 0, 'a'}),
                     DecodeError::Kind::Truncated, truncated});
    cases.push_back({"v3 value bytes short", with(v3_one_pair, {1, 0, 'a', 2, 0, 'b'}),
                     DecodeError::Kind::Truncated, truncated});
    // Two pairs are promised but only one complete pair is present.
    cases.push_back(
        {"v3 second pair missing",
         with(with(header(3, 0), {0, 0, 0x80, 0x3F, 2, 0, 0, 0}), {1, 0, 'a', 1, 0, 'b'}),
         DecodeError::Kind::Truncated, truncated});
    // Entry 0 (id 5) is valid. Entry 1 holds 0xFFFFFFFF and fails as InvalidId, with its
    // zero-based entry index and the id in hex, unlike unknown ids such as 999, which are skipped.
    auto invalid_id = header(1, 2);
    put_u32(invalid_id, 5);
    put_f32(invalid_id, 1.0f);
    put_u32(invalid_id, 0xFFFFFFFFu);
    put_f32(invalid_id, 1.0f);
    cases.push_back({"invalid id", invalid_id, DecodeError::Kind::InvalidId,
                     "state entry 1 has the invalid parameter id 0xFFFFFFFF"});
    return cases;
}

TEST(StateCodec, EveryDecodeErrorHasItsKindAndText) {
    for (const ErrorCase& c : error_cases()) {
        // Every case runs in one loop, so the trace labels each failure with the case name.
        SCOPED_TRACE(c.name);
        const auto state = decode(c.bytes, identity_ids);
        ASSERT_FALSE(state.has_value());
        EXPECT_EQ(state.error().kind, c.kind);
        EXPECT_EQ(state.error().text(), c.text);
    }
}

TEST(StateCodec, VersionOneBlobCarriesValuesOnly) {
    auto b = header(1, 2);
    put_u32(b, 186);
    put_f32(b, 1234.5f);
    put_u32(b, 0);
    put_f32(b, 7.0f);
    ASSERT_EQ(b.size(), 28u);
    // Version 1 ends after its entries, so the appended bytes are ignored and no zoom or UI text
    // is read.
    for (const auto& blob : {b, with(b, {0, 0, 0x80, 0x3F, 9, 9, 9})}) {  // trailing bytes ignored
        const auto state = decode(blob, identity_ids);
        ASSERT_TRUE(state.has_value()) << state.error().text();
        EXPECT_EQ(state->version, 1u);
        // Entries come back in blob order, not sorted by index.
        EXPECT_EQ(state->values, (std::vector<IndexedValue>{{186, 1234.5f}, {0, 7.0f}}));
        EXPECT_FALSE(state->zoom.has_value());
        EXPECT_TRUE(state->ui.empty());
    }
}

TEST(StateCodec, VersionTwoBlobCarriesTheNearestZoom) {
    struct Case {
        float stored;
        std::optional<float> zoom;
    };
    // A finite stored zoom snaps to the nearest factor, clamped to 0.75 below and 2.0 above.
    // Infinities and NaN give no zoom at all.
    const Case cases[] = {{1.3f, 1.25f},
                          {2.0f, 2.0f},
                          {0.1f, 0.75f},
                          {-3.0f, 0.75f},
                          {9.0f, 2.0f},
                          {std::numeric_limits<float>::infinity(), std::nullopt},
                          {-std::numeric_limits<float>::infinity(), std::nullopt},
                          {std::numeric_limits<float>::quiet_NaN(), std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        auto b = header(2, 1);
        put_u32(b, 5);
        put_f32(b, 0.5f);
        put_f32(b, c.stored);
        b.push_back(0xAB);  // ignored: version 2 ends after the zoom
        const auto state = decode(b, identity_ids);
        ASSERT_TRUE(state.has_value()) << state.error().text();
        EXPECT_EQ(state->version, 2u);
        EXPECT_EQ(state->values, (std::vector<IndexedValue>{{5, 0.5f}}));
        EXPECT_EQ(state->zoom, c.zoom);
        EXPECT_TRUE(state->ui.empty());
    }
}

TEST(StateCodec, UnknownIdsAreSkippedAndIdsAreMatchedThroughTheLookup) {
    std::vector<std::pair<uint32_t, float>> entries;
    for (uint32_t i = 0; i < kParams; ++i) entries.emplace_back(i, static_cast<float>(i));
    entries.emplace_back(999, 1.0f);
    const auto blob = encode(entries, {}, 1.0f);
    // The count field holds all 336 entries, so encode keeps ids the table does not know.
    ASSERT_EQ(get_u32(blob, 8), 336u);

    const auto state = decode(blob, identity_ids);
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->values.size(), kParams);
    // The unknown id is dropped and counted instead of failing the decode.
    EXPECT_EQ(state->skipped_ids, 1u);
    EXPECT_EQ(state->values.back(), (IndexedValue{334, 334.0f}));

    // A table whose ids are not its indices: id 1000 + i is entry i.
    const auto shifted = decode(blob, [](uint32_t id) -> std::optional<uint32_t> {
        if (id >= 1000 && id < 1000 + kParams) return id - 1000;
        if (id == 7) return 42u;
        return std::nullopt;
    });
    ASSERT_TRUE(shifted.has_value());
    EXPECT_EQ(shifted->values, (std::vector<IndexedValue>{{42, 7.0f}}));
    EXPECT_EQ(shifted->skipped_ids, 335u);
}

TEST(StateCodec, LongTextsAreCutOnACharacterBoundary) {
    const std::string euro = "\xE2\x82\xAC";      // 3 bytes
    const std::string clef = "\xF0\x9D\x84\x9E";  // 4 bytes
    struct Case {
        const char* name;
        std::string text;
        size_t kept;
    };
    std::string euros = "a";
    for (int i = 0; i < 30000; ++i) euros += euro;  // byte 65535 is inside a character
    std::string clefs = "ab";
    for (int i = 0; i < 20000; ++i) clefs += clef;  // byte 65535 is a character's second byte
    // kMaxTextBytes - 3 ASCII bytes plus one 3-byte character end exactly at the limit.
    std::string exact(kMaxTextBytes - 3, 'x');
    exact += euro;
    // After the leading "a", character boundaries fall at 1 + 3k, so the last one not past 65535
    // is 65533. After "ab" they fall at 2 + 4k, giving 65534.
    const Case cases[] = {
        {"ascii", std::string(70000, 'q'), 65535},
        {"exactly the limit", exact, 65535},
        {"a character ends at the limit", exact + "y", 65535},
        {"three-byte characters", euros, 65533},
        {"four-byte characters", clefs, 65534},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The helper and the encode path cut keys and values to the same length.
        EXPECT_EQ(cut_utf8(c.text, kMaxTextBytes).size(), c.kept);
        const std::vector<TextPair> ui = {{c.text, c.text}};
        const auto blob = encode(table(), defaults(), ui, 1.0f);
        const auto state = decode(blob, identity_ids);
        ASSERT_TRUE(state.has_value());
        ASSERT_EQ(state->ui.size(), 1u);
        EXPECT_EQ(state->ui[0].key, c.text.substr(0, c.kept));
        EXPECT_EQ(state->ui[0].value, c.text.substr(0, c.kept));
    }
}

TEST(StateCodec, DecodedTextsReplaceInvalidUtf8) {
    const std::string fffd = "\xEF\xBF\xBD";
    // Through decode_ui, at an offset.
    std::vector<uint8_t> section = {0xEE, 0xEE, 1, 0, 0, 0};
    put_text(section, "k\xFF");
    put_text(section, "v");
    const auto pairs = decode_ui(section, 2);
    ASSERT_TRUE(pairs.has_value());
    // The invalid byte in the key is replaced with the fffd sequence instead of the pair being
    // rejected.
    EXPECT_EQ(*pairs, (std::vector<TextPair>{{"k" + fffd, "v"}}));
    // Starting at the end of the section, or past it, fails instead of reading outside the bytes.
    EXPECT_FALSE(decode_ui(section, section.size()).has_value());
    EXPECT_FALSE(decode_ui(section, section.size() + 10).has_value());
}

TEST(StateCodec, NearestZoomKeepsTheSmallerFactorOnATie) {
    // 0.875, 1.75, 1.125 and 1.375 lie halfway between two factors and go to the smaller one. 1.76
    // is just past the 1.75 tie, so it goes up to 2.0.
    const std::pair<double, float> cases[] = {
        {0.875, 0.75f}, {1.75, 1.5f},  {1.3, 1.25f}, {1.125, 1.0f}, {1.375, 1.25f},
        {0.0, 0.75f},   {-5.0, 0.75f}, {1e9, 2.0f},  {1.0, 1.0f},   {1.76, 2.0f}};
    for (const auto& [z, want] : cases) EXPECT_EQ(nearest_zoom(z), want) << z;
}

TEST(StateCodec, PageNumbersAndPlacesParseOnlyTheirForms) {
    // Accepts one optional '+' and any number of leading zeros. Rejects minus signs, spaces, empty
    // text and values above 65535, however many digits they have.
    const std::pair<const char*, std::optional<uint16_t>> pages[] = {{"2", 2},
                                                                     {"+2", 2},
                                                                     {"0", 0},
                                                                     {"0002", 2},
                                                                     {"65535", 65535},
                                                                     {"65536", {}},
                                                                     {"70000", {}},
                                                                     {"-1", {}},
                                                                     {"2a", {}},
                                                                     {"", {}},
                                                                     {"+", {}},
                                                                     {"++2", {}},
                                                                     {" 2", {}},
                                                                     {"2 ", {}},
                                                                     {"000000000000000000007", 7},
                                                                     {"99999999999999999999", {}}};
    for (const auto& [text, want] : pages) EXPECT_EQ(parse_page_number(text), want) << text;

    using K = ParsedPlace::Kind;
    // A place is a lowercase factory: or user: prefix followed by the rest verbatim. An empty user
    // name is allowed, and slashes are kept.
    const auto factory = parse_place("factory:Bells");
    ASSERT_TRUE(factory);
    EXPECT_EQ(factory->kind, K::Factory);
    EXPECT_EQ(factory->name, "Bells");
    const auto top = parse_place("user:");
    ASSERT_TRUE(top);
    EXPECT_EQ(top->kind, K::User);
    EXPECT_EQ(top->name, "");
    const auto folder = parse_place("user:Pads/Warm");
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->name, "Pads/Warm");
    // The prefix is case-sensitive, and the colon is required.
    EXPECT_FALSE(parse_place("User:x"));
    EXPECT_FALSE(parse_place("factory"));
    EXPECT_FALSE(parse_place(""));
}

TEST(StateCodec, UiPairsAreWrittenInTheirOrderOnlyWhenPresent) {
    UiSnapshot ui;
    ui.pages = {{"op", 3}, {"fx", 0}};
    // Pages alone produce only page pairs, in the order given; preset fields are written only when
    // set.
    EXPECT_EQ(ui_pairs(ui), (std::vector<TextPair>{{"page.op", "3"}, {"page.fx", "0"}}));

    ui.preset_name = "Glass";
    // An empty comment is still written because it is set.
    ui.preset_comment = "";
    ui.preset_place = ParsedPlace{ParsedPlace::Kind::Factory, "Keys"};
    ui.modified = true;
    EXPECT_EQ(ui_pairs(ui), (std::vector<TextPair>{{"page.op", "3"},
                                                   {"page.fx", "0"},
                                                   {"preset.name", "Glass"},
                                                   {"preset.comment", ""},
                                                   {"preset.place", "factory:Keys"},
                                                   {"preset.modified", "1"}}));
    ui.preset_place = ParsedPlace{ParsedPlace::Kind::User, ""};
    // Index 4 is preset.place, after two pages, the name and the comment. An empty user place is
    // written as just user:.
    EXPECT_EQ(ui_pairs(ui)[4], (TextPair{"preset.place", "user:"}));
    ui.preset_place = ParsedPlace{ParsedPlace::Kind::User, "Pads"};
    EXPECT_EQ(ui_pairs(ui)[4], (TextPair{"preset.place", "user:Pads"}));
}

TEST(StateCodec, UiPairsReadBackInOrderWithLaterPairsWinning) {
    using K = ParsedPlace::Kind;
    // Later pairs overwrite earlier ones for the same key, but a page value that does not parse is
    // dropped rather than replacing a good one, so op stays 2. A bare "page." yields an empty
    // group name, and unknown keys are ignored.
    const std::vector<TextPair> pairs = {
        {"preset.name", "Old"}, {"page.op", "+2"},          {"page.op", "70000"},
        {"page.fx", "-1"},      {"page.mod", "2a"},         {"page.", "1"},
        {"preset.name", "New"}, {"preset.place", "user:A"}, {"preset.modified", "1"},
        {"unknown", "x"},       {"page.lfo", "007"},
    };
    const UiRestore r = read_ui_pairs(pairs);
    EXPECT_EQ(r.preset_name, "New");
    EXPECT_FALSE(r.preset_comment.has_value());
    EXPECT_EQ(r.preset_place, (std::pair<K, std::string>{K::User, "A"}));
    EXPECT_TRUE(r.modified);
    EXPECT_EQ(r.pages,
              (std::vector<std::pair<std::string, uint16_t>>{{"op", 2}, {"", 1}, {"lfo", 7}}));

    struct PlaceCase {
        std::vector<TextPair> pairs;
        std::optional<std::pair<K, std::string>> place;
        bool modified;
    };
    // A later place that does not parse clears an earlier good one. Modified is true only when the
    // last value is exactly "1".
    const PlaceCase cases[] = {
        {{{"preset.place", "factory:Bells"}},
         std::pair<K, std::string>{K::Factory, "Bells"},
         false},
        {{{"preset.place", "user:"}}, std::pair<K, std::string>{K::User, ""}, false},
        {{{"preset.place", "user:A"}, {"preset.place", "elsewhere"}}, std::nullopt, false},
        {{{"preset.modified", "1"}, {"preset.modified", "true"}}, std::nullopt, false},
        {{{"preset.modified", "01"}}, std::nullopt, false},
        {{}, std::nullopt, false},
    };
    for (const PlaceCase& c : cases) {
        const UiRestore rc = read_ui_pairs(c.pairs);
        EXPECT_EQ(rc.preset_place, c.place);
        EXPECT_EQ(rc.modified, c.modified);
        EXPECT_FALSE(rc.preset_name.has_value());
    }
}

TEST(StateCodec, ErrorLineAndCallerTexts) {
    // stderr_line puts the id in front and ends with a newline.
    EXPECT_EQ(stderr_line("labs.tolvane.ostrel", DecodeError{DecodeError::Kind::Truncated}.text()),
              "labs.tolvane.ostrel: state is truncated\n");
    EXPECT_EQ(invalid_state_text(DecodeError{DecodeError::Kind::Truncated}),
              "invalid state: state is truncated");
    // The texts shown to callers are fixed strings, compared whole.
    EXPECT_EQ(kReadFailedText, "could not read state");
    EXPECT_EQ(kWriteFailedText, "could not write state");
    EXPECT_EQ(kEditorBusyText, "editor state is busy");
}

TEST(StateCodec, WriteAllRetriesInterruptedWritesAndFailsOnZeroOrError) {
    const std::vector<uint8_t> bytes = encode(table(), defaults(), {}, 1.0f);

    std::vector<uint8_t> sink;
    int calls = 0;
    // The second call fails with EINTR and must be retried. The other calls take at most 1000
    // bytes, so write_all has to loop over partial writes.
    auto ok = write_all(bytes, [&](const uint8_t* p, uint64_t n) -> int64_t {
        if (++calls == 2) {
            errno = EINTR;
            return -1;
        }
        const uint64_t take = std::min<uint64_t>(n, 1000);
        sink.insert(sink.end(), p, p + take);
        return static_cast<int64_t>(take);
    });
    EXPECT_TRUE(ok.has_value());
    EXPECT_EQ(sink, bytes);

    // A zero return, and -1 with errno other than EINTR, both fail with the fixed write text.
    for (int64_t answer : {int64_t{0}, int64_t{-1}}) {
        errno = 0;
        auto failed = write_all(bytes, [&](const uint8_t*, uint64_t) -> int64_t {
            errno = EIO;
            return answer;
        });
        ASSERT_FALSE(failed.has_value());
        EXPECT_EQ(failed.error(), "could not write state");
    }
}

TEST(StateCodec, ReadAllReadsToTheEndOrFails) {
    const std::vector<TextPair> ui = {{"preset.name", "x"}};
    const std::vector<uint8_t> bytes = encode(table(), defaults(), ui, 1.0f);
    size_t at = 0;
    // Serves at most 777 bytes per call and returns 0 once every byte is served, which read_all
    // takes as the end of the stream.
    auto got = read_all([&](uint8_t* p, uint64_t cap) -> int64_t {
        const size_t take = std::min<size_t>({cap, bytes.size() - at, 777});
        std::memcpy(p, bytes.data() + at, take);
        at += take;
        return static_cast<int64_t>(take);
    });
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, bytes);

    int calls = 0;
    // Two one-byte reads are followed by -1, so the bytes already read are discarded and the
    // result is a Stream error.
    auto failed = read_all([&](uint8_t* p, uint64_t) -> int64_t {
        if (++calls > 2) return -1;
        p[0] = 1;
        return 1;
    });
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), ReadError::Stream);
}

TEST(StateCodec, ReadAllStopsOnceTheLimitIsPassed) {
    // An endless stream: the read stops just past the limit instead of taking it all in.
    uint64_t served = 0;
    // Fills every cap and never returns 0, so only the size limit can end the read.
    auto endless = [&](uint8_t* p, uint64_t cap) -> int64_t {
        std::memset(p, 'x', cap);
        served += cap;
        return static_cast<int64_t>(cap);
    };
    auto got = read_all(endless);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error(), ReadError::TooLarge);
    // At most one 4096-byte read goes past kMaxStateBytes, so read_all checks the limit as it
    // goes.
    EXPECT_LE(served, kMaxStateBytes + 4096);

    // Exactly the limit is still read.
    served = 0;
    // The second argument overrides the limit: a stream of exactly 10000 bytes fits, while the
    // endless one fails under that limit.
    auto exact = read_all(
        [&](uint8_t* p, uint64_t cap) -> int64_t {
            const uint64_t n = std::min<uint64_t>(cap, 10000 - served);
            std::memset(p, 'x', n);
            served += n;
            return static_cast<int64_t>(n);
        },
        10000);
    ASSERT_TRUE(exact.has_value());
    EXPECT_EQ(exact->size(), 10000u);
    served = 0;
    EXPECT_FALSE(read_all(endless, 10000).has_value());
}

TEST(StateCodec, TheLargestBlobThisProgramWritesIsWellBelowTheLimit) {
    // Every text at its cut length, and many page groups.
    const std::string long_text(100000, 'a');
    std::vector<TextPair> ui;
    // 64 page groups with the longest value, plus four preset texts of 100000 bytes each cut at
    // kMaxTextBytes, push the blob past 4 * 65535 bytes.
    for (int g = 0; g < 64; ++g) ui.push_back({"page.group" + std::to_string(g), "65535"});
    for (const char* key : {"preset.name", "preset.comment", "preset.place", "preset.modified"})
        ui.push_back({key, long_text});
    std::vector<std::pair<uint32_t, float>> entries;
    for (uint32_t i = 0; i < 335; ++i) entries.emplace_back(i, 1.0f);
    const size_t size = encode(entries, ui, 1.0f).size();
    EXPECT_GT(size, 4 * 65535u);
    // Even so, it stays under half of kMaxStateBytes, leaving read_all's limit far above what
    // encode produces here.
    EXPECT_LT(size, kMaxStateBytes / 2);
}

}  // namespace
}  // namespace quillet::clap
