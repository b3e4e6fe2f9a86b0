/*
 * Tests the preset text format. parse turns `key = value` lines into a Preset, or stops at the
 * first bad line with a message naming that line. to_text writes the fields in a fixed order, with
 * numbers from format_value and hint comments from a parameter table, folding each field to one
 * line with one_line. values_for maps a preset's values onto a parameter table by clamping,
 * rounding stepped parameters and falling back to defaults, while capture builds a preset from
 * current values. The round-trip tests connect the writer and reader bit for bit.
 */
#include "quillet-model/preset.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include "quillet-model/tests/test_params.h"

namespace quillet {
namespace {

using testing::test_params;

// Expected results use this for overflowing text such as 1e39 or "inf".
constexpr float kInf = std::numeric_limits<float>::infinity();

// The message includes the whole list of accepted keys, so adding a key changes every expected
// unknown-key message.
std::string unknown_key(int line, std::string_view key) {
    return "line " + std::to_string(line) + ": unknown key \"" + std::string(key) +
           "\" (expected `format`, `product`, `version`, `name`, `category`, `author`, `comment` "
           "or `p<id>`)";
}

// Sets only the name and values and leaves the optional text fields unset, matching what parse
// returns when those lines are absent.
Preset named(std::string name, std::vector<PresetValue> values = {}) {
    Preset p;
    p.name = std::move(name);
    p.values = std::move(values);
    return p;
}

// Takes the preset by value and returns the changed copy, so it can wrap a call to named().
Preset with_comment(Preset p, std::string comment) {
    p.comment = std::move(comment);
    return p;
}

// expected is either the whole preset to compare field by field or the exact error text.
struct ReadCase {
    std::string text;
    std::expected<Preset, std::string> expected;
};

TEST(PresetParse, TableOfTexts) {
    // These fields match both the LF text case and its CR LF twin below.
    Preset full = named("Glass House", {{0, 3}, {2, 440}, {5, 99}});
    full.product = "ostrel";
    full.version = "0.1.7";
    full.category = "Keys";
    full.author = "Tolvane Labs";
    full.comment = "bright # not a comment = still text";

    // A text with no name line fails even when it has only comments or blanks. "name =" gives an
    // empty name, and a later name line replaces an earlier one. Keys and values are trimmed. A
    // '#' stays text in name and comment, but starts a comment after a number, so "p5 = 2  # Op 1
    // Level = 2" reads 2. Repeated ids are all kept in order. Ids go up to 4294967295, and one
    // more makes the key unknown. format must equal 1 as a number, so "01" and "+1" pass.
    const std::vector<ReadCase> cases = {
        {"", std::unexpected("no `name = ...` line")},
        {"# quillet preset\n\n   # only comments\n\t\n", std::unexpected("no `name = ...` line")},
        {"name =", named("")},
        {"name =   \n", named("")},
        {"name = Bass\n", named("Bass")},
        {"name = x\nname = Second\n", named("Second")},
        {"name=NoBlanks", named("NoBlanks")},
        {"  name  =  padded  \t\n", named("padded")},
        {"name = a # b = c\n", named("a # b = c")},
        {"name = x\ncomment = warm # and dark\n", with_comment(named("x"), "warm # and dark")},
        {"name = x\ncomment =\n", with_comment(named("x"), "")},
        {"# quillet preset\nformat = 1\nproduct = ostrel\nversion = 0.1.7\nname = Glass "
         "House\ncategory = Keys\n"
         "author = Tolvane Labs\ncomment = bright # not a comment = still text\n"
         "p0 = 3  # Op 1 Num: 4\np2 = 440  # Op 1 Fixed Hz\np5 = 99  # Op 1 Level: 99\n",
         full},
        // CR LF line ends read like LF.
        {"format = 1\r\nname = Glass House\r\nproduct = ostrel\r\nversion = 0.1.7\r\ncategory = "
         "Keys\r\n"
         "author = Tolvane Labs\r\ncomment = bright # not a comment = still text\r\np0 = 3\r\np2 = "
         "440\r\np5 = 99\r\n",
         full},
        {"name = x\np5 = 150\np5 = 2  # Op 1 Level = 2\np999 = -1.5\n",
         named("x", {{5, 150}, {5, 2}, {999, -1.5f}})},
        {"name = x\np+7 = +0.25\np007 = .5\np1 = 5.\np2 = 1e3\np3 = -2.5E-1\n",
         named("x", {{7, 0.25f}, {7, 0.5f}, {1, 5}, {2, 1000}, {3, -0.25f}})},
        {"name = x\np4294967295 = 1\n", named("x", {{4294967295u, 1}})},
        {"name = x\np0 = inf\np1 = -Infinity\np2 = 1e39\np3 = -1e-50\n",
         named("x", {{0, kInf}, {1, -kInf}, {2, kInf}, {3, -0.0f}})},
        {"format = 01\nname = x\n", named("x")},
        {"format = +1\nname = x\n", named("x")},
        {"name = x\nformat = 2\n",
         std::unexpected(
             "line 2: preset format \"2\" is not supported (this build reads format 1)")},
        {"format = 4294967297\nname = x\n",
         std::unexpected(
             "line 1: preset format \"4294967297\" is not supported (this build reads format 1)")},
        {"format = one\nname = x\n",
         std::unexpected(
             "line 1: preset format \"one\" is not supported (this build reads format 1)")},
        {"\n# c\nname\n", std::unexpected("line 3: expected `key = value`, found \"name\"")},
        {"name = x\n  p1 2 # p1 = 2\n",
         std::unexpected("line 2: expected `key = value`, found \"p1 2\"")},
        {"Name = x\n", std::unexpected(unknown_key(1, "Name"))},
        {"name = x\n = 3\n", std::unexpected(unknown_key(2, ""))},
        {"name = x\np = 3\n", std::unexpected(unknown_key(2, "p"))},
        {"name = x\npx = 3\n", std::unexpected(unknown_key(2, "px"))},
        {"name = x\np1x = 3\n", std::unexpected(unknown_key(2, "p1x"))},
        {"name = x\np-1 = 3\n", std::unexpected(unknown_key(2, "p-1"))},
        {"name = x\nP1 = 3\n", std::unexpected(unknown_key(2, "P1"))},
        {"name = x\np4294967296 = 3\n", std::unexpected(unknown_key(2, "p4294967296"))},
        {"name = x\np 1 = 3\n", std::unexpected(unknown_key(2, "p 1"))},
        {"name = x\nvolume = 3\n", std::unexpected(unknown_key(2, "volume"))},
        {"name = x\np1 = \n", std::unexpected("line 2: \"\" is not a number")},
        {"name = x\np1 = abc\n", std::unexpected("line 2: \"abc\" is not a number")},
        {"name = x\np1 = 0x10\n", std::unexpected("line 2: \"0x10\" is not a number")},
        {"name = x\np1 = .\n", std::unexpected("line 2: \".\" is not a number")},
        {"name = x\np1 = 1e\n", std::unexpected("line 2: \"1e\" is not a number")},
        {"name = x\np1 = 1.5.2\n", std::unexpected("line 2: \"1.5.2\" is not a number")},
        {"name = x\np1 = nan(1)\n", std::unexpected("line 2: \"nan(1)\" is not a number")},
        {"name = x\np1 = 1 2\n", std::unexpected("line 2: \"1 2\" is not a number")},
        {"name = x\np1 = ++1\n", std::unexpected("line 2: \"++1\" is not a number")},
        {"name = x\np1 = infinit\n", std::unexpected("line 2: \"infinit\" is not a number")},
        // The first failure wins, even before a later name line.
        {"p1 = x\nname = y\n", std::unexpected("line 1: \"x\" is not a number")},
        {"name = bad \xC3\x28\n", std::unexpected("line 1: the text is not valid UTF-8")},
        {"name = x\n# \xFF\n", std::unexpected("line 2: the text is not valid UTF-8")},
    };
    // SCOPED_TRACE prints the input text with any failure inside this iteration.
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.text);
        const auto got = parse(c.text);
        // If success and failure don't match, the stream shows whichever of the name or the error
        // exists.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << (got ? got->name : got.error());
        if (got) {
            EXPECT_EQ(got->name, c.expected->name);
            EXPECT_EQ(got->product, c.expected->product);
            EXPECT_EQ(got->version, c.expected->version);
            EXPECT_EQ(got->category, c.expected->category);
            EXPECT_EQ(got->author, c.expected->author);
            EXPECT_EQ(got->comment, c.expected->comment);
            ASSERT_EQ(got->values.size(), c.expected->values.size());
            for (size_t i = 0; i < got->values.size(); ++i) {
                EXPECT_EQ(got->values[i].id, c.expected->values[i].id);
                // Bits are compared so that -0 and 0 differ; "-1e-50" must read as negative zero,
                // not positive zero.
                EXPECT_EQ(std::bit_cast<uint32_t>(got->values[i].value),
                          std::bit_cast<uint32_t>(c.expected->values[i].value))
                    << got->values[i].value;
            }
        } else {
            // Error texts must match exactly, including the line number and the quoted part.
            EXPECT_EQ(got.error(), c.expected.error());
        }
    }
}

TEST(PresetParse, ByteOrderMarkAndUntrustedTextInMessages) {
    // A UTF-8 byte-order mark at the start is not content; one anywhere else still is.
    auto bom = parse("\xEF\xBB\xBFname = Marked\np5 = 3\n");
    // A byte-order mark is skipped only at the very start, including before a comment line with CR
    // LF ends.
    ASSERT_TRUE(bom.has_value()) << bom.error();
    EXPECT_EQ(bom->name, "Marked");
    EXPECT_EQ(bom->values, (std::vector<PresetValue>{{5, 3.0f}}));
    ASSERT_TRUE(parse("\xEF\xBB\xBF# quillet preset\r\nname = x\r\n").has_value());
    // A mark on a later line is an ordinary line with no '=', and its bytes appear escaped as \x
    // sequences in the message.
    EXPECT_EQ(parse("name = x\n\xEF\xBB\xBF\n").error(),
              "line 2: expected `key = value`, found \"\\xEF\\xBB\\xBF\"");

    // Quoted text from the file is escaped and cut to 80 characters.
    const std::string huge(600000, 'z');
    // The 600000-byte line fails as not being `key = value`; the quote keeps 79 characters plus
    // one closing mark, 80 in all.
    const auto long_line = parse("name = x\n" + huge + "\n");
    ASSERT_FALSE(long_line.has_value());
    EXPECT_EQ(long_line.error(),
              "line 2: expected `key = value`, found \"" + std::string(79, 'z') + "\u2026\"");
    // Control bytes from the file are escaped before they go into a message, so the raw escape
    // sequence never appears in the error text.
    EXPECT_EQ(parse("name = x\np1 = \x1B[2J\n").error(), "line 2: \"\\x1B[2J\" is not a number");
    // The explicit length of 21 keeps the embedded NUL; the key "p1\0junk" is unknown and its NUL
    // is quoted as \x00.
    EXPECT_EQ(parse(std::string("name = x\np1\0junk = 1\n", 21)).error(),
              "line 2: unknown key \"p1\\x00junk\" (expected `format`, `product`, `version`, "
              "`name`, `category`, `author`, `comment` or `p<id>`)");
    // A bad format value is quoted with the same escaping as every other quoted text.
    EXPECT_EQ(parse("format = 2\x07\nname = x\n").error(),
              "line 1: preset format \"2\\x07\" is not supported (this build reads format 1)");
}

TEST(PresetParse, NanIsANumber) {
    for (const char* word : {"nan", "NaN", "-nan", "+NAN"}) {
        // There is no final newline, so the last line is read even without one. Only isnan is
        // checked, so the sign and payload of the NaN are not part of the rule.
        const auto p = parse(std::string("name = x\np3 = ") + word);
        ASSERT_TRUE(p) << word;
        ASSERT_EQ(p->values.size(), 1u);
        EXPECT_TRUE(std::isnan(p->values[0].value));
    }
}

TEST(PresetParse, FloatsAreRoundedCorrectly) {
    // Halfway cases and long digit strings must round to nearest, ties to even.
    const std::vector<std::pair<std::string, float>> cases = {
        {"16777217", 16777216.0f},  // halfway between two floats, ties to even
        {"16777219", 16777220.0f},
        {"0.1", 0.1f},
        {"3.4028235e38", std::numeric_limits<float>::max()},
        {"3.40282357e38", kInf},  // past the halfway point to 2^128
        {"1.4e-45", std::numeric_limits<float>::denorm_min()},
        {"7.1e-46", std::numeric_limits<float>::denorm_min()},
        {"7e-46", 0.0f},
        {"0.000000000000000000000000000000000000000000001",
         std::numeric_limits<float>::denorm_min()},
        {"100000000000000000000000000000000000000000000000000", kInf},
        {"1e-99999999999999999999", 0.0f},
        {"0e99999999999999999999", 0.0f},
    };
    // Each text is read as p0 of a minimal preset and compared by bits. denorm_min is about
    // 1.4e-45, so the halfway point is about 7.006e-46: "7.1e-46" rounds up to denorm_min and
    // "7e-46" rounds down to zero.
    for (const auto& [text, value] : cases) {
        const auto p = parse("name = x\np0 = " + text);
        ASSERT_TRUE(p) << text;
        EXPECT_EQ(std::bit_cast<uint32_t>(p->values[0].value), std::bit_cast<uint32_t>(value))
            << text;
    }
}

TEST(PresetFormatValue, ShortestPositionalForms) {
    // format_value writes the fewest digits that read back to the same float, and never uses an
    // exponent. 0.6f is not exactly 0.6, but "0.6" is the shortest text that reads back to it, and
    // the largest float is spelled out in full.
    const std::vector<std::pair<float, std::string>> cases = {
        {440.0f, "440"},
        {0.0f, "0"},
        {-0.0f, "-0"},
        {-12.0f, "-12"},
        {0.6f, "0.6"},
        {3.944225f, "3.944225"},
        {-8.4015465f, "-8.4015465"},
        {65.4064f, "65.4064"},
        {1e-7f, "0.0000001"},
        {1e10f, "10000000000"},
        {std::numeric_limits<float>::max(), "340282350000000000000000000000000000000"},
        {std::numeric_limits<float>::denorm_min(),
         "0.000000000000000000000000000000000000000000001"},
        {kInf, "inf"},
        {-kInf, "-inf"},
        {std::numeric_limits<float>::quiet_NaN(), "nan"},
    };
    // The float is streamed on failure so the message shows which value went wrong.
    for (const auto& [value, text] : cases) EXPECT_EQ(format_value(value), text) << value;
}

TEST(PresetOneLine, FoldsLinesAndTrims) {
    // A line break together with the blanks around it becomes one space: " a \r\n\r\n  b\rc \n"
    // gives "a b c". The ends are trimmed, including non-ASCII blanks, and runs of blanks inside a
    // line stay as they are.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"  plain  ", "plain"},
        {"two\nlines", "two lines"},
        {" a \r\n\r\n  b\rc \n", "a b c"},
        {"\n\n\n", ""},
        {"\xC2\xA0nbsp\xE3\x80\x80", "nbsp"},
        {"inner  blanks stay", "inner  blanks stay"},
    };
    // Each pair is an input and its expected one-line result.
    for (const auto& [in, out] : cases) EXPECT_EQ(one_line(in), out) << in;
}

TEST(PresetToText, WritesTheLinesInOrder) {
    // The values are given out of id order on purpose to show the writer keeps their order: p4 is
    // written after p999.
    Preset p = named("  Glass\nHouse ",
                     {{0, 0}, {2, 440}, {5, 99.0f}, {6, 1}, {7, -0.25f}, {999, 1.5f}, {4, 102}});
    p.product = "ostrel";
    p.version = "0.1.7";
    p.category = " \n ";  // empty in one-line form: no line
    p.author = "";
    p.comment = "first line\nsecond line";
    // The writer leaves out an empty author and a category that folds to empty. Each hint follows
    // two spaces and '#', and id 999 gets no hint because it is not in the table.
    EXPECT_EQ(to_text(p, test_params()),
              "# quillet preset\n"
              "format = 1\n"
              "product = ostrel\n"
              "version = 0.1.7\n"
              "name = Glass House\n"
              "comment = first line second line\n"
              "p0 = 0  # Op 1 Num: 1\n"
              "p2 = 440  # Op 1 Fixed Hz\n"
              "p5 = 99  # Op 1 Level: 99\n"
              "p6 = 1  # Delay On: On\n"
              "p7 = -0.25  # Op 1 Pan\n"
              "p999 = 1.5\n"
              "p4 = 102  # Op 1 Detune: 2 ct\n");
}

TEST(PresetToText, EmptyNameKeepsItsLine) {
    // The name line is written even when the name is empty, because a text with no name line fails
    // to parse.
    const std::string text = to_text(named(""), {});
    EXPECT_EQ(text, "# quillet preset\nformat = 1\nname = \n");
    const auto back = parse(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, "");
}

// Random sounds written and read back keep their names, texts and every value bit for bit.
TEST(PresetToText, RoundTripIsBitExact) {
    // A fixed seed makes all 300 rounds repeat exactly from run to run.
    std::mt19937 rng(1234);
    const auto table = test_params();
    for (int round = 0; round < 300; ++round) {
        std::vector<float> current(table.size());
        for (size_t i = 0; i < table.size(); ++i) {
            const auto& param_spec = table[i];
            std::uniform_real_distribution<float> in_range(param_spec.min, param_spec.max);
            // Values fall in [min, max), and stepped parameters are rounded to whole numbers as a
            // user setting would be.
            current[i] = is_stepped(param_spec) ? std::round(in_range(rng)) : in_range(rng);
        }
        // capture gives one value per table entry; the extra entries go after them.
        Preset p = capture("Sound " + std::to_string(round), table, current);
        // Arbitrary finite bit patterns too: tiny, huge, sub-normal, negative zero.
        for (int extra = 0; extra < 20; ++extra) {
            float f;
            // Raw bit patterns are redrawn until finite, so the extras can include sub-normals and
            // negative zero but never NaN or infinity.
            do f = std::bit_cast<float>(static_cast<uint32_t>(rng()));
            while (!std::isfinite(f));
            // Ids below 400 may repeat or match table ids. The reader keeps every entry in order,
            // so the sizes and the pairs still match one to one.
            p.values.push_back({static_cast<uint32_t>(rng() % 400), f});
        }
        p.values.push_back({3, -0.0f});
        p.values.push_back({4, std::numeric_limits<float>::denorm_min()});
        p.comment = "line one\n  line two # with hash = sign";
        p.product = "ostrel";
        p.version = "0.1.7";
        // The author is written trimmed, and the comment comes back through one_line.
        p.author = " someone ";
        const auto back = parse(to_text(p, table));
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(back->name, p.name);
        EXPECT_EQ(back->comment, one_line(*p.comment));
        EXPECT_EQ(back->author, "someone");
        EXPECT_EQ(back->product, p.product);
        EXPECT_EQ(back->version, p.version);
        // The category is never set, so no line is written and it reads back as nullopt.
        EXPECT_EQ(back->category, std::nullopt);
        ASSERT_EQ(back->values.size(), p.values.size());
        for (size_t i = 0; i < p.values.size(); ++i) {
            EXPECT_EQ(back->values[i].id, p.values[i].id);
            EXPECT_EQ(std::bit_cast<uint32_t>(back->values[i].value),
                      std::bit_cast<uint32_t>(p.values[i].value))
                << p.values[i].value;
        }
    }
}

TEST(PresetValuesFor, ClampsRoundsAndDefaults) {
    const auto table = test_params();
    struct Case {
        std::vector<PresetValue> values;
        std::vector<float> expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Defaults of the test table: 0, 0, 440, 100, 102, 99, 1, 0.
    const std::vector<Case> cases = {
        {{}, {0, 0, 440, 100, 102, 99, 1, 0}},
        {{{5, 150}}, {0, 0, 440, 100, 102, 99, 1, 0}},
        {{{5, 42}, {0, 2.5f}}, {3, 0, 440, 100, 102, 42, 1, 0}},
        {{{0, 2.4f}}, {2, 0, 440, 100, 102, 99, 1, 0}},
        {{{0, -0.5f}, {1, 3.5f}}, {0, 4, 440, 100, 102, 99, 1, 0}},
        {{{2, 0.5f}, {7, 0.333f}},
         {0, 0, 1, 100, 102, 99, 1, 0.333f}},  // continuous: clamped, not rounded
        {{{2, 1e9f}, {7, -kInf}}, {0, 0, 9772, 100, 102, 99, 1, -1}},
        {{{5, 10}, {5, 20}}, {0, 0, 440, 100, 102, 10, 1, 0}},  // the first entry for an id wins
        {{{999, 5}, {8, 1}}, {0, 0, 440, 100, 102, 99, 1, 0}},  // unknown ids are ignored
        {{{2, nan}, {5, nan}, {5, 3}}, {0, 0, 440, 100, 102, 99, 1, 0}},  // NaN takes the default
        {{{6, 0.49f}}, {0, 0, 440, 100, 102, 99, 0, 0}},
    };
    // The first entry for an id decides even when it is NaN: in {{2, nan}, {5, nan}, {5, 3}}, id 5
    // takes its default 99 and the later 3 is ignored. Stepped values round half away from zero,
    // so 2.5 becomes 3, while 0.49 for id 6 becomes 0.
    for (const Case& c : cases) {
        // The result has one float per table entry, in table order, whatever the order or number
        // of the preset's values.
        const auto got = values_for(named("x", c.values), table);
        ASSERT_EQ(got.size(), table.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_FLOAT_EQ(got[i], c.expected[i]) << "parameter " << i;
    }
}

TEST(PresetCapture, OneValuePerParameterInTableOrder) {
    const auto table = test_params();
    // Eight values, one for each entry of the test table, each already in range and whole where
    // the parameter is stepped.
    const std::vector<float> current = {1, 2, 3.5f, 4, 5, 6, 0, -0.5f};
    const Preset p = capture("Now", table, current);
    EXPECT_EQ(p.name, "Now");
    // capture fills in only the name and the values.
    EXPECT_FALSE(p.product || p.version || p.category || p.author || p.comment);
    ASSERT_EQ(p.values.size(), table.size());
    for (size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(p.values[i], (PresetValue{uint32_t(i), current[i]}));
    // A short span leaves the rest at their defaults; applying the capture gives the values back.
    const Preset partial = capture("Part", table, std::span(current).first(2));
    // Index 2 was not in the two-value span, so it keeps the table default of 440.
    EXPECT_EQ(partial.values[2].value, 440.0f);
    // Applying the full capture gives back exactly the input, because nothing in it needs clamping
    // or rounding.
    EXPECT_EQ(values_for(p, table), current);
}

}  // namespace
}  // namespace quillet
