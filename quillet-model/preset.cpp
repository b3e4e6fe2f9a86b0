/*
 * Reads and writes the text preset format: "key = value" lines with "#" comments, a format number,
 * text fields for the name and other details, and one "p<id> = number" line per parameter. parse
 * checks the text line by line and stops at the first error, naming the line. to_text writes the
 * same keys back, notes each value's parameter name after a "#" that parse drops, and prints
 * numbers with format_value. values_for turns a preset into one value per table entry, filling
 * gaps with defaults, and capture builds a preset from the current values.
 */
#include "quillet-model/preset.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "quillet-model/unicode_text.h"
#include "quillet-model/utf8.h"

namespace quillet {

namespace {

// Line numbers count from 1 and include blank and comment lines.
std::string line_prefix(size_t line_no) {
    return "line " + std::to_string(line_no) + ": ";
}

bool all_digits(std::string_view s) {
    // An empty string fails, so parse_u32 refuses both "" and a bare "+".
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Unsigned decimal that fits 32 bits; a leading "+" and leading zeros are allowed.
std::optional<uint32_t> parse_u32(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (!all_digits(s)) return std::nullopt;
    uint64_t v = 0;
    for (char c : s) {
        v = v * 10 + static_cast<uint64_t>(c - '0');
        // Testing after every digit stops before the 64-bit total can overflow; "4294967296" is
        // refused.
        if (v > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    }
    return static_cast<uint32_t>(v);
}

// Decimal float: [sign] (digits [. digits] | . digits) [(e|E) [sign] digits], or the
// words inf, infinity, nan in any case. Rounded correctly to the nearest float; values
// beyond the float range become infinity, values below its smallest step become zero.
std::optional<float> parse_float(std::string_view s) {
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // The sign applies to infinity and to finite numbers; NaN is returned without it.
    const auto sign = [&](float v) { return negative ? -v : v; };
    if (equal_ignoring_ascii_case(s, "inf") || equal_ignoring_ascii_case(s, "infinity"))
        return sign(std::numeric_limits<float>::infinity());
    if (equal_ignoring_ascii_case(s, "nan")) return std::numeric_limits<float>::quiet_NaN();

    // Check the grammar ourselves: from_chars would also take "nan(...)" and stops early
    // instead of failing on trailing text.
    size_t i = 0;
    // Each call consumes the run of digits at i and moves i past it.
    const auto digits = [&] {
        const size_t start = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        return s.substr(start, i - start);
    };
    const std::string_view int_part = digits();
    std::string_view frac_part;
    if (i < s.size() && s[i] == '.') {
        ++i;
        frac_part = digits();
    }
    // At least one digit is needed on one side of the point: "5." and ".5" pass, while "." and ""
    // fail.
    if (int_part.empty() && frac_part.empty()) return std::nullopt;
    int64_t exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool exp_negative = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            exp_negative = s[i] == '-';
            ++i;
        }
        const std::string_view exp_digits = digits();
        if (exp_digits.empty()) return std::nullopt;
        for (char c : exp_digits)
            exponent = std::min<int64_t>(exponent * 10 + (c - '0'), 1'000'000'000);
        if (exp_negative) exponent = -exponent;
    }
    // Any text left after the exponent makes the whole value invalid.
    if (i != s.size()) return std::nullopt;

    float value = 0;
    // Only the unsigned text is read here; the sign is applied at the end.
    const auto [ptr, ec] =
        std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // The correctly rounded result is zero or infinity; the position of the first
        // non-zero digit tells which.
        int64_t magnitude = 0;
        if (auto nz = int_part.find_first_not_of('0'); nz != std::string_view::npos) {
            // magnitude is the decimal power of the first non-zero digit. Example: "12e40" gives
            // magnitude 1, and 1 + 40 >= 0 gives infinity.
            magnitude = static_cast<int64_t>(int_part.size() - 1 - nz);
        } else {
            // Example: "0.001e-50" has no non-zero integer digit, the first non-zero fraction
            // digit sits at offset 2, so magnitude is -3, and -3 - 50 < 0 gives zero.
            magnitude = -static_cast<int64_t>(frac_part.find_first_not_of('0')) - 1;
        }
        value = magnitude + exponent >= 0 ? std::numeric_limits<float>::infinity() : 0.0f;
    } else if (ec != std::errc() || ptr != s.data() + s.size()) {
        return std::nullopt;
    }
    return sign(value);
}

void append_text_line(std::string& out, std::string_view key,
                      const std::optional<std::string>& value) {
    // An absent field, or one that is blank once flattened, writes no line.
    if (!value) return;
    const std::string line = one_line(*value);
    if (line.empty()) return;
    out.append(key).append(" = ").append(line).append("\n");
}

}  // namespace

std::expected<Preset, std::string> parse(std::string_view text) {
    // A byte-order mark, which some editors put at the start of a UTF-8 file, is not content.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    Preset preset;
    bool has_name = false;
    size_t line_no = 0;
    size_t start = 0;
    // Using <= lets a final line with no newline be read; the test below ends the loop on the
    // empty remainder after a closing newline, so "name = a\n" yields one line.
    while (start <= text.size()) {
        const size_t lf = text.find('\n', start);
        const size_t end = lf == std::string_view::npos ? text.size() : lf;
        std::string_view line = text.substr(start, end - start);
        // A CRLF ending loses its CR, so files with either line ending parse alike.
        if (lf != std::string_view::npos && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        ++line_no;
        start = end + 1;
        if (lf == std::string_view::npos && line.empty()) break;

        if (!valid_utf8(line))
            return std::unexpected(line_prefix(line_no) + "the text is not valid UTF-8");
        // Everything from the first "#" is a comment for keys and numbers.
        const std::string_view content = trim(line.substr(0, line.find('#')));
        if (content.empty()) continue;
        const size_t eq = content.find('=');
        if (eq == std::string_view::npos)
            return std::unexpected(line_prefix(line_no) + "expected `key = value`, found \"" +
                                   message_quote(content) + "\"");
        const std::string_view key = trim(content.substr(0, eq));
        const std::string_view value = trim(content.substr(eq + 1));

        // Points at the preset's field when the key names one of the metadata fields.
        std::optional<std::string>* text_field = nullptr;
        if (key == "product")
            text_field = &preset.product;
        else if (key == "version")
            text_field = &preset.version;
        else if (key == "category")
            text_field = &preset.category;
        else if (key == "author")
            text_field = &preset.author;
        else if (key == "comment")
            text_field = &preset.comment;
        if (key == "name" || text_field) {
            // Text values run to the end of the line: a "#" in them is part of the text.
            const std::string whole(trim(line.substr(line.find('=') + 1)));
            if (text_field) {
                *text_field = whole;
            } else {
                // A repeated name or text field keeps the last line's value.
                preset.name = whole;
                has_name = true;
            }
        } else if (key == "format") {
            const auto format = parse_u32(value);
            // Only the exact supported number passes; a preset with no format line is not refused.
            if (!format || *format != kPresetFormat)
                return std::unexpected(line_prefix(line_no) + "preset format \"" +
                                       message_quote(value) +
                                       "\" is not supported (this build reads format " +
                                       std::to_string(kPresetFormat) + ")");
        } else if (key.size() > 1 && key.front() == 'p' && parse_u32(key.substr(1))) {
            // Leading zeros are allowed, so "p007" names id 7.
            const uint32_t id = *parse_u32(key.substr(1));
            const auto number = parse_float(value);
            if (!number)
                return std::unexpected(line_prefix(line_no) + "\"" + message_quote(value) +
                                       "\" is not a number");
            // Repeated ids are all kept in order; values_for uses only the first.
            preset.values.push_back({id, *number});
        } else {
            return std::unexpected(
                line_prefix(line_no) + "unknown key \"" + message_quote(key) +
                "\" (expected `format`, `product`, `version`, `name`, `category`, "
                "`author`, `comment` or `p<id>`)");
        }
    }
    // The name is the only required key.
    if (!has_name) return std::unexpected("no `name = ...` line");
    return preset;
}

std::string format_value(float value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // Shortest round-trip digits in scientific form, then written out positionally.
    char buf[64];
    // Without a precision, to_chars gives the shortest digits that read back as the same float.
    // Example: 0.00125f becomes "1.25e-03", its digits "125" with point -2, written as "0.00125";
    // 1500 becomes "1.5e+03" and is written "1500".
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
    const size_t e_pos = sci.find('e');
    std::string_view mantissa = sci.substr(0, e_pos);
    int exponent = 0;
    std::string_view exp_text = sci.substr(e_pos + 1);
    // from_chars for integers does not accept a leading "+", so it is removed; a "-" is read as a
    // negative exponent.
    if (!exp_text.empty() && exp_text.front() == '+') exp_text.remove_prefix(1);
    std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);

    std::string out;
    if (!mantissa.empty() && mantissa.front() == '-') {
        out += '-';
        mantissa.remove_prefix(1);
    }
    std::string digits;
    for (char c : mantissa)
        if (c != '.') digits += c;
    const int n = static_cast<int>(digits.size());
    const int point = exponent + 1;  // digits before the decimal point
    if (point >= n) {
        out += digits;
        out.append(static_cast<size_t>(point - n), '0');
    } else if (point > 0) {
        out.append(digits, 0, static_cast<size_t>(point))
            .append(".")
            .append(digits, static_cast<size_t>(point));
    } else {
        out += "0.";
        out.append(static_cast<size_t>(-point), '0');
        out += digits;
    }
    return out;
}

std::string one_line(std::string_view text) {
    std::string out;
    size_t start = 0;
    while (start <= text.size()) {
        // Both CR and LF end a piece. Example: "a\r\n b " becomes "a b", with blank pieces dropped
        // and the others trimmed and joined by one space.
        const size_t cut = text.find_first_of("\r\n", start);
        const size_t end = cut == std::string_view::npos ? text.size() : cut;
        const std::string_view piece = trim(text.substr(start, end - start));
        if (!piece.empty()) {
            if (!out.empty()) out += ' ';
            out.append(piece);
        }
        if (cut == std::string_view::npos) break;
        start = cut + 1;
    }
    return out;
}

std::string to_text(const Preset& preset, std::span<const bridge::ParamSpec> table) {
    // The header comment line and the format line always come first.
    std::string out = "# quillet preset\nformat = " + std::to_string(kPresetFormat) + "\n";
    append_text_line(out, "product", preset.product);
    append_text_line(out, "version", preset.version);
    out.append("name = ").append(one_line(preset.name)).append("\n");
    append_text_line(out, "category", preset.category);
    append_text_line(out, "author", preset.author);
    append_text_line(out, "comment", preset.comment);
    for (const PresetValue& v : preset.values) {
        out.append("p").append(std::to_string(v.id)).append(" = ").append(format_value(v.value));
        // Only ids inside the table get the name note, and stepped parameters also get their
        // label; parse ignores everything after the "#".
        if (v.id < table.size()) {
            const bridge::ParamSpec& param_spec = table[v.id];
            out.append("  # ").append(param_spec.name);
            if (is_stepped(param_spec))
                out.append(": ").append(one_line(param_spec.format(v.value)));
        }
        out += '\n';
    }
    return out;
}

std::vector<float> values_for(const Preset& preset, std::span<const bridge::ParamSpec> table) {
    std::vector<float> out(table.size());
    std::vector<bool> seen(table.size(), false);
    for (size_t i = 0; i < table.size(); ++i) out[i] = table[i].default_value;
    for (const PresetValue& v : preset.values) {
        // Ids outside the table are skipped, and only the first line for an id counts; a NaN still
        // marks its id as seen, so a later line cannot replace the default.
        if (v.id >= table.size() || seen[v.id]) continue;
        seen[v.id] = true;
        const bridge::ParamSpec& param_spec = table[v.id];
        if (std::isnan(v.value)) continue;  // keeps the default
        // Infinite values clamp to the range ends, and stepped parameters are rounded to whole
        // label indexes.
        float x = std::clamp(v.value, param_spec.min, param_spec.max);
        if (is_stepped(param_spec)) x = std::round(x);
        out[v.id] = x;
    }
    return out;
}

Preset capture(std::string_view name, std::span<const bridge::ParamSpec> table,
               std::span<const float> current) {
    Preset preset;
    preset.name = std::string(name);
    preset.values.reserve(table.size());
    for (size_t i = 0; i < table.size(); ++i) {
        // A current list shorter than the table is padded with defaults, and extra current values
        // are ignored.
        const float v = i < current.size() ? current[i] : table[i].default_value;
        preset.values.push_back({static_cast<uint32_t>(i), v});
    }
    return preset;
}

}  // namespace quillet
