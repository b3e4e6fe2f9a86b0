/*
 * Builds an instance's main-thread half and passes the editor's pending flags to the host.
 * new_main_thread seeds both bridge ends with the table defaults, wraps the UI end into the
 * definition's editor state, installs presets and keeps the engine end in the Link. The two report
 * functions take the editor's flag first and then look up the host extension.
 */
#include "quillet-clap/main_thread.h"

#include <vector>

namespace quillet::clap {

std::expected<std::unique_ptr<MainThread>, std::string> new_main_thread(
    const QuilletPlugin& definition, const Shared& shared, const clap_host_t* host) {
    const auto table = definition.params();
    std::vector<float> defaults;
    defaults.reserve(table.size());
    for (const auto& param_spec : table) defaults.push_back(param_spec.default_value);

    // Both ends start from the defaults, with an event ring of kEventRingCapacity (1024) entries.
    auto pair = bridge::bridge_with_frame(defaults, defaults.size(), kEventRingCapacity, 0);
    if (!pair) return std::unexpected(pair.error());

    const PluginInfo info = definition.info();
    auto state = definition.make_editor_state(std::make_unique<bridge::UiLink>(std::move(pair->ui)),
                                              info.name, info.version);
    // A null editor state becomes an error string, and the bridge pair built so far is released.
    if (!state) return std::unexpected(std::string("editor state could not be built"));
    definition.install_presets(*state);

    auto main = std::make_unique<MainThread>();
    main->host = host;
    main->shared = &shared;
    main->editor = EditorHandle(std::move(state));
    main->link.emplace(std::move(pair->engine));
    return main;
}

bool request_host_flush(MainThread& main) noexcept {
    auto editor = main.editor.try_borrow_mut();
    if (!editor || !(*editor)->take_host_flush_needed()) return false;
    // The flag is already taken here, so a flush skipped during processing is not tried again
    // until the editor sets the flag anew.
    if (main.shared->processing.load(std::memory_order_acquire) != 0) return false;
    if (main.host == nullptr || main.host->get_extension == nullptr) return false;
    const auto* params = static_cast<const clap_host_params_t*>(
        main.host->get_extension(main.host, CLAP_EXT_PARAMS));
    if (params == nullptr || params->request_flush == nullptr) return false;
    params->request_flush(main.host);
    return true;
}

bool report_state_changed(MainThread& main) noexcept {
    {
        // The borrow ends with this scope, so mark_dirty is called with no editor borrow held.
        auto editor = main.editor.try_borrow_mut();
        if (!editor || !(*editor)->take_state_changed()) return false;
    }
    if (main.host == nullptr || main.host->get_extension == nullptr) return false;
    const auto* state =
        static_cast<const clap_host_state_t*>(main.host->get_extension(main.host, CLAP_EXT_STATE));
    if (state == nullptr || state->mark_dirty == nullptr) return false;
    state->mark_dirty(main.host);
    return true;
}

}  // namespace quillet::clap
