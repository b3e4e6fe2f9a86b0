#pragma once
// --list-presets: what a host's preset browser would index, read from the plug-in library's
// preset-discovery factory through the CLAP C ABI, as a host's indexer reads it.

#include <expected>
#include <string>
#include <vector>

namespace ostrel::render {

struct ListedLocation {
    std::string name;
    bool inside_plugin = false;  // the presets live in the plug-in itself
    std::string path;            // for a location on disk
};

struct ListedPreset {
    std::string location;  // the name of the location it was found in
    std::string load_key;  // for a preset file, its path (what the host passes to load it)
    std::string name;
    std::string category;  // the preset's features apart from the plug-in kind, ", "-joined
};

struct PresetListing {
    std::vector<ListedLocation> locations;
    std::vector<ListedPreset> presets;
    std::vector<std::string> skipped;  // why files were passed over
};

// Loads the library, creates every provider its preset-discovery factory offers, and crawls
// every location: the plug-in location once, a folder on disk recursively for the declared
// file types (a folder that does not exist yet holds nothing). A file the provider refuses is
// recorded in `skipped`. Fails with one line when the library or its factory is unusable.
std::expected<PresetListing, std::string> discover_presets(const std::string& plugin_path);

// The listing as text: a comment line per location, then a header and one tab-separated line
// per preset: location, load key, name, category.
std::string preset_listing_text(const PresetListing& listing);

}  // namespace ostrel::render
