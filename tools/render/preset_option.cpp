/*
 * Bridges the plug-in's parameter list and the preset text format. HostParamTable::read turns the
 * plug-in's get_info list into the preset code's specs, in list order. preset_param_values uses
 * that table to map a preset from read_preset_file onto values keyed by CLAP id.
 * current_preset_text uses it the other way, capturing the plug-in's current values as preset
 * text. assign_param lets a caller override single values in the list that results.
 */
#include "tools/render/preset_option.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "quillet-model/app_version.h"
#include "tools/render/input_file.h"
#include "tools/render/text_format.h"

namespace ostrel::render {

namespace bridge = quillet::bridge;

std::expected<HostParamTable, std::string> HostParamTable::read(const ClapPlugin& plugin) {
    auto listed = plugin.param_list();
    if (!listed) return std::unexpected(listed.error());
    HostParamTable t;
    t.infos_ = std::move(*listed);
    const std::size_t n = t.infos_.size();
    t.label_texts_.resize(n);
    t.label_views_.resize(n);
    t.specs_.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const ParamInfo& info = t.infos_[i];
        bridge::ParamSpec& param_spec = t.specs_[i];
        param_spec.kind = info.stepped ? bridge::ParamKind::Choices : bridge::ParamKind::Continuous;
        param_spec.name = info.name;
        param_spec.min = static_cast<float>(info.min);
        param_spec.max = static_cast<float>(info.max);
        param_spec.default_value = static_cast<float>(info.def);
        param_spec.clap_id = info.id;
        // Labels are gathered only for stepped parameters whose range starts at 0 or above and
        // ends at max_labelled_step at most. Example: max 3.0 gives last = 3 and four texts, for
        // 0, 1, 2 and 3.
        if (info.stepped && info.min >= 0.0 && info.max <= max_labelled_step) {
            // Label k is the plug-in's text for the whole value k; the preset writer picks
            // the label at the (clamped, rounded) value's index.
            const int last = static_cast<int>(std::floor(info.max));
            for (int k = 0; k <= last; ++k)
                t.label_texts_[i].push_back(plugin.value_text(info, static_cast<double>(k)));
        }
    }
    // Views are taken once every string is in place.
    for (std::size_t i = 0; i < n; ++i) {
        // The views are taken only after every label_texts_ entry is final. Pushing into a label
        // vector can move its strings, and a short string moved that way changes address, which
        // would leave earlier views dangling.
        for (const std::string& s : t.label_texts_[i]) t.label_views_[i].emplace_back(s);
        // The spec's labels point into label_views_, which points into label_texts_. The table's
        // vectors must therefore keep their buffers: moving the table keeps them, and a copy would
        // not.
        t.specs_[i].labels = t.label_views_[i];
    }
    return t;
}

std::expected<quillet::Preset, std::string> read_preset_file(const std::string& path) {
    auto bytes = read_input_file(path, "preset file", max_preset_bytes);
    if (!bytes) return std::unexpected(bytes.error());
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    auto preset = quillet::parse(text);
    if (!preset)
        return std::unexpected(format_text("preset file \"{}\": {}", path, preset.error()));
    return preset;
}

std::expected<std::vector<ParamValue>, std::string> preset_param_values(
    const ClapPlugin& plugin, const quillet::Preset& preset, const std::string& path) {
    // The product and version check runs before the parameter list is read, so an unsuitable
    // preset fails without querying the plug-in's parameters.
    const quillet::AppVersion ours{preset_product, plugin.version()};
    if (auto ok = ours.accepts(preset.product, preset.version); !ok)
        return std::unexpected(format_text("preset file \"{}\": {}", path, ok.error()));
    auto table = HostParamTable::read(plugin);
    if (!table) return std::unexpected(table.error());
    const std::vector<float> values = quillet::values_for(preset, table->specs());
    std::vector<ParamValue> out;
    out.reserve(values.size());
    // values_for gives one value per spec, so position i pairs with infos()[i] and the result
    // follows the plug-in's list order.
    for (std::size_t i = 0; i < values.size(); ++i)
        out.push_back(ParamValue{table->infos()[i].id, static_cast<double>(values[i])});
    return out;
}

void assign_param(std::vector<ParamValue>& values, const ParamValue& v) {
    // Only the first entry with the id is replaced. Example: {(5, 0.1)} given (5, 0.7) becomes
    // {(5, 0.7)}; given (6, 0.2) it becomes {(5, 0.1), (6, 0.2)}.
    const auto same = std::find_if(values.begin(), values.end(),
                                   [&](const ParamValue& p) { return p.id == v.id; });
    if (same != values.end())
        same->value = v.value;
    else
        values.push_back(v);
}

std::string preset_name_for(const std::string& path) {
    // Example: "presets/Warm Pad.txt" gives "Warm Pad". Only the last extension is dropped, so
    // "a.b.txt" gives "a.b".
    return std::filesystem::path(path).stem().string();
}

std::expected<std::string, std::string> current_preset_text(
    const ClapPlugin& plugin, std::string_view name, const std::optional<std::string>& comment) {
    auto table = HostParamTable::read(plugin);
    if (!table) return std::unexpected(table.error());
    std::vector<float> current;
    current.reserve(table->infos().size());
    for (const ParamInfo& info : table->infos()) {
        auto v = plugin.param_value(info);
        // A parameter whose value cannot be read fails the whole capture, so no partial preset is
        // produced.
        if (!v) return std::unexpected(v.error());
        current.push_back(static_cast<float>(*v));
    }
    quillet::Preset preset = quillet::capture(name, table->specs(), current);
    preset.product = preset_product;
    preset.comment = comment;
    // The version is stamped only when the plug-in reports a non-empty one.
    if (const std::string version = plugin.version(); !version.empty()) preset.version = version;
    return quillet::to_text(preset, table->specs());
}

}  // namespace ostrel::render
