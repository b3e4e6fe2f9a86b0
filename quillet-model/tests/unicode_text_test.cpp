/*
 * Tests for the Unicode text helpers. They check the lower-case run table for ordering and its
 * counts, and test lower_case on single and multi-code-point mappings and on bytes that are not
 * valid UTF-8. They also test message_quote's escaping and cutting, trim's set of white-space
 * characters, and ASCII-only case-insensitive comparison.
 */
#include "quillet-model/unicode_text.h"

#include <gtest/gtest.h>

#include "quillet-model/lower_case_table.h"

namespace quillet {
namespace {

TEST(LowerCaseTable, KnownCountsAndEntries) {
    EXPECT_EQ(lower_case_data::kRuns.size(), 181u);
    EXPECT_EQ(lower_case_data::kMappedCount, 1432u);
    uint32_t mapped = 0;
    uint32_t previous_last = 0;
    // The runs must be strictly increasing and must not overlap, since each starts after the
    // previous one ends. Each must span a whole number of strides, so the mapped counts add up
    // exactly.
    for (const auto& run : lower_case_data::kRuns) {
        ASSERT_TRUE(run.stride == 1 || run.stride == 2);
        ASSERT_GT(run.first, previous_last);
        ASSERT_EQ((run.last - run.first) % run.stride, 0u);
        mapped += (run.last - run.first) / run.stride + 1;
        previous_last = run.last;
    }
    EXPECT_EQ(mapped, lower_case_data::kMappedCount);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"ABC xyz 09", "abc xyz 09"},
        {"ÀÉÎÕÜ ÞÆ", "àéîõü þæ"},
        {"ĀĂĄ ŸŹ", "āăą ÿź"},
        {"ΑΒΓ ΣΩ", "αβγ σω"},
        {"ПРИВЕТ Ё", "привет ё"},
        {"ǅ", "ǆ"},
        {"\xE2\x84\xAA", "k"},                     // KELVIN SIGN
        {"\xC4\xB0", "i\xCC\x87"},                 // LATIN CAPITAL I WITH DOT ABOVE
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},  // DESERET CAPITAL LONG I
        {"ß ǆ 日本", "ß ǆ 日本"},
        {"bad \xFF\xC3", "bad \xFF\xC3"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(lower_case(in), out) << in;
}

TEST(UnicodeText, MessageQuoteEscapesAndCuts) {
    // A very long input checks that quoting stops at the limit instead of copying the whole text.
    const std::string long_line(600000, 'a');
    const std::string cut = std::string(79, 'a') + "\u2026";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain text", "plain text"},
        {"", ""},
        {"caf\u00E9 \u00FCber \u65E5\u672C", "caf\u00E9 \u00FCber \u65E5\u672C"},
        {"a\x1B[31mred\x1B[0m", "a\\x1B[31mred\\x1B[0m"},
        {std::string("p1\0x", 4), "p1\\x00x"},
        {"tab\there\r\n", "tab\\x09here\\x0D\\x0A"},
        {"del\x7F c1\xC2\x9B", "del\\x7F c1\\xC2\\x9B"},
        {"bad\xFF\xC3", "bad\\xFF\\xC3"},
        {"\xEF\xBB\xBF"
         "bom",
         "\\xEF\\xBB\\xBFbom"},
        {"rtl\u202Eoverride", "rtl\\xE2\\x80\\xAEoverride"},
        {"back\\slash", "back\\slash"},
        {long_line, cut},
        {std::string(80, 'a'), std::string(80, 'a')},
        {std::string(81, 'a'), cut},
        {std::string(100, '\x1B'),
         [] {
             std::string s;
             for (int i = 0; i < 19; ++i) s += "\\x1B";  // 19 escapes of 4 characters fit in 79
             return s + "\u2026";
         }()},
    };
    // Only the first 40 bytes go into a failure message, which keeps the long case readable.
    for (const auto& [in, out] : cases) EXPECT_EQ(message_quote(in), out) << in.substr(0, 40);
    // With a limit of 4 and more text after "abc", three characters plus the ellipsis fill the
    // limit.
    EXPECT_EQ(message_quote("abcdef", 4), "abc\u2026");
}

TEST(UnicodeText, TrimAndCompare) {
    EXPECT_EQ(trim(" \t\r\n\v\f x y \xC2\xA0\xE2\x80\x8A\xE3\x80\x80\xC2\x85"), "x y");
    EXPECT_EQ(trim("\xE2\x80\x8B x"), "\xE2\x80\x8B x");  // zero-width space is not white space
    EXPECT_EQ(trim("x \xC2"), "x \xC2");                  // a broken sequence is content
    EXPECT_EQ(trim(""), "");
    EXPECT_TRUE(equal_ignoring_ascii_case("Uncategorised", "uNCATEGORISED"));
    // Only A to Z are folded, so accented letters in different cases still differ.
    EXPECT_FALSE(equal_ignoring_ascii_case("É", "é"));
}

}  // namespace
}  // namespace quillet
