#pragma once
// "clap.state": saving the instance into the host's project and restoring it. Both calls run
// on the host's main thread and work the same whether the instance is active or not. The
// values come from, and go back to, the editor's model; a restored state reaches the engine
// through the link's load flag at the next drain, without any parameter events to the host.
//
// A failing call returns false and reports its text through the host's "clap.log"; a blob
// that cannot be decoded, or is larger than kMaxStateBytes, is also described in one line on
// standard error.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "quillet-clap/clap_abi.h"
#include "quillet-clap/main_thread.h"
#include "quillet-clap/quillet_plugin.h"
#include "quillet-clap/state_codec.h"

namespace quillet::clap {

extern const clap_plugin_state_t kState;

// The blob of the instance's current state: the model's values (after taking in pending host
// values), the editor's text pairs and the zoom. Fails with "editor state is busy" while the
// editor state is held for modification.
std::expected<std::vector<uint8_t>, std::string> save_state(MainThread& main);

// Restores a blob into the instance: the values as a whole patch (missing ones at their
// defaults), the editor's text pairs and the zoom; then asks the host to rescan the values and,
// unless it is processing, to flush. Fails as a whole and changes nothing on a blob that does
// not decode ("invalid state: " and the reason, which also goes to standard error as one line
// naming `plugin_id`) or while the editor state is held ("editor state is busy").
std::expected<void, std::string> load_state(MainThread& main, std::span<const uint8_t> bytes,
                                            std::string_view plugin_id);

// The editor's text pairs in the blob's form, and back.
std::vector<TextPair> ui_to_pairs(const UiState& ui);
UiState ui_from_pairs(std::span<const TextPair> pairs);

}  // namespace quillet::clap
