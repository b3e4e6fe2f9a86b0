#include "quillet-clap/main_thread.h"

#include <vector>

namespace quillet::clap {

std::expected<std::unique_ptr<MainThread>, std::string> new_main_thread(
    const QuilletPlugin& definition, const Shared& shared, const clap_host_t* host) {
    const auto table = definition.params();
    std::vector<float> defaults;
    defaults.reserve(table.size());
    for (const auto& spec : table) defaults.push_back(spec.default_value);

    auto pair = bridge::bridge_with_frame(defaults, defaults.size(), kEventRingCapacity, 0);
    if (!pair) return std::unexpected(pair.error());

    const PluginInfo info = definition.info();
    auto state = definition.make_editor_state(std::make_unique<bridge::UiLink>(std::move(pair->ui)),
                                              info.name, info.version);
    if (!state) return std::unexpected(std::string("editor state could not be built"));
    definition.install_presets(*state);

    auto main = std::make_unique<MainThread>();
    main->host = host;
    main->shared = &shared;
    main->editor = EditorHandle(std::move(state));
    main->link.emplace(std::move(pair->engine));
    return main;
}

}  // namespace quillet::clap
