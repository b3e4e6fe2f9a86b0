/*
 * Implements the host side of preset discovery for tests. The constructor fills a C indexer record
 * whose callbacks append the provider's declared file types and locations to this object; that
 * record points into identity_'s strings and at the object itself. get_metadata builds a Receiving
 * state on its own stack and hands the provider a receiver whose callbacks write presets, errors
 * and misuse into that state. crawl walks the recorded locations, calls get_metadata once per
 * plug-in location, file or matching file in a folder, and merges the results. The provider must
 * declare its file types before crawl, because with none declared no file inside a folder location
 * is asked about.
 */
#include "tests/support/preset_indexer.h"

#include <algorithm>
#include <filesystem>

namespace clap_test {

namespace {

namespace fs = std::filesystem;

// Keeps "no text" (null) apart from an empty text, which the callbacks below and the tests compare
// against std::nullopt.
std::optional<std::string> text_of(const char* s) {
    return s == nullptr ? std::nullopt : std::optional<std::string>(s);
}

// The receiver's state during one get_metadata call.
struct Receiving {
    // Read only for stop_after, which begin_preset checks after each new preset.
    const PresetIndexer* indexer = nullptr;
    uint32_t kind = 0;
    std::optional<std::string> location;
    Metadata got;
    bool stopped = false;

    // Returns the preset that later calls attach to. A call after a stop is recorded as misuse but
    // still lands on the last preset. A call before any begin_preset is recorded and yields null,
    // so its value is dropped.
    FoundPreset* current(const char* call) {
        if (stopped) got.misuse.push_back(std::string(call) + " after begin_preset said stop");
        if (got.presets.empty()) {
            got.misuse.push_back(std::string(call) + " before begin_preset");
            return nullptr;
        }
        return &got.presets.back();
    }

    // A text added to one of the current preset's lists; a null text is misuse, not a crash.
    void add_text(const char* call, std::vector<std::string> FoundPreset::*list, const char* text) {
        // The member pointer picks the list, so creators and features share one null check and one
        // order check.
        FoundPreset* p = current(call);
        if (p == nullptr) return;
        if (text == nullptr)
            got.misuse.push_back(std::string(call) + " with a null text");
        else
            (p->*list).push_back(text);
    }
};

// receiver_data is the Receiving that make_receiver stored, so each callback reaches the state of
// the call it belongs to.
Receiving& of(const clap_preset_discovery_metadata_receiver_t* r) {
    return *static_cast<Receiving*>(r->receiver_data);
}

// The receiver holds a raw pointer to state, so state must outlive every callback the provider
// makes; get_metadata keeps both alive for the whole provider call.
clap_preset_discovery_metadata_receiver_t make_receiver(Receiving& state) {
    clap_preset_discovery_metadata_receiver_t r{};
    r.receiver_data = &state;
    r.on_error = [](const clap_preset_discovery_metadata_receiver_t* r, int32_t os_error,
                    const char* message) {
        Receiving& s = of(r);
        // The location is the one get_metadata was asked about, not anything the provider
        // supplies.
        s.got.errors.push_back({s.location, os_error, text_of(message)});
    };
    r.begin_preset = [](const clap_preset_discovery_metadata_receiver_t* r, const char* name,
                        const char* load_key) {
        Receiving& s = of(r);
        // The preset is still recorded after a stop or with a null name (as an empty name), so a
        // test sees everything the provider sent.
        if (s.stopped) s.got.misuse.push_back("begin_preset after begin_preset said stop");
        if (name == nullptr) s.got.misuse.push_back("begin_preset without a name");
        FoundPreset p;
        p.location_kind = s.kind;
        p.location = s.location;
        p.name = name ? name : "";
        p.load_key = text_of(load_key);
        s.got.presets.push_back(std::move(p));
        // With stop_after = 2, the second begin_preset returns false; a third is still pushed but
        // adds a misuse entry.
        if (s.indexer->stop_after && s.got.presets.size() >= *s.indexer->stop_after) {
            s.stopped = true;
            return false;
        }
        return true;
    };
    r.add_plugin_id = [](const clap_preset_discovery_metadata_receiver_t* r,
                         const clap_universal_plugin_id_t* id) {
        Receiving& s = of(r);
        if (FoundPreset* p = s.current("add_plugin_id")) {
            if (id == nullptr || id->abi == nullptr || id->id == nullptr)
                s.got.misuse.push_back("add_plugin_id with a null id");
            else
                p->plugin_ids.emplace_back(id->abi, id->id);
        }
    };
    // The soundpack id is dropped; only the call order is checked.
    r.set_soundpack_id = [](const clap_preset_discovery_metadata_receiver_t* r, const char*) {
        of(r).current("set_soundpack_id");
    };
    r.set_flags = [](const clap_preset_discovery_metadata_receiver_t* r, uint32_t flags) {
        if (FoundPreset* p = of(r).current("set_flags")) p->flags = flags;
    };
    r.add_creator = [](const clap_preset_discovery_metadata_receiver_t* r, const char* creator) {
        of(r).add_text("add_creator", &FoundPreset::creators, creator);
    };
    r.set_description = [](const clap_preset_discovery_metadata_receiver_t* r, const char* d) {
        if (FoundPreset* p = of(r).current("set_description")) p->description = text_of(d);
    };
    r.set_timestamps = [](const clap_preset_discovery_metadata_receiver_t* r,
                          clap_timestamp_t created, clap_timestamp_t modified) {
        if (FoundPreset* p = of(r).current("set_timestamps"))
            p->timestamps = std::pair{created, modified};
    };
    r.add_feature = [](const clap_preset_discovery_metadata_receiver_t* r, const char* f) {
        of(r).add_text("add_feature", &FoundPreset::features, f);
    };
    r.add_extra_info = [](const clap_preset_discovery_metadata_receiver_t* r, const char*,
                          const char*) { of(r).current("add_extra_info"); };
    return r;
}

}  // namespace

void Metadata::append(Metadata&& other) {
    // One failed call makes the merged result fail: true then false gives false, and later true
    // results cannot restore it.
    ok = ok && other.ok;
    for (auto& p : other.presets) presets.push_back(std::move(p));
    for (auto& e : other.errors) errors.push_back(std::move(e));
    for (auto& m : other.misuse) misuse.push_back(std::move(m));
}

PresetIndexer::PresetIndexer(HostIdentity identity) : identity_(std::move(identity)) {
    indexer_.clap_version = CLAP_VERSION;
    indexer_.name = identity_.name.c_str();
    indexer_.vendor = identity_.vendor.c_str();
    // No URL is offered, so an empty text is given rather than null.
    indexer_.url = "";
    indexer_.version = identity_.version.c_str();
    indexer_.indexer_data = this;
    indexer_.declare_filetype = [](const clap_preset_discovery_indexer_t* i,
                                   const clap_preset_discovery_filetype_t* f) {
        // A file type without a name is refused, and nothing is recorded for it.
        if (f == nullptr || f->name == nullptr) return false;
        static_cast<PresetIndexer*>(i->indexer_data)
            ->filetypes.push_back({f->name, text_of(f->description), text_of(f->file_extension)});
        return true;
    };
    indexer_.declare_location = [](const clap_preset_discovery_indexer_t* i,
                                   const clap_preset_discovery_location_t* l) {
        // A location without a name is refused in the same way; a null location path is still
        // accepted and stored as absent.
        if (l == nullptr || l->name == nullptr) return false;
        static_cast<PresetIndexer*>(i->indexer_data)
            ->locations.push_back({l->flags, l->name, l->kind, text_of(l->location)});
        return true;
    };
    indexer_.declare_soundpack = [](const clap_preset_discovery_indexer_t*,
                                    const clap_preset_discovery_soundpack_t*) { return true; };
    indexer_.get_extension = [](const clap_preset_discovery_indexer_t*,
                                const char*) -> const void* { return nullptr; };
}

Metadata PresetIndexer::get_metadata(const clap_preset_discovery_provider_t* provider,
                                     uint32_t kind, const char* location) const {
    Receiving state;
    state.indexer = this;
    state.kind = kind;
    state.location = text_of(location);
    const clap_preset_discovery_metadata_receiver_t receiver = make_receiver(state);
    // ok is the provider's own return value; misuse and errors do not change it.
    state.got.ok = provider->get_metadata(provider, kind, location, &receiver);
    return std::move(state.got);
}

Metadata PresetIndexer::crawl(const clap_preset_discovery_provider_t* provider) const {
    Metadata all;
    const auto wanted = [&](const fs::path& file) {
        return std::ranges::any_of(filetypes, [&](const DeclaredFiletype& t) {
            // A file type with no extension or an empty one matches every file. Otherwise "preset"
            // matches "b.preset" but not "notes.txt", and the comparison is case-sensitive.
            return !t.extension || t.extension->empty() || file.extension() == "." + *t.extension;
        });
    };
    for (const DeclaredLocation& l : locations) {
        // What one get_metadata call found, named after the location it was found in.
        const auto take = [&](Metadata got) {
            // Tags each preset with the declared location's name, which a single get_metadata call
            // leaves empty.
            for (FoundPreset& p : got.presets) p.location_name = l.name;
            all.append(std::move(got));
        };
        if (l.kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN) {
            // A plug-in location is asked about once, with a null path.
            take(get_metadata(provider, l.kind, nullptr));
            continue;
        }
        // A file location declared without a path has nothing to walk.
        if (!l.location) continue;
        std::error_code ec;
        const fs::path root(*l.location);
        // The error_code overloads make a missing or unreadable path come back false instead of
        // throwing. A path that is neither a file nor a folder is skipped.
        if (fs::is_regular_file(root, ec)) {
            take(get_metadata(provider, l.kind, root.c_str()));
            continue;
        }
        if (!fs::is_directory(root, ec)) continue;
        std::vector<fs::path> files;
        // The walk stops quietly at the first iteration error, keeping the files gathered so far.
        for (auto it = fs::recursive_directory_iterator(root, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            // An entry whose type cannot be read (a dangling link, a race) is passed over.
            std::error_code type_ec;
            if (it->is_regular_file(type_ec) && wanted(it->path())) files.push_back(it->path());
        }
        // Sorting gives a fixed call order. Paths compare element by element, so root/b.preset
        // comes before root/sub/a.preset.
        std::ranges::sort(files);
        for (const fs::path& f : files) take(get_metadata(provider, l.kind, f.c_str()));
    }
    return all;
}

}  // namespace clap_test
