#pragma once
// The preset-discovery factory of a plug-in definition: one provider, which declares the
// ".preset" file type and two locations, the factory presets inside the plug-in and the user
// preset folder on disk, and reports each preset's name, plug-in id, category, author and
// comment (and, for files, the modification time).
//
// The factory's calls are thread-safe: it holds only constants. A provider belongs to the one
// thread the host indexes on. Discovery only reads: it creates no folder and writes no file.

#include <memory>
#include <string>

#include "quillet-clap/clap_abi.h"
#include "quillet-clap/quillet_plugin.h"

namespace quillet::clap {

struct DiscoveryFactory;

// The C factory record handed to the host, with a way back to its owner. Standard layout, so
// the factory pointer the host passes back is the pointer to this record.
struct DiscoveryHandle {
    clap_preset_discovery_factory_t factory;
    const DiscoveryFactory* owner;
};

// Lives from the entry's first init to its last deinit; the host's factory pointer is the
// address of `handle.factory`.
struct DiscoveryFactory {
    DiscoveryHandle handle{};
    const QuilletPlugin* definition = nullptr;
    std::string plugin_id, provider_id, provider_name, vendor;
    clap_preset_discovery_provider_descriptor_t descriptor{};
};

std::unique_ptr<DiscoveryFactory> make_discovery_factory(const QuilletPlugin& definition);

// Whether `id` names the preset-discovery factory (the standard id or its older form).
bool is_discovery_factory_id(const char* id) noexcept;

}  // namespace quillet::clap
