#pragma once
// A host's preset indexer, for the tests and for ostrel-render --list-presets: the indexer
// record a preset-discovery provider declares its file types and locations to, and a metadata
// receiver that records every preset reported and checks the order of the calls (nothing
// before begin_preset).

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "quillet-clap/clap_abi.h"
#include "tests/support/host_identity.h"

namespace clap_test {

using namespace quillet::clap;

struct DeclaredFiletype {
    std::string name;
    std::optional<std::string> description;
    std::optional<std::string> extension;
};

struct DeclaredLocation {
    uint32_t flags = 0;
    std::string name;
    uint32_t kind = 0;
    std::optional<std::string> location;
};

struct FoundPreset {
    // Where the host asked (the get_metadata arguments), and the name of the declared
    // location a crawl found it in (empty for a single get_metadata call).
    uint32_t location_kind = 0;
    std::optional<std::string> location;
    std::string location_name;
    // What the provider reported.
    std::string name;
    std::optional<std::string> load_key;
    std::vector<std::pair<std::string, std::string>> plugin_ids;  // (abi, id)
    std::vector<std::string> creators;
    std::vector<std::string> features;
    std::optional<std::string> description;
    std::optional<uint32_t> flags;
    std::optional<std::pair<clap_timestamp_t, clap_timestamp_t>> timestamps;
};

struct MetadataError {
    std::optional<std::string> location;
    int32_t os_error = 0;
    std::optional<std::string> message;  // absent when the provider gave none
};

// What one or more get_metadata calls gave.
struct Metadata {
    bool ok = true;  // every call returned true
    std::vector<FoundPreset> presets;
    std::vector<MetadataError> errors;
    std::vector<std::string> misuse;  // calls out of order, with null arguments ...
    void append(Metadata&& other);
};

class PresetIndexer {
  public:
    explicit PresetIndexer(HostIdentity identity = {"preset-indexer", "ostrel tests", "1.0"});
    PresetIndexer(const PresetIndexer&) = delete;
    PresetIndexer& operator=(const PresetIndexer&) = delete;

    const clap_preset_discovery_indexer_t* indexer() const noexcept { return &indexer_; }

    std::vector<DeclaredFiletype> filetypes;
    std::vector<DeclaredLocation> locations;
    // begin_preset answers false (stop) once this many presets have begun.
    std::optional<std::size_t> stop_after;

    // One get_metadata call.
    Metadata get_metadata(const clap_preset_discovery_provider_t* provider, uint32_t kind,
                          const char* location) const;
    // Every declared location, as a host crawls them: a plug-in location once; a file location
    // that is a folder walked recursively for files whose extension a declared file type names
    // (a folder that does not exist holds none), a file location that is a file as itself.
    Metadata crawl(const clap_preset_discovery_provider_t* provider) const;

  private:
    HostIdentity identity_;
    clap_preset_discovery_indexer_t indexer_{};
};

}  // namespace clap_test
