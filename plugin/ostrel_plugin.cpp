/*
 * Answers the generic CLAP shell for ostrel with fixed plug-in info and features, the PARAMS table
 * and an OstrelEngine per sample rate. It also provides an editor state built by make_synth_editor
 * with the random-sound hooks attached, a preset store plus the factory presets, and the embedded
 * faceplate. kDefinition is constant-initialised and definition() returns it, so nothing here runs
 * when the library loads.
 */
#include "plugin/ostrel_plugin.h"

#include <string>
#include <vector>

#include "ostrel/engine/ostrel_engine.h"
#include "ostrel/src/editor_artwork.h"
#include "ostrel/src/factory_presets.h"
#include "ostrel/src/param_table.h"
#include "ostrel/src/random/random_sound.h"
#include "ostrel/src/synth_editor.h"
#include "quillet-core/embedded_raster.h"
#include "quillet-host-native/dir_store.h"
#include "quillet-model/memory_store.h"

namespace ostrel {

namespace {

constexpr std::string_view kFeatures[] = {"instrument", "synthesizer", "stereo"};

// constinit makes any constructor call at load time a compile error.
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

std::span<const quillet::bridge::ParamSpec> OstrelPlugin::params() const {
    return PARAMS;
}

std::unique_ptr<quillet::bridge::Engine> OstrelPlugin::make_engine(float sample_rate) const {
    return std::make_unique<engine::OstrelEngine>(sample_rate);
}

std::unique_ptr<quillet::EditorState> OstrelPlugin::make_editor_state(
    std::unique_ptr<quillet::bridge::EngineLink> link, std::string_view display_name,
    std::string_view version) const {
    auto state =
        make_synth_editor(std::move(link), std::string(display_name), std::string(version)).state;
    state->set_random_hooks(randomiser::random_hooks());
    return state;
}

void OstrelPlugin::install_presets(quillet::EditorState& state) const {
    // Makes no directory: the store creates its folder with the first preset written.
    std::unique_ptr<quillet::PresetStore> store;
    // A disk store under the user preset root when one is found, otherwise one kept in memory.
    if (auto root = user_preset_root())
        store = std::make_unique<quillet::native::DirStore>(std::move(*root));
    else
        store = std::make_unique<quillet::MemoryStore>();
    state.set_presets(quillet::SharedStore(std::move(store)), factory_presets());
}

std::span<const quillet::FactoryPreset> OstrelPlugin::factory_presets() const {
    return ostrel::factory_presets();
}

std::optional<std::filesystem::path> OstrelPlugin::user_preset_root() const {
    // Gives nullopt when default_root finds no root, which sends install_presets to the memory
    // store.
    return quillet::native::default_root("Tolvane Labs", "ostrel");
}

std::unique_ptr<quillet::RasterSource> OstrelPlugin::raster(const quillet::EditorState&) const {
    return std::make_unique<quillet::EmbeddedRaster>(FACEPLATE);
}

const quillet::clap::QuilletPlugin& definition() noexcept {
    return kDefinition;
}

}  // namespace ostrel
