#include "plugin/ostrel_plugin.h"

#include <string>

#include "ostrel/src/param_table.h"
#include "plugin/silent_engine.h"

namespace ostrel {

namespace {

constexpr std::string_view kFeatures[] = {"instrument", "synthesizer", "stereo"};

constinit const OstrelPlugin kDefinition{};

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
    return std::make_unique<SilentEngine>(sample_rate);
}

std::unique_ptr<quillet::EditorState> OstrelPlugin::make_editor_state(
    std::unique_ptr<quillet::bridge::EngineLink> link, std::string_view display_name,
    std::string_view version) const {
    return std::make_unique<quillet::EditorState>(std::move(link), PARAMS,
                                                  std::string(display_name), std::string(version));
}

const quillet::clap::QuilletPlugin& definition() noexcept { return kDefinition; }

}  // namespace ostrel
