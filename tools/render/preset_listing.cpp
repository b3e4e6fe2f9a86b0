#include "tools/render/preset_listing.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "quillet-clap/clap_abi.h"
#include "tests/support/clap_test_host.h"
#include "tools/render/text_format.h"

namespace ostrel::render {

namespace {

namespace clap = quillet::clap;
namespace fs = std::filesystem;

// The plug-in kinds a preset names among its features; the rest are its sound's tags.
constexpr std::array<std::string_view, 5> kPluginKinds = {
    "instrument", "audio-effect", "note-effect", "note-detector", "analyzer"};

struct DeclaredType {
    std::string extension;  // empty: every file
};

struct Declared {
    std::vector<DeclaredType> types;
    std::vector<std::pair<ListedLocation, uint32_t>> locations;  // with their kind
};

struct Receiving {
    PresetListing* listing = nullptr;
    std::string location;
    std::optional<std::string> file;
};

Receiving& of(const clap::clap_preset_discovery_metadata_receiver_t* r) {
    return *static_cast<Receiving*>(r->receiver_data);
}

ListedPreset* current(const clap::clap_preset_discovery_metadata_receiver_t* r) {
    Receiving& s = of(r);
    return s.listing->presets.empty() ? nullptr : &s.listing->presets.back();
}

clap::clap_preset_discovery_metadata_receiver_t make_receiver(Receiving& state) {
    clap::clap_preset_discovery_metadata_receiver_t r{};
    r.receiver_data = &state;
    r.on_error = [](const clap::clap_preset_discovery_metadata_receiver_t* r, int32_t,
                    const char* message) {
        of(r).listing->skipped.emplace_back(message ? message : "unknown error");
    };
    r.begin_preset = [](const clap::clap_preset_discovery_metadata_receiver_t* r, const char* name,
                        const char* load_key) {
        Receiving& s = of(r);
        ListedPreset p;
        p.location = s.location;
        p.load_key = load_key ? load_key : s.file.value_or("");
        p.name = name ? name : "";
        s.listing->presets.push_back(std::move(p));
        return true;
    };
    r.add_plugin_id = [](const clap::clap_preset_discovery_metadata_receiver_t*,
                         const clap::clap_universal_plugin_id_t*) {};
    r.set_soundpack_id = [](const clap::clap_preset_discovery_metadata_receiver_t*, const char*) {};
    r.set_flags = [](const clap::clap_preset_discovery_metadata_receiver_t*, uint32_t) {};
    r.add_creator = [](const clap::clap_preset_discovery_metadata_receiver_t*, const char*) {};
    r.set_description = [](const clap::clap_preset_discovery_metadata_receiver_t*, const char*) {};
    r.set_timestamps = [](const clap::clap_preset_discovery_metadata_receiver_t*,
                          clap::clap_timestamp_t, clap::clap_timestamp_t) {};
    r.add_feature = [](const clap::clap_preset_discovery_metadata_receiver_t* r,
                       const char* feature) {
        ListedPreset* p = current(r);
        if (p == nullptr || feature == nullptr) return;
        if (std::ranges::find(kPluginKinds, std::string_view(feature)) != kPluginKinds.end())
            return;
        if (!p->category.empty()) p->category += ", ";
        p->category += feature;
    };
    r.add_extra_info = [](const clap::clap_preset_discovery_metadata_receiver_t*, const char*,
                          const char*) {};
    return r;
}

clap::clap_preset_discovery_indexer_t make_indexer(Declared& declared) {
    clap::clap_preset_discovery_indexer_t i{};
    i.clap_version = clap::CLAP_VERSION;
    i.name = "ostrel-render";
    i.vendor = "Tolvane Labs";
    i.url = "";
    i.version = "0.1.7";
    i.indexer_data = &declared;
    i.declare_filetype = [](const clap::clap_preset_discovery_indexer_t* i,
                            const clap::clap_preset_discovery_filetype_t* f) {
        if (f == nullptr) return false;
        static_cast<Declared*>(i->indexer_data)
            ->types.push_back({f->file_extension ? f->file_extension : ""});
        return true;
    };
    i.declare_location = [](const clap::clap_preset_discovery_indexer_t* i,
                            const clap::clap_preset_discovery_location_t* l) {
        if (l == nullptr) return false;
        ListedLocation loc;
        loc.name = l->name ? l->name : "";
        loc.inside_plugin = l->kind == clap::CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN;
        loc.path = l->location ? l->location : "";
        static_cast<Declared*>(i->indexer_data)->locations.emplace_back(std::move(loc), l->kind);
        return true;
    };
    i.declare_soundpack = [](const clap::clap_preset_discovery_indexer_t*,
                             const clap::clap_preset_discovery_soundpack_t*) { return true; };
    i.get_extension = [](const clap::clap_preset_discovery_indexer_t*, const char*) -> const void* {
        return nullptr;
    };
    return i;
}

// Every file under `dir` whose extension a declared type names, in path order.
std::vector<fs::path> files_under(const fs::path& dir, const std::vector<DeclaredType>& types) {
    std::vector<fs::path> files;
    std::error_code ec;
    if (fs::is_regular_file(dir, ec)) return {dir};
    if (!fs::is_directory(dir, ec)) return files;
    for (auto it = fs::recursive_directory_iterator(dir, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code type_ec;
        if (!it->is_regular_file(type_ec)) continue;
        const std::string ext = it->path().extension().string();
        const bool wanted = std::ranges::any_of(types, [&](const DeclaredType& t) {
            return t.extension.empty() || ext == "." + t.extension;
        });
        if (wanted) files.push_back(it->path());
    }
    std::ranges::sort(files);
    return files;
}

void crawl(const clap::clap_preset_discovery_provider_t* provider, const Declared& declared,
           PresetListing& listing) {
    for (const auto& [location, kind] : declared.locations) {
        listing.locations.push_back(location);
        Receiving state{&listing, location.name, std::nullopt};
        const auto receiver = make_receiver(state);
        if (kind == clap::CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN) {
            provider->get_metadata(provider, kind, nullptr, &receiver);
            continue;
        }
        for (const fs::path& file : files_under(location.path, declared.types)) {
            state.file = file.string();
            provider->get_metadata(provider, kind, state.file->c_str(), &receiver);
        }
    }
}

}  // namespace

std::expected<PresetListing, std::string> discover_presets(const std::string& plugin_path) {
    auto lib = clap_test::ClapLibrary::open(plugin_path);
    if (!lib) return std::unexpected(lib.error());
    if (!lib->init())
        return std::unexpected(
            format_text("plug-in library \"{}\" failed to initialise", plugin_path));

    const void* found = lib->factory(clap::CLAP_PRESET_DISCOVERY_FACTORY_ID);
    if (!found) found = lib->factory(clap::CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT);
    if (!found)
        return std::unexpected(
            format_text("\"{}\" offers no preset-discovery factory", plugin_path));
    const auto* factory = static_cast<const clap::clap_preset_discovery_factory_t*>(found);

    PresetListing listing;
    const uint32_t count = factory->count(factory);
    for (uint32_t i = 0; i < count; ++i) {
        const auto* desc = factory->get_descriptor(factory, i);
        if (!desc || !desc->id) continue;
        Declared declared;
        const auto indexer = make_indexer(declared);
        const auto* provider = factory->create(factory, &indexer, desc->id);
        if (!provider)
            return std::unexpected(
                format_text("preset provider \"{}\" could not be made", desc->id));
        std::unique_ptr<const clap::clap_preset_discovery_provider_t,
                        void (*)(const clap::clap_preset_discovery_provider_t*)>
            owned(provider, [](const clap::clap_preset_discovery_provider_t* p) { p->destroy(p); });
        if (!provider->init(provider))
            return std::unexpected(
                format_text("preset provider \"{}\" failed to initialise", desc->id));
        crawl(provider, declared, listing);
    }
    return listing;
}

std::string preset_listing_text(const PresetListing& listing) {
    std::string out;
    for (const ListedLocation& l : listing.locations) {
        if (l.inside_plugin) {
            out += format_text("# location {}: inside the plug-in\n", l.name);
        } else {
            std::error_code ec;
            const bool exists = fs::exists(l.path, ec);
            out += format_text("# location {}: {}{}\n", l.name, l.path,
                               exists ? "" : " (does not exist yet)");
        }
    }
    out += "location\tload key\tname\tcategory\n";
    for (const ListedPreset& p : listing.presets)
        out += format_text("{}\t{}\t{}\t{}\n", p.location, p.load_key, p.name, p.category);
    return out;
}

}  // namespace ostrel::render
