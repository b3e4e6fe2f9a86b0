#pragma once
// The interface a product implements to become a CLAP plug-in through this shell: its
// descriptor, its parameter table, its engine, its editor state and its presets. The shell is
// generic over it.

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "quillet-bridge/engine.h"
#include "quillet-bridge/engine_link.h"
#include "quillet-bridge/param_spec.h"
#include "quillet-core/raster_source.h"
#include "quillet-model/preset.h"
#include "quillet/editor_state.h"

namespace quillet::clap {

// Descriptor strings. Fields left empty are reported as empty strings.
struct PluginInfo {
    std::string_view id;
    std::string_view name;
    std::string_view vendor;
    std::string_view url;
    std::string_view manual_url;
    std::string_view support_url;
    std::string_view version;
    std::string_view description;
    std::span<const std::string_view> features;  // in order
};

// Definitions are long-lived constants (a product keeps one for the life of the library), so
// the destructor is protected and non-virtual: a definition can be a constant-initialised
// global with nothing to run at load or unload time. Every operation is called on the host's
// main thread, except `info` and the two preset queries, which the entry and the
// preset-discovery factory may call from any thread: they only read constants and the
// environment.
class QuilletPlugin {
  public:
    QuilletPlugin(const QuilletPlugin&) = delete;
    QuilletPlugin& operator=(const QuilletPlugin&) = delete;

    virtual PluginInfo info() const = 0;
    // The parameter table; a parameter's position is its table index.
    virtual std::span<const bridge::ParamSpec> params() const = 0;
    // A new engine for the sample rate (Hz); null when it cannot be built.
    virtual std::unique_ptr<bridge::Engine> make_engine(float sample_rate) const = 0;
    // The editor state around the editor side of the link; null when it cannot be built.
    virtual std::unique_ptr<EditorState> make_editor_state(std::unique_ptr<bridge::EngineLink> link,
                                                           std::string_view display_name,
                                                           std::string_view version) const = 0;
    // Gives the editor state its factory presets and preset store. Default: none.
    virtual void install_presets(EditorState& state) const { (void)state; }
    // The presets compiled into the product (static data), in table order. Default: none.
    virtual std::span<const FactoryPreset> factory_presets() const { return {}; }
    // The folder of the user presets on disk, when the environment names one. It may not
    // exist yet: nothing is created until a preset is saved. Default: none.
    virtual std::optional<std::filesystem::path> user_preset_root() const { return std::nullopt; }
    // The editor's background picture for a new window (called twice per window). Default: a
    // plain background of the layout's size.
    virtual std::unique_ptr<RasterSource> raster(const EditorState& state) const;

  protected:
    constexpr QuilletPlugin() = default;
    ~QuilletPlugin() = default;
};

// A faceplate without pictures: a plain background of the given size, layout units.
std::unique_ptr<RasterSource> plain_raster(Extent size);

}  // namespace quillet::clap
