#pragma once
// --preset and --save-preset: preset text files applied to, and captured from, the plug-in
// through "clap.params" only. A preset line `p<n>` names the parameter at position n of the
// plug-in's parameter list (the get_info index); values travel to and from the plug-in by
// its CLAP ids. Main thread.

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillet-bridge/param_spec.h"
#include "quillet-model/preset.h"
#include "tools/render/loaded_plugin.h"

namespace ostrel::render {

// Largest preset file read, bytes.
inline constexpr std::size_t max_preset_bytes = 1u << 20;
// The product stamped into written presets and required of read ones that name one.
inline constexpr char preset_product[] = "ostrel";
// A stepped parameter's display texts are taken for whole values 0..this at most; beyond
// it (or below 0) the comment of a written preset line shows the number.
inline constexpr double max_labelled_step = 1024.0;

// The plug-in's parameters as the preset code's table, built from what get_info reports:
// display name, range, default and whether the parameter is stepped; for a stepped one also
// the plug-in's display text of each whole value (the comments of written preset lines).
// Holds views into its own strings: movable, not copyable.
class HostParamTable {
  public:
    static std::expected<HostParamTable, std::string> read(const ClapPlugin& plugin);

    HostParamTable(HostParamTable&&) = default;
    HostParamTable& operator=(HostParamTable&&) = default;
    HostParamTable(const HostParamTable&) = delete;
    HostParamTable& operator=(const HostParamTable&) = delete;

    // Position n is preset id n.
    std::span<const quillet::bridge::ParamSpec> specs() const { return specs_; }
    const std::vector<ParamInfo>& infos() const { return infos_; }

  private:
    HostParamTable() = default;
    std::vector<ParamInfo> infos_;
    std::vector<std::vector<std::string>> label_texts_;
    std::vector<std::vector<std::string_view>> label_views_;
    std::vector<quillet::bridge::ParamSpec> specs_;
};

// Reads and parses a preset file of at most max_preset_bytes. Every error names the file.
std::expected<quillet::Preset, std::string> read_preset_file(const std::string& path);

// The value to send for every parameter of the plug-in, in list order, keyed by CLAP id: the
// preset's value clamped into range (rounded when stepped), or the default when the preset
// lists none (or gives "nan"). A preset that names a product or version must suit this
// plug-in (product "ostrel", its major.minor version). `path` only names the file in errors.
std::expected<std::vector<ParamValue>, std::string> preset_param_values(
    const ClapPlugin& plugin, const quillet::Preset& preset, const std::string& path);

// Sets `v` in `values`: replaces the value already there for its id, else appends it.
void assign_param(std::vector<ParamValue>& values, const ParamValue& v);

// The preset name a file is saved under: its file name without folders and extension.
std::string preset_name_for(const std::string& path);

// A preset text holding the plug-in's current value (get_value) of every parameter, named
// `name`, stamped with product "ostrel" and the plug-in's version, with `comment` if given.
std::expected<std::string, std::string> current_preset_text(
    const ClapPlugin& plugin, std::string_view name,
    const std::optional<std::string>& comment = std::nullopt);

}  // namespace ostrel::render
