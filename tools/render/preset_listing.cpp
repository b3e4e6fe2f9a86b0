/*
 * Lists what a plug-in library's preset-discovery providers report. discover_presets opens and
 * initialises the library and finds the discovery factory under its current or compatibility id.
 * For each descriptor it creates a provider against a fresh indexer, initialises it and crawls it.
 * add_found appends that provider's locations, presets and errors to one shared listing in the
 * order they came. preset_listing_text then turns the listing into comment lines and a
 * tab-separated table.
 */
#include "tools/render/preset_listing.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <string_view>

#include "quillet-clap/clap_abi.h"
#include "tests/support/clap_test_host.h"
#include "tests/support/preset_indexer.h"
#include "tools/render/loaded_plugin.h"
#include "tools/render/text_format.h"

namespace ostrel::render {

namespace {

namespace clap = quillet::clap;
namespace fs = std::filesystem;

// The plug-in kinds a preset names among its features; the rest are its sound's tags.
constexpr std::array<std::string_view, 5> kPluginKinds = {
    "instrument", "audio-effect", "note-effect", "note-detector", "analyzer"};

// A preset's features apart from the plug-in kind, ", "-joined.
std::string category_of(const std::vector<std::string>& features) {
    // Example: features {"instrument", "synthesizer", "bass"} give "synthesizer, bass"; a preset
    // whose only feature is a plug-in kind gets an empty category.
    std::string category;
    for (const std::string& feature : features) {
        if (std::ranges::find(kPluginKinds, std::string_view(feature)) != kPluginKinds.end())
            continue;
        if (!category.empty()) category += ", ";
        category += feature;
    }
    return category;
}

// What one provider declared and found, added to the listing in the order it came.
void add_found(const clap_test::PresetIndexer& indexer, const clap_test::Metadata& found,
               PresetListing& listing) {
    // A location of the plug-in kind is marked as inside the plug-in; a location without a value
    // gets an empty path.
    for (const clap_test::DeclaredLocation& l : indexer.locations)
        listing.locations.push_back({l.name, l.kind == clap::CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN,
                                     l.location.value_or("")});
    for (const clap_test::FoundPreset& p : found.presets) {
        // A preset file's load key is its path, which is where the host asked.
        listing.presets.push_back({p.location_name, p.load_key.value_or(p.location.value_or("")),
                                   p.name, category_of(p.features)});
    }
    // Each file a provider refused is kept as its message, with "unknown error" when the provider
    // gave none.
    for (const clap_test::MetadataError& e : found.errors)
        listing.skipped.push_back(e.message.value_or("unknown error"));
}

}  // namespace

std::expected<PresetListing, std::string> discover_presets(const std::string& plugin_path) {
    auto lib = clap_test::ClapLibrary::open(plugin_path);
    if (!lib) return std::unexpected(lib.error());
    if (!lib->init())
        return std::unexpected(
            format_text("plug-in library \"{}\" failed to initialise", plugin_path));

    const void* found = lib->factory(clap::CLAP_PRESET_DISCOVERY_FACTORY_ID);
    // The compatibility id is tried only when the current one yields nothing.
    if (!found) found = lib->factory(clap::CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT);
    if (!found)
        return std::unexpected(
            format_text("\"{}\" offers no preset-discovery factory", plugin_path));
    const auto* factory = static_cast<const clap::clap_preset_discovery_factory_t*>(found);

    PresetListing listing;
    const uint32_t count = factory->count(factory);
    for (uint32_t i = 0; i < count; ++i) {
        const auto* desc = factory->get_descriptor(factory, i);
        // A descriptor without an id cannot be passed to create, so it is skipped rather than
        // failing the listing.
        if (!desc || !desc->id) continue;
        // A fresh indexer per provider, so the locations and presets add_found reads from it
        // belong to this provider alone.
        const clap_test::PresetIndexer indexer(render_identity);
        const auto* provider = factory->create(factory, indexer.indexer(), desc->id);
        // One provider that cannot be made or initialised fails the whole call, and what earlier
        // providers found is discarded.
        if (!provider)
            return std::unexpected(
                format_text("preset provider \"{}\" could not be made", desc->id));
        // The provider is destroyed through its own destroy callback on every way out of this
        // iteration, including the early return below. Because it is declared after the indexer,
        // it is destroyed first, while the indexer it was created with still exists.
        std::unique_ptr<const clap::clap_preset_discovery_provider_t,
                        void (*)(const clap::clap_preset_discovery_provider_t*)>
            owned(provider, [](const clap::clap_preset_discovery_provider_t* p) { p->destroy(p); });
        if (!provider->init(provider))
            return std::unexpected(
                format_text("preset provider \"{}\" failed to initialise", desc->id));
        add_found(indexer, indexer.crawl(provider), listing);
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
            // The error_code overload keeps an unreadable path from throwing; such a location is
            // shown as not existing yet.
            const bool exists = fs::exists(l.path, ec);
            out += format_text("# location {}: {}{}\n", l.name, l.path,
                               exists ? "" : " (does not exist yet)");
        }
    }
    // The header is written even when no preset was found.
    out += "location\tload key\tname\tcategory\n";
    for (const ListedPreset& p : listing.presets)
        out += format_text("{}\t{}\t{}\t{}\n", p.location, p.load_key, p.name, p.category);
    return out;
}

}  // namespace ostrel::render
