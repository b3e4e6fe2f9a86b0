/*
 * Builds the plugin factory records handed to the host from one plugin definition, with
 * reference-counted init and deinit under the holder's mutex. The first `entry_init` builds a
 * FactoryRecord owning the descriptor strings and the preset-discovery factory; later calls only
 * count. `entry_deinit` frees the record only when the count drops from one. The C callbacks
 * recover the record by casting the factory pointer the host passes back to FactoryHandle.
 */
#include "quillet-clap/entry.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "quillet-clap/clap.h"
#include "quillet-clap/preset_discovery.h"

namespace quillet::clap {

// The C factory record handed to the host, with a way back to its owner. Standard layout, so
// the factory pointer the host passes back is the pointer to this record.
struct FactoryHandle {
    // Must stay the first member: `record_of` casts a factory pointer straight to FactoryHandle.
    clap_plugin_factory_t factory;
    const FactoryRecord* owner;
};
static_assert(std::is_standard_layout_v<FactoryHandle>);

// The descriptor strings live here, NUL-terminated, for as long as the entry is initialised.
struct FactoryRecord {
    FactoryHandle handle{};
    const QuilletPlugin* definition = nullptr;
    std::string id, name, vendor, url, manual_url, support_url, version, description;
    std::vector<std::string> features;
    // Filled only after `features` is complete, since growing `features` could move the strings
    // these point into.
    std::vector<const char*> feature_ptrs;  // null-terminated
    clap_plugin_descriptor_t descriptor{};
    std::unique_ptr<DiscoveryFactory> discovery;  // the preset-discovery factory
};

namespace {

// Each entry exposes exactly one plugin.
uint32_t factory_count(const clap_plugin_factory_t*) noexcept {
    return 1;
}

const FactoryRecord* record_of(const clap_plugin_factory_t* f) noexcept {
    return reinterpret_cast<const FactoryHandle*>(f)->owner;
}

const clap_plugin_descriptor_t* factory_descriptor(const clap_plugin_factory_t* f,
                                                   uint32_t index) noexcept {
    // Only index 0 exists; any other index gives null.
    if (f == nullptr || index != 0) return nullptr;
    return &record_of(f)->descriptor;
}

const clap_plugin_t* factory_create(const clap_plugin_factory_t* f, const clap_host_t* host,
                                    const char* plugin_id) noexcept {
    if (f == nullptr || plugin_id == nullptr) return nullptr;
    const FactoryRecord* r = record_of(f);
    // An id not matching the descriptor gives null.
    if (std::strcmp(plugin_id, r->descriptor.id) != 0) return nullptr;
    // Allocation failure returns null instead of throwing.
    auto* instance = new (std::nothrow) Clap(*r->definition, &r->descriptor, host);
    return instance == nullptr ? nullptr : instance->plugin();
}

FactoryRecord* build_record(const QuilletPlugin& definition) {
    auto owned = std::make_unique<FactoryRecord>();
    FactoryRecord* r = owned.get();
    // Wires the three callbacks and the back pointer into the record being built.
    r->handle = {{&factory_count, &factory_descriptor, &factory_create}, r};
    r->definition = &definition;
    const PluginInfo info = definition.info();
    r->id = info.id;
    r->name = info.name;
    r->vendor = info.vendor;
    r->url = info.url;
    r->manual_url = info.manual_url;
    r->support_url = info.support_url;
    r->version = info.version;
    r->description = info.description;
    for (const auto f : info.features) r->features.emplace_back(f);
    for (const auto& f : r->features) r->feature_ptrs.push_back(f.c_str());
    r->feature_ptrs.push_back(nullptr);
    // Every descriptor field points into this record, so it stays valid until the last deinit
    // deletes the record.
    r->descriptor = {CLAP_VERSION,           r->id.c_str(),      r->name.c_str(),
                     r->vendor.c_str(),      r->url.c_str(),     r->manual_url.c_str(),
                     r->support_url.c_str(), r->version.c_str(), r->description.c_str(),
                     r->feature_ptrs.data()};
    r->discovery = make_discovery_factory(definition);
    return owned.release();
}

}  // namespace

bool entry_init(EntryHolder& holder, const QuilletPlugin& definition) noexcept {
    std::lock_guard lock(holder.mutex);
    // A failed build poisons the holder, so every later init fails.
    if (holder.poisoned) return false;
    if (holder.initialised) {
        ++holder.count;
        return true;
    }
    try {
        holder.record = build_record(definition);
    } catch (...) {
        holder.poisoned = true;
        return false;
    }
    holder.initialised = true;
    holder.count = 1;
    return true;
}

void entry_deinit(EntryHolder& holder) noexcept {
    std::lock_guard lock(holder.mutex);
    if (!holder.initialised) return;
    // Nested inits are undone one at a time; only the deinit matching the first init frees the
    // record.
    if (holder.count > 1) {
        --holder.count;
        return;
    }
    holder.count = 0;
    delete holder.record;
    holder.record = nullptr;
    holder.initialised = false;
}

const void* entry_get_factory(EntryHolder& holder, const char* factory_id) noexcept {
    if (factory_id == nullptr) return nullptr;
    // The id is checked before taking the lock, so unknown ids return null without waiting on it.
    const bool plugins = std::strcmp(factory_id, CLAP_PLUGIN_FACTORY_ID) == 0;
    if (!plugins && !is_discovery_factory_id(factory_id)) return nullptr;
    std::lock_guard lock(holder.mutex);
    if (!holder.initialised) return nullptr;
    if (plugins) return &holder.record->handle.factory;
    return &holder.record->discovery->handle.factory;
}

}  // namespace quillet::clap
