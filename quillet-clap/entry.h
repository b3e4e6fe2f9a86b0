#pragma once
// The CLAP entry for a plug-in definition: init, deinit and get_factory over one process-wide
// holder guarded by a mutex, the single-plug-in factory and the preset-discovery factory
// (under "clap.preset-discovery-factory/2" and its older id).
//
// A product exports its entry with
//   extern "C" const clap_plugin_entry_t clap_entry = ClapEntry<&definition>::entry;
// where `definition` returns the product's QuilletPlugin. Loading the library runs no code:
// the holder is constant-initialised and the descriptor is built at the first init.

#include <cstdint>
#include <mutex>

#include "quillet-clap/clap_abi.h"
#include "quillet-clap/quillet_plugin.h"

namespace quillet::clap {

struct FactoryRecord;

struct EntryHolder {
    std::mutex mutex;
    bool initialised = false;
    bool poisoned = false;  // an earlier init failed half-way; refuse further inits
    uint32_t count = 0;     // matched init/deinit pairs outstanding
    FactoryRecord* record =
        nullptr;  // descriptor and factory, from the first init to the last deinit
};

bool entry_init(EntryHolder& holder, const QuilletPlugin& definition) noexcept;
void entry_deinit(EntryHolder& holder) noexcept;
const void* entry_get_factory(EntryHolder& holder, const char* factory_id) noexcept;

template <const QuilletPlugin& (*Definition)()>
class ClapEntry {
    static bool init(const char* /*plugin_path*/) noexcept {
        return entry_init(holder_, Definition());
    }
    static void deinit() noexcept { entry_deinit(holder_); }
    static const void* get_factory(const char* id) noexcept {
        return entry_get_factory(holder_, id);
    }

    static constinit inline EntryHolder holder_{};

  public:
    static constexpr clap_plugin_entry_t entry{CLAP_VERSION, &init, &deinit, &get_factory};
};

}  // namespace quillet::clap
