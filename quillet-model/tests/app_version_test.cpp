/*
 * Checks two version rules through case tables: how major_minor reads a major.minor pair out of
 * version text, and how AppVersion::accepts decides whether a preset's product and version may be
 * loaded. Each table row pairs an input with the exact result or error text. In the second table,
 * a row with no rejection must be accepted.
 */
#include "quillet-model/app_version.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

using Pair = std::pair<uint64_t, uint64_t>;

// Leading and trailing spaces are dropped, and a third number must be present, but anything after
// it is ignored. A major one past UINT64_MAX gives no pair rather than wrapping around.
TEST(MajorMinor, Cases) {
    const std::vector<std::pair<std::string, std::optional<Pair>>> cases = {
        {"0.1.7", Pair{0, 1}},
        {"  12.34.56  ", Pair{12, 34}},
        {"1.2.3-beta.4", Pair{1, 2}},
        {"1-2+3", Pair{1, 2}},
        {"1.2.3.", Pair{1, 2}},
        {"1.2.3+anything at all", Pair{1, 2}},
        {"18446744073709551615.18446744073709551615.0", Pair{UINT64_MAX, UINT64_MAX}},
        {"18446744073709551616.0.0", std::nullopt},
        {"1.2", std::nullopt},
        {"1.2.", std::nullopt},
        {"1.2.x", std::nullopt},
        {"1..3", std::nullopt},
        {"v1.2.3", std::nullopt},
        {"1.2 .3", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
    };
    // Streaming the text onto the expectation names the failing row in the report.
    for (const auto& [text, expected] : cases) EXPECT_EQ(major_minor(text), expected) << text;
}

TEST(AppVersionAccepts, Cases) {
    // The app is ostrel 0.1.7, so every rejection message below says it reads 0.1.x.
    const AppVersion app{"ostrel", "0.1.7"};
    using Opt = std::optional<std::string_view>;
    struct Case {
        Opt product, version;
        std::optional<std::string> rejection;
    };
    // Product names match with case and surrounding spaces ignored, a missing product or version
    // is accepted, and a different major or minor is refused. Escape bytes and an embedded NUL
    // from the preset come back as \xNN escapes inside the message.
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, std::nullopt},  // counts as 0.1.0
        {"ostrel", "0.1.7", std::nullopt},
        {" OSTREL ", "0.1.99", std::nullopt},
        {std::nullopt, " 0.1.0-rc1 ", std::nullopt},
        {"other", "0.1.7", "it is a other preset, not ostrel"},
        {"  Synthio ", std::nullopt, "it is a Synthio preset, not ostrel"},
        {"ostrel", "0.2.0", "it was made by ostrel 0.2.0; this is 0.1.7, which reads 0.1.x"},
        {"ostrel", " 1.1.7 ", "it was made by ostrel 1.1.7; this is 0.1.7, which reads 0.1.x"},
        {"ostrel", "0.1", "its version \u201c0.1\u201d isn't major.minor.patch"},
        {std::nullopt, "", "its version \u201c\u201d isn't major.minor.patch"},
        // Text from the preset is quoted escaped and cut.
        {"\x1B[2J\x1B]0;pwned\x07"
         "Evil",
         std::nullopt, "it is a \\x1B[2J\\x1B]0;pwned\\x07Evil preset, not ostrel"},
        {"ostrel", "0.2.0-\x1B[31mred",
         "it was made by ostrel 0.2.0-\\x1B[31mred; this is 0.1.7, which reads 0.1.x"},
        {std::string_view("x\0y", 3), std::nullopt, "it is a x\\x00y preset, not ostrel"},
    };
    for (const Case& c : cases) {
        const auto got = app.accepts(c.product, c.version);
        SCOPED_TRACE(std::string(c.product.value_or("<none>")) + " " +
                     std::string(c.version.value_or("<none>")));
        if (c.rejection) {
            ASSERT_FALSE(got);
            EXPECT_EQ(got.error(), *c.rejection);
        } else {
            EXPECT_TRUE(got) << got.error();
        }
    }
}

}  // namespace
}  // namespace quillet
