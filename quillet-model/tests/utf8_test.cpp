/*
 * Tests for the UTF-8 helpers. They cover validation, decoding one code point at a time, encoding
 * at each length boundary, replacing ill-formed subparts, and cutting at a byte limit without
 * splitting a character.
 */
#include "quillet-model/utf8.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quillet {
namespace {

TEST(Utf8, Validation) {
    for (const char* good :
         {"", "abc", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x8E\xB9", "\xF4\x8F\xBF\xBF"})
        EXPECT_TRUE(valid_utf8(good)) << good;
    // The rejected inputs are a lone continuation byte, an overlong form, cut characters, a
    // surrogate, a value above U+10FFFF, a five-byte form and a byte that never appears in UTF-8.
    for (const char* bad : {"\x80", "\xC0\x80", "\xC3", "\xE2\x82", "\xED\xA0\x80",
                            "\xF4\x90\x80\x80", "\xF8\x88\x80\x80\x80", "\xFF"})
        EXPECT_FALSE(valid_utf8(bad)) << bad;
}

TEST(Utf8, DecodingStepsOneByteOverAnIllFormedSequence) {
    struct Case {
        std::string text;
        std::vector<std::optional<uint32_t>> steps;
    };
    const Case cases[] = {
        {"a\xC3\xA9", {'a', 0xE9}},
        {"\xE2\x82\xAC\xF0\x9F\x8E\xB9", {0x20AC, 0x1F3B9}},
        {"\xE2\x82z", {std::nullopt, std::nullopt, 'z'}},              // cut character
        {"\xC0\x80", {std::nullopt, std::nullopt}},                    // overlong
        {"\xED\xA0\x80", {std::nullopt, std::nullopt, std::nullopt}},  // surrogate
        {"\xF4\x8F\xBF\xBF", {0x10FFFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::optional<uint32_t>> got;
        // The loop counts on decode_utf8 always advancing pos, by one byte on failure, so an
        // ill-formed sequence gives one empty step per byte.
        for (size_t pos = 0; pos < c.text.size();) got.push_back(decode_utf8(c.text, pos));
        EXPECT_EQ(got, c.steps);
    }
}

TEST(Utf8, EncodingRoundTripsAtEveryLengthBoundary) {
    // Each pair is a code point at the edge of an encoded length and the number of bytes it must
    // take.
    const std::pair<uint32_t, size_t> cases[] = {{0x00, 1},   {0x7F, 1},    {0x80, 2},
                                                 {0x7FF, 2},  {0x800, 3},   {0xFFFD, 3},
                                                 {0xFFFF, 3}, {0x10000, 4}, {0x10FFFF, 4}};
    for (const auto& [cp, bytes] : cases) {
        std::string s;
        append_utf8(s, cp);
        EXPECT_EQ(s.size(), bytes) << cp;
        size_t pos = 0;
        // Decoding the encoded bytes must give back the same code point and consume all of them.
        EXPECT_EQ(decode_utf8(s, pos), cp);
        EXPECT_EQ(pos, bytes);
    }
}

TEST(Utf8, ReplacementGivesOneMarkPerMaximalSubpart) {
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
        {"a\x80z", "a" + fffd + "z"},          // lone continuation byte
        {"\xC0\x80", fffd + fffd},             // overlong form: two bad bytes
        {"\xED\xA0\x80", fffd + fffd + fffd},  // surrogate
        {"\xE2\x82", fffd},                    // cut character: one replacement
        {"\xE2\x82z", fffd + "z"},
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // above U+10FFFF
        {"\xF0\x9F\x8E", fffd},
        {"\xF5x\xFF", fffd + "x" + fffd},
        {"a\xFF"
         "b\xC3",
         "a" + fffd + "b" + fffd},
    };
    for (const Case& c : cases) EXPECT_EQ(replace_invalid_utf8(c.in), c.out) << c.in;
}

TEST(Utf8, CutEndsOnACharacterBoundary) {
    const std::string euro = "\xE2\x82\xAC";
    struct Case {
        std::string text;
        size_t max_bytes;
        std::string kept;
    };
    const Case cases[] = {
        {"abc", 5, "abc"},
        {"abc", 3, "abc"},
        {"abc", 2, "ab"},
        {"a" + euro + "b", 2, "a"},  // inside the euro sign
        {"a" + euro + "b", 3, "a"},
        {"a" + euro + "b", 4, "a" + euro},  // the euro sign ends at the limit
        {euro, 0, ""},
        {std::string(6, '\x80'), 3, std::string(3, '\x80')},  // no boundary: a byte cut
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " at " + std::to_string(c.max_bytes));
        EXPECT_EQ(cut_utf8(c.text, c.max_bytes), c.kept);
    }
}

}  // namespace
}  // namespace quillet
