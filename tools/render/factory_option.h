#pragma once
// The factory presets on the ostrel-render command line: --list-factory prints them, and
// --factory "Category/Name" (or the bare name when only one preset has it) renders with that
// preset loaded as the editor loads it: its text parsed and every table value applied, sent
// to the plug-in as parameter values at time 0. Main thread.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::render {

// One "Category/Name" a line, in table order.
std::string factory_list_text();

struct FactoryValues {
    std::string category, name;
    std::vector<std::pair<uint32_t, float>> values;  // (parameter id, table value), every parameter
};

// The preset named by "Category/Name" or by a name that only one preset carries (ASCII case
// ignored), with the values the editor would apply.
std::expected<FactoryValues, std::string> factory_values(std::string_view key);

}  // namespace ostrel::render
