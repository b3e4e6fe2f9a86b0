#pragma once
// Host- and editor-side description of one parameter, and the pure operations on it.
// Values are table values: a list's 0-based label index, 0/1 for a toggle, plain units otherwise.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quillet::bridge {

enum class ParamKind : uint8_t { Continuous, Choices, Toggle };
enum class Taper : uint8_t { Linear, Bipolar, Skewed };

inline constexpr uint32_t kNoClapId = 0xFFFFFFFFu;

struct ParamSpec {
    ParamKind kind = ParamKind::Continuous;
    // Choices: the label list. Toggle: optional labels (empty means "Off", "On").
    std::span<const std::string_view> labels{};
    Taper taper = Taper::Linear;
    float centre = 0.0f;  // Skewed only: the value at mid travel
    std::string_view name{};
    std::string_view unit{};
    float min = 0.0f;
    float max = 1.0f;
    float default_value = 0.0f;
    uint32_t clap_id = kNoClapId;
    bool automatable = true;
    uint8_t decimals = 0;

    // The labels a Choices or Toggle value is shown as ("Off", "On" for a toggle without its own).
    std::span<const std::string_view> value_labels() const;

    // Clamp into [min, max]; round halves away from zero unless Continuous. NaN gives the default.
    float clamp(float v) const;
    // Table value to control travel 0..1 and back, following the taper.
    float normalize(float v) const;
    float denormalize(float n) const;
    // Display text: the label for lists and toggles, else fixed notation with `decimals` digits
    // and the unit after one space.
    std::string format(float v) const;
    // Table value from text: a label (ASCII case ignored) or a leading number with an optional
    // exponent; a trailing unit or word is ignored, except one that scales the number into this
    // parameter's unit ("kHz" on Hz, "s" on ms, "ms" on s). Clamped and rounded. Empty text,
    // no number, or a number beyond float range fail.
    std::optional<float> parse(std::string_view text) const;
};

}  // namespace quillet::bridge
