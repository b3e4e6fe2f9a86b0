#pragma once
// Engine-side descriptors of the parameters the engine store keeps (table indices 0..208) and
// of the three late parameters 332..334. Engine values differ from table values only for
// Integer kinds, where engine value = table value + min ("Op 1 Num" table 0..31 is 1..32).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ostrel::engine {

enum class DescKind : std::uint8_t { Linear, Log, Integer, Switch, Choice };

struct ParamDesc {
    DescKind kind = DescKind::Linear;
    float centre = 0.0f;                         // Log: the value at mid travel
    std::span<const std::string_view> labels{};  // Choice: label per value
    std::string_view unit{};                     // non-choice kinds; empty for none
    std::string_view id{};                       // stable textual id, "op1-num"
    std::string_view name{};                     // same text as the table's display name
    float min = 0.0f;                            // range in engine units
    float max = 1.0f;
    float default_value = 0.0f;  // engine units

    // Table value to engine value (adds min for Integer kinds). Not clamped.
    constexpr float from_table(float table_value) const noexcept {
        return kind == DescKind::Integer ? table_value + min : table_value;
    }
    // Engine value to control travel 0..1; used for tempo-sync indices.
    float to_normalised(float v) const noexcept;
    // Engine-unit text for readouts ("5.10 Hz", "0.600", "-5 ct", "On", "Saw+"). Allocates:
    // main thread only.
    std::string display(float v) const;
};

// Descriptors in table order: entries 0..208 are table indices 0..208, entries 209..211 are
// table indices 332..334.
inline constexpr std::size_t kParamDescCount = 212;
extern const std::array<ParamDesc, kParamDescCount> PARAM_DESCS;

// The descriptor of a table index, or null for 209..331 and anything past 334.
const ParamDesc* param_desc(std::size_t table_index) noexcept;

// The table index of a textual id, or SIZE_MAX when no descriptor has that id.
std::size_t param_index_of(std::string_view id) noexcept;

}  // namespace ostrel::engine
