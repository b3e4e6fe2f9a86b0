// The reader against hostile text: many thousands of mutated presets (broken UTF-8, NUL
// bytes, huge lines, stray separators, odd numbers). Every text must either fail with a
// message naming a real line, or read as a preset that survives a write/read cycle.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>

#include "quillet-model/preset.h"
#include "quillet-model/utf8.h"

// The AddressSanitizer build runs fewer rounds to stay quick.
#ifndef QUILLET_FUZZ_ROUNDS
#define QUILLET_FUZZ_ROUNDS 12000
#endif

namespace quillet {
namespace {

std::string base_text(std::mt19937& rng) {
    Preset p;
    p.name = "Fuzz " + std::to_string(rng() % 1000);
    p.product = "ostrel";
    p.version = "0.1.7";
    p.comment = "A sound # with a hash = and an equals sign";
    for (uint32_t id = 0; id < 40; ++id) {
        float v = std::bit_cast<float>(static_cast<uint32_t>(rng()));
        if (!std::isfinite(v)) v = 1.5f;
        p.values.push_back({id, id % 3 == 0 ? std::round(v) : v});
    }
    return to_text(p, {});
}

void mutate(std::string& s, std::mt19937& rng) {
    static const std::vector<std::string> pieces = {std::string("\0", 1),
                                                    "\xFF",
                                                    "\xC0\x80",
                                                    "\xED\xA0\x80",
                                                    "\xE2\x82",
                                                    "\xF4\x90\x80\x80",
                                                    "\r",
                                                    "\n",
                                                    "\r\n",
                                                    "=",
                                                    "#",
                                                    " = ",
                                                    "p",
                                                    "p4294967296",
                                                    "p+1",
                                                    "name",
                                                    "format = 2",
                                                    "format = 1",
                                                    "nan",
                                                    "-inf",
                                                    "1e99999",
                                                    "0x1p3",
                                                    ".",
                                                    "e",
                                                    "-",
                                                    "+",
                                                    "\xC2\xA0",
                                                    "\xE3\x80\x80",
                                                    "comment =",
                                                    "name =",
                                                    "\t",
                                                    "nan(0)",
                                                    "1.5.5",
                                                    "99999999999999999999999999999999999999999999"};
    const auto at = [&] { return s.empty() ? 0 : rng() % (s.size() + 1); };
    switch (rng() % 8) {
        case 0:  // overwrite a byte
            if (!s.empty()) s[rng() % s.size()] = static_cast<char>(rng());
            break;
        case 1:  // insert a hostile piece
            s.insert(at(), pieces[rng() % pieces.size()]);
            break;
        case 2: {  // delete a range
            const size_t pos = at();
            s.erase(pos, rng() % 40);
            break;
        }
        case 3: {  // duplicate a range
            const size_t pos = at();
            const std::string part = s.substr(pos, rng() % 200);
            s.insert(at(), part);
            break;
        }
        case 4:  // a huge line, sometimes of digits
            s.insert(at(), std::string(10'000 + rng() % 60'000, "a9= #."[rng() % 6]));
            break;
        case 5:  // random bytes
            for (int i = 0, n = 1 + rng() % 16; i < n; ++i)
                s.insert(at(), 1, static_cast<char>(rng()));
            break;
        case 6:  // cut the text short
            s.resize(at());
            break;
        default:  // swap two bytes
            if (s.size() > 1) std::swap(s[rng() % s.size()], s[rng() % s.size()]);
            break;
    }
}

size_t line_count(std::string_view s) {
    return static_cast<size_t>(std::count(s.begin(), s.end(), '\n')) + 1;
}

TEST(PresetFuzz, MutatedTextsFailCleanlyOrRoundTrip) {
    std::mt19937 rng(20261213);
    int failures = 0;
    constexpr int kRounds = QUILLET_FUZZ_ROUNDS;
    for (int round = 0; round < kRounds; ++round) {
        std::string text = base_text(rng);
        for (int m = 0, n = 1 + rng() % 4; m < n; ++m) mutate(text, rng);
        const auto got = parse(text);
        if (!got) {
            ++failures;
            const std::string& message = got.error();
            ASSERT_FALSE(message.empty());
            if (message != "no `name = ...` line") {
                ASSERT_TRUE(message.starts_with("line ")) << message;
                const size_t line = std::stoul(message.substr(5));
                ASSERT_GE(line, 1u);
                ASSERT_LE(line, line_count(text)) << message;
            }
            continue;
        }
        // What was read is valid UTF-8 and comes back unchanged through the writer.
        ASSERT_TRUE(valid_utf8(got->name));
        const auto again = parse(to_text(*got, {}));
        ASSERT_TRUE(again) << again.error();
        ASSERT_EQ(again->name, one_line(got->name));
        ASSERT_EQ(again->values.size(), got->values.size());
        for (size_t i = 0; i < got->values.size(); ++i) {
            const float a = got->values[i].value, b = again->values[i].value;
            ASSERT_TRUE(std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b) ||
                        (std::isnan(a) && std::isnan(b)));
        }
    }
    // Both outcomes must be well represented for the test to mean anything.
    EXPECT_GT(failures, kRounds / 6);
    EXPECT_LT(failures, kRounds - kRounds / 12);
}

}  // namespace
}  // namespace quillet
