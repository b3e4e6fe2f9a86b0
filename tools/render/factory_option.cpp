/*
 * Resolves a factory preset from a case-insensitive key and turns its text into parameter values,
 * and lists every preset as text. factory_values scans the whole table and collects each match, so
 * a bare name that two categories share is refused rather than resolved to the first one. The
 * chosen preset's text is parsed and mapped through PARAMS into (id, value) pairs.
 */
#include "tools/render/factory_option.h"

#include <algorithm>
#include <cctype>

#include "ostrel/src/factory_presets.h"
#include "ostrel/src/param_table.h"
#include "quillet-model/preset.h"
#include "tools/render/text_format.h"

namespace ostrel::render {
namespace {

// Equal when the lengths match and every byte matches after std::tolower; the cast to unsigned
// char keeps bytes above 127 defined.
bool same_text(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

std::string factory_list_text() {
    std::string out;
    for (const quillet::FactoryPreset& f : factory_presets())
        out += std::string(f.category) + "/" + std::string(f.name) + "\n";
    return out;
}

std::expected<FactoryValues, std::string> factory_values(std::string_view key) {
    std::vector<const quillet::FactoryPreset*> found;
    // Only the first slash splits the key: "Pads/Soft/Warm" compares category "Pads" with name
    // "Soft/Warm".
    const std::size_t slash = key.find('/');
    for (const quillet::FactoryPreset& f : factory_presets()) {
        const bool match = slash == std::string_view::npos
                               ? same_text(f.name, key)
                               : same_text(f.category, key.substr(0, slash)) &&
                                     same_text(f.name, key.substr(slash + 1));
        if (match) found.push_back(&f);
    }
    if (found.empty())
        return std::unexpected(format_text("no factory preset \"{}\" (see --list-factory)", key));
    if (found.size() > 1)
        return std::unexpected(format_text(
            "\"{}\" names more than one factory preset; give it as \"Category/Name\"", key));
    const quillet::FactoryPreset& f = *found.front();
    auto preset = quillet::parse(f.text);
    if (!preset)
        return std::unexpected(
            format_text("factory preset \"{}\" does not read: {}", f.name, preset.error()));
    const std::vector<float> values = quillet::values_for(*preset, PARAMS);
    FactoryValues out{std::string(f.category), std::string(f.name), {}};
    // Each value is paired with the PARAMS entry at the same index, giving one (id, value) pair
    // per value.
    for (std::size_t i = 0; i < values.size(); ++i)
        out.values.emplace_back(PARAMS[i].clap_id, values[i]);
    return out;
}

}  // namespace ostrel::render
