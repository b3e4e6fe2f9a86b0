#include "plugin/ostrel_plugin.h"

#include <string>
#include <vector>

#include "ostrel/src/factory_presets.h"
#include "ostrel/src/param_table.h"
#include "ostrel/engine/ostrel_engine.h"
#include "quillet-host-native/dir_store.h"
#include "quillet-model/memory_store.h"

namespace ostrel {

namespace {

constexpr std::string_view kFeatures[] = {"instrument", "synthesizer", "stereo"};

constinit const OstrelPlugin kDefinition{};

// The editor's page groups, in layout order, with their page counts.
std::vector<quillet::PageGroup> page_groups() { return {{"fx", 4}, {"op", 6}, {"show", 2}}; }

}  // namespace

quillet::clap::PluginInfo OstrelPlugin::info() const {
    quillet::clap::PluginInfo i;
    i.id = "labs.tolvane.ostrel";
    i.name = "ostrel";
    i.vendor = "Tolvane Labs";
    i.version = "0.1.7";
    i.features = kFeatures;
    return i;
}

std::span<const quillet::bridge::ParamSpec> OstrelPlugin::params() const { return PARAMS; }

std::unique_ptr<quillet::bridge::Engine> OstrelPlugin::make_engine(float sample_rate) const {
    return std::make_unique<engine::OstrelEngine>(sample_rate);
}

std::unique_ptr<quillet::EditorState> OstrelPlugin::make_editor_state(
    std::unique_ptr<quillet::bridge::EngineLink> link, std::string_view display_name,
    std::string_view version) const {
    return std::make_unique<quillet::EditorState>(std::move(link), PARAMS,
                                                  std::string(display_name), std::string(version),
                                                  page_groups());
}

void OstrelPlugin::install_presets(quillet::EditorState& state) const {
    // Makes no directory: the store creates its folder with the first preset written.
    auto store = quillet::native::default_for("Tolvane Labs", "ostrel");
    if (!store) store = std::make_unique<quillet::MemoryStore>();
    state.set_presets(quillet::SharedStore(std::move(store)), factory_presets());
}

std::unique_ptr<quillet::RasterSource> OstrelPlugin::raster(const quillet::EditorState& state) const {
    const quillet::Layout& layout = state.layout();
    if (layout.width > 0.0f && layout.height > 0.0f)
        return quillet::clap::plain_raster({layout.width, layout.height});
    return quillet::clap::plain_raster({1120.0f, 546.0f});
}

const quillet::clap::QuilletPlugin& definition() noexcept { return kDefinition; }

}  // namespace ostrel
