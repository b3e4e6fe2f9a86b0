/*
 * Checks incoming presets against the running program's identity. major_minor reads the first two
 * of three version numbers through the strict decimal reader parse_u64. accepts compares the
 * product name and then major.minor of both sides, returning a readable reason on the first
 * mismatch.
 */
#include "quillet-model/app_version.h"

#include <algorithm>
#include <array>

#include "quillet-model/unicode_text.h"

namespace quillet {

namespace {

std::optional<uint64_t> parse_u64(std::string_view s) {
    if (s.empty()) return std::nullopt;
    uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        const uint64_t d = static_cast<uint64_t>(c - '0');
        // Rejects a value that would pass UINT64_MAX before it is multiplied, so an over-long
        // number fails instead of wrapping.
        if (v > (UINT64_MAX - d) / 10) return std::nullopt;
        v = v * 10 + d;
    }
    return v;
}

}  // namespace

std::optional<std::pair<uint64_t, uint64_t>> major_minor(std::string_view text) {
    text = trim(text);
    std::array<uint64_t, 3> numbers{};
    size_t start = 0;
    for (size_t i = 0; i < numbers.size(); ++i) {
        const size_t cut = text.find_first_of(".-+", start);
        const size_t end = cut == std::string_view::npos ? text.size() : cut;
        const auto n = parse_u64(text.substr(start, end - start));
        if (!n) return std::nullopt;
        numbers[i] = *n;
        // All three numbers must be present: "1.2" fails at i = 1, "1..2" fails on the empty part,
        // and "1.2.3-beta" stops after 3 and never reads "beta".
        if (cut == std::string_view::npos && i < 2) return std::nullopt;
        start = end + 1;
    }
    return std::pair{numbers[0], numbers[1]};
}

std::expected<void, std::string> AppVersion::accepts(
    std::optional<std::string_view> preset_product,
    std::optional<std::string_view> preset_version) const {
    if (preset_product) {
        const std::string_view p = trim(*preset_product);
        if (!equal_ignoring_ascii_case(p, product))
            return std::unexpected("it is a " + message_quote(p) + " preset, not " + product);
    }
    const std::string_view v = preset_version ? trim(*preset_version) : std::string_view("0.1.0");
    const auto theirs = major_minor(v);
    if (!theirs)
        return std::unexpected("its version \u201c" + message_quote(v) +
                               "\u201d isn't major.minor.patch");
    const auto ours = major_minor(version);
    // Our own version failing to parse also rejects the preset; the message then shows our raw
    // trimmed text instead of major.minor.
    if (!ours || *ours != *theirs) {
        const std::string reads =
            ours ? std::to_string(ours->first) + "." + std::to_string(ours->second)
                 : std::string(trim(version));
        return std::unexpected("it was made by " + product + " " + message_quote(v) + "; this is " +
                               version + ", which reads " + reads + ".x");
    }
    return {};
}

}  // namespace quillet
