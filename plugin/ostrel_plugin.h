#pragma once
// The synthesizer's plug-in definition: what the generic CLAP shell needs to know about ostrel.

#include "quillet-clap/quillet_plugin.h"

namespace ostrel {

class OstrelPlugin final : public quillet::clap::QuilletPlugin {
  public:
    constexpr OstrelPlugin() = default;

    quillet::clap::PluginInfo info() const override;
    std::span<const quillet::bridge::ParamSpec> params() const override;
    std::unique_ptr<quillet::bridge::Engine> make_engine(float sample_rate) const override;
    std::unique_ptr<quillet::EditorState> make_editor_state(
        std::unique_ptr<quillet::bridge::EngineLink> link, std::string_view display_name,
        std::string_view version) const override;
    // The user preset store (on disk under the data home when the environment names one, else
    // in memory) and the factory presets.
    void install_presets(quillet::EditorState& state) const override;
    // The 52 factory presets.
    std::span<const quillet::FactoryPreset> factory_presets() const override;
    // data-home/"Tolvane Labs"/ostrel/presets, from XDG_DATA_HOME or HOME.
    std::optional<std::filesystem::path> user_preset_root() const override;
    // The faceplate picture of the panel.
    std::unique_ptr<quillet::RasterSource> raster(const quillet::EditorState& state) const override;
};

// The one definition of the library; constant-initialised, nothing runs at load time.
const quillet::clap::QuilletPlugin& definition() noexcept;

}  // namespace ostrel
