/*
 * A fixed table of eight parameter specs for the preset tests, built once on first call and
 * returned as a span. Most entries are Choices whose labels come from number_labels, alongside a
 * toggle and two continuous controls, one skewed and one bipolar.
 */
#pragma once
// A small parameter table for the preset tests, shaped like the first operator
// parameters of the synth plus a switch and a bipolar control.

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillet-bridge/param_spec.h"

namespace quillet::testing {

// Labels "first" ... "first + count - 1" with an optional unit suffix, kept alive for
// the test run.
inline std::span<const std::string_view> number_labels(int first, int count,
                                                       std::string_view suffix = "") {
    // Function statics that only ever grow, so each set of labels stays stored for the rest of the
    // program.
    static std::vector<std::vector<std::string>> texts;
    static std::vector<std::vector<std::string_view>> views;
    auto& t = texts.emplace_back();
    // Label i is first + i followed by the suffix. For first = -100 and count = 201 that gives
    // "-100" through "100".
    for (int i = 0; i < count; ++i) t.push_back(std::to_string(first + i) + std::string(suffix));
    auto& v = views.emplace_back(t.begin(), t.end());
    return v;
}

inline std::span<const bridge::ParamSpec> test_params() {
    using bridge::ParamKind;
    using bridge::ParamSpec;
    using bridge::Taper;
    // Each clap_id equals the entry's position. Each Choices max is its label count minus one. The
    // default values index into the labels: Fine's 100 is "0", Detune's 102 is "2 ct", and Level's
    // 99 is "99".
    static const std::array<ParamSpec, 8> table{{
        {.kind = ParamKind::Choices,
         .labels = number_labels(1, 32),
         .name = "Op 1 Num",
         .max = 31,
         .clap_id = 0},
        {.kind = ParamKind::Choices,
         .labels = number_labels(1, 8),
         .name = "Op 1 Denom",
         .max = 7,
         .clap_id = 1},
        {.kind = ParamKind::Continuous,
         .taper = Taper::Skewed,
         .centre = 100,
         .name = "Op 1 Fixed Hz",
         .unit = "Hz",
         .min = 1,
         .max = 9772,
         .default_value = 440,
         .clap_id = 2,
         .decimals = 1},
        {.kind = ParamKind::Choices,
         .labels = number_labels(-100, 201),
         .name = "Op 1 Fine",
         .max = 200,
         .default_value = 100,
         .clap_id = 3},
        {.kind = ParamKind::Choices,
         .labels = number_labels(-100, 201, " ct"),
         .name = "Op 1 Detune",
         .max = 200,
         .default_value = 102,
         .clap_id = 4},
        {.kind = ParamKind::Choices,
         .labels = number_labels(0, 100),
         .name = "Op 1 Level",
         .max = 99,
         .default_value = 99,
         .clap_id = 5},
        {.kind = ParamKind::Toggle, .name = "Delay On", .max = 1, .default_value = 1, .clap_id = 6},
        {.kind = ParamKind::Continuous,
         .taper = Taper::Bipolar,
         .name = "Op 1 Pan",
         .min = -1,
         .max = 1,
         .clap_id = 7,
         .decimals = 2},
    }};
    return table;
}

}  // namespace quillet::testing
