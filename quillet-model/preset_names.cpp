/*
 * Checks typed preset and folder names, sorts name lists without regard to case, and tests file
 * names offered for import. Both validators go through check_name, which trims, refuses an empty
 * result, then scans decoded code points. The folder form also refuses the root's name.
 */
#include "quillet-model/preset_names.h"

#include <algorithm>

#include "quillet-model/unicode_text.h"
#include "quillet-model/utf8.h"

namespace quillet {

namespace {

// C0 controls (0..31), DEL and the C1 range (127..159).
bool is_control(uint32_t c) {
    return c <= 31 || (c >= 127 && c <= 159);
}

std::expected<std::string, std::string> check_name(std::string_view text, std::string_view what) {
    const std::string_view name = trim(text);
    std::string message;
    if (name.empty()) {
        message.append("a ").append(what).append(" needs a name");
        return std::unexpected(std::move(message));
    }
    // Invalid UTF-8 is refused before the loop, so decoding only runs on valid text; a failed
    // decode would still count as control character 0.
    bool bad = name.front() == '.' || !valid_utf8(name);
    for (size_t pos = 0; !bad && pos < name.size();) {
        const uint32_t c = decode_utf8(name, pos).value_or(0);
        bad = c == '/' || c == '\\' || c == ':' || is_control(c);
    }
    if (bad) {
        message.append("\"")
            .append(name)
            .append("\" can't be a ")
            .append(what)
            .append(" name (no / \\ : or leading dot)");
        return std::unexpected(std::move(message));
    }
    return std::string(name);
}

}  // namespace

std::expected<std::string, std::string> valid_name(std::string_view text) {
    return check_name(text, "preset");
}

std::expected<std::string, std::string> valid_folder_name(std::string_view text) {
    auto name = check_name(text, "folder");
    // Compared after trimming and in any ASCII case, so " uncategorised " is refused as well.
    if (name && equal_ignoring_ascii_case(*name, kRootName))
        return std::unexpected("\"" + *name + "\" is the root's name; choose another");
    return name;
}

// Pair comparison falls back to the original name when keys match, so "apple" and "Apple" end as
// "Apple", "apple" (byte 65 before 97).
void sort_names(std::vector<std::string>& names) {
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(names.size());
    for (auto& n : names) keyed.emplace_back(lower_case(n), std::move(n));
    std::stable_sort(keyed.begin(), keyed.end());
    for (size_t i = 0; i < names.size(); ++i) names[i] = std::move(keyed[i].second);
}

bool is_import_file(std::string_view file_name) {
    const std::string lower = lower_case(file_name);
    for (std::string_view ext : {std::string_view(".preset"), std::string_view(".presetbank")}) {
        // "Bass.PRESET" lowers to "bass.preset" and matches.
        if (lower.size() > ext.size() && std::string_view(lower).ends_with(ext)) return true;
    }
    return false;
}

}  // namespace quillet
