#pragma once
// The preset record and its text format: `key = value` lines, UTF-8, LF line ends.
// Pure code: no files, threads or UI; callers read and write the text. Any thread.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillet-bridge/param_spec.h"

namespace quillet {

// The format number this build writes and reads.
inline constexpr uint32_t kPresetFormat = 1;

struct PresetValue {
    uint32_t id = 0;  // table index of the parameter
    float value = 0;  // plain value in the parameter's own units (table value)

    bool operator==(const PresetValue&) const = default;
};

struct Preset {
    std::string name;
    // In the order read or captured; may hold unknown ids and repeated ids.
    std::vector<PresetValue> values;
    std::optional<std::string> product;
    std::optional<std::string> version;  // "major.minor.patch"
    std::optional<std::string> category;
    std::optional<std::string> author;
    std::optional<std::string> comment;

    bool operator==(const Preset&) const = default;
};

// One preset compiled into the program; `text` is a complete preset in this format.
struct FactoryPreset {
    std::string_view category;
    std::string_view name;
    std::string_view text;
};

// Reads a preset text. On failure returns the message of the first bad line (line
// numbers count from 1, every physical line counting); nothing partial is returned.
std::expected<Preset, std::string> parse(std::string_view text);

// Writes the preset. The table only supplies the trailing comments of parameter lines
// (display name, and the display text for stepped parameters).
std::string to_text(const Preset& preset, std::span<const bridge::ParamSpec> table);

// The shortest decimal text that reads back as the same float, positional, never with
// an exponent ("440", "0.6", "-0", "0.000001"). Not-a-number is written "nan".
std::string format_value(float value);

// The text cut at every LF and CR, each piece trimmed of white space, empty pieces
// dropped, the rest joined by single blanks.
std::string one_line(std::string_view text);

// The plain value to apply for each table entry, in table order. The first entry of
// `values` for a parameter is clamped into its range (and rounded, halves away from
// zero, when the parameter is stepped); a parameter the preset doesn't list takes its
// default. A not-a-number value also takes the parameter's default: clamping cannot
// bring it into range, and a parameter must never be left at NaN.
std::vector<float> values_for(const Preset& preset, std::span<const bridge::ParamSpec> table);

// A preset with that name, one value per table entry in table order (the current plain
// values, position for position), and no optional texts. Entries missing from
// `current` (a shorter span) take the parameter's default.
Preset capture(std::string_view name, std::span<const bridge::ParamSpec> table,
               std::span<const float> current);

// Stepped parameters (lists and switches) take whole values; continuous ones any value.
inline bool is_stepped(const bridge::ParamSpec& param_spec) {
    return param_spec.kind != bridge::ParamKind::Continuous;
}

}  // namespace quillet
