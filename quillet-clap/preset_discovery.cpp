/*
 * Implements the preset-discovery factory and its provider. make_discovery_factory fills a
 * DiscoveryFactory whose handle holds the C callbacks and a pointer back to its owner, which
 * owner_of reads from the factory pointer the host passes. discovery_create makes one heap
 * Provider per indexer when the requested provider id matches. The host then calls init, which
 * declares the file type and locations, then get_metadata per location, then destroy, which
 * deletes the Provider. Metadata comes from parsing factory preset texts or reading preset files,
 * and is pushed through the host's receiver callbacks.
 */
#include "quillet-clap/preset_discovery.h"

#include <sys/stat.h>

#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <type_traits>

#include "quillet-clap/preset_locations.h"

namespace quillet::clap {

namespace {

namespace fs = std::filesystem;

using Receiver = clap_preset_discovery_metadata_receiver_t;

// The receiver's on_error is optional. When it is missing, the error is dropped.
void report_error(const Receiver* r, int32_t os_error, const std::string& message) {
    if (r->on_error != nullptr) r->on_error(r, os_error, message.c_str());
}

// One provider for one indexer. Main-thread-like: the host calls it from one thread at a time.
class Provider {
  public:
    // provider_data is this, so every static callback finds the object again through from(). The
    // Provider must stay at this address until c_destroy.
    Provider(const DiscoveryFactory& factory, const clap_preset_discovery_indexer_t* indexer)
        : provider_{&factory.descriptor, this, &c_init, &c_destroy, &c_get_metadata,
                    &c_get_extension},
          factory_(factory),
          indexer_(indexer) {
        // These strings are built once and kept as members because init hands the indexer c_str
        // pointers into them.
        const PluginInfo info = factory.definition->info();
        filetype_name_ = std::string(info.name) + " preset";
        filetype_description_ = "A " + std::string(info.name) +
                                " sound: its name, comment and parameter values as text";
        // Only the first feature is used. With no features, main_feature_ stays empty and describe
        // adds no main feature.
        if (!info.features.empty()) main_feature_ = std::string(info.features.front());
    }

    const clap_preset_discovery_provider_t* c_provider() const noexcept { return &provider_; }

  private:
    static Provider* from(const clap_preset_discovery_provider_t* p) noexcept {
        return p == nullptr ? nullptr : static_cast<Provider*>(p->provider_data);
    }

    bool init() {
        // The folder is only named here, never created: it appears with the first saved preset.
        root_ = factory_.definition->user_preset_root();
        // root_text_ holds the path string whose c_str is given to declare_location, so it
        // outlives that call. The root is read before the indexer check, so it is set even when
        // init fails.
        if (root_) root_text_ = root_->string();
        if (indexer_ == nullptr) return false;

        const clap_preset_discovery_filetype_t filetype{
            filetype_name_.c_str(), filetype_description_.c_str(), kPresetFileExtension};
        if (indexer_->declare_filetype != nullptr) indexer_->declare_filetype(indexer_, &filetype);
        // Without declare_location, init still succeeds with only the file type declared.
        if (indexer_->declare_location == nullptr) return true;
        // The factory location is declared only when factory presets exist. Its location string is
        // null because the presets live inside the plug-in.
        if (!factory_.definition->factory_presets().empty()) {
            const clap_preset_discovery_location_t inside{
                CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT, "Factory",
                CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr};
            indexer_->declare_location(indexer_, &inside);
        }
        // The user location is declared only when the definition names a preset root.
        if (root_) {
            const clap_preset_discovery_location_t user{CLAP_PRESET_DISCOVERY_IS_USER_CONTENT,
                                                        "User", CLAP_PRESET_DISCOVERY_LOCATION_FILE,
                                                        root_text_.c_str()};
            indexer_->declare_location(indexer_, &user);
        }
        return true;
    }

    bool get_metadata(uint32_t kind, const char* location, const Receiver* r) {
        // A plug-in location always means every factory preset, and the location string is
        // ignored.
        if (kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN) return report_factory(r);
        if (kind != CLAP_PRESET_DISCOVERY_LOCATION_FILE) {
            report_error(r, 0, "unknown preset location kind " + std::to_string(kind));
            return false;
        }
        if (location == nullptr || *location == '\0') {
            report_error(r, 0, "no preset file given");
            return false;
        }
        return report_file(location, r);
    }

    // Every factory preset, in table order, under its load key.
    bool report_factory(const Receiver* r) {
        for (const FactoryPreset& f : factory_.definition->factory_presets()) {
            auto parsed = parse(f.text);
            // A factory preset whose text fails to parse is reported and skipped; the remaining
            // presets are still listed.
            if (!parsed) {
                report_error(r, 0,
                             "factory preset \"" + factory_load_key(f) + "\": " + parsed.error());
                continue;
            }
            // The table's name always replaces the parsed one. The table's category only fills in
            // when the text has none.
            parsed->name = std::string(f.name);
            if (!parsed->category) parsed->category = std::string(f.category);
            // If begin_preset declines, the rest of the presets are not listed, yet the call still
            // succeeds.
            if (!begin(r, parsed->name, factory_load_key(f).c_str())) return true;
            describe(r, *parsed);
        }
        return true;
    }

    // One preset file. One that cannot be read or parsed is reported to the receiver and
    // skipped; the host goes on with the next file.
    bool report_file(const char* location, const Receiver* r) {
        const fs::path file(location);
        // read_preset_file also works out whether the file sits in the user store.
        auto found = read_preset_file(root_, file);
        if (!found) {
            // os_error carries the errno from stat when the file could not be found or reached;
            // read and parse errors leave it at its default.
            report_error(r, found.error().os_error, found.error().message);
            return false;
        }
        // A file holds one preset: it needs no load key.
        if (!begin(r, found->preset.name, nullptr)) return true;
        describe(r, found->preset);
        struct stat st {};
        // A timestamp is sent only when stat succeeds and the modification time is positive. The
        // modification time goes in the second timestamp argument, and the first is left unknown.
        if (r->set_timestamps != nullptr && ::stat(location, &st) == 0 && st.st_mtim.tv_sec > 0)
            r->set_timestamps(r, CLAP_TIMESTAMP_UNKNOWN,
                              static_cast<clap_timestamp_t>(st.st_mtim.tv_sec));
        return true;
    }

    bool begin(const Receiver* r, const std::string& name, const char* load_key) {
        // A receiver without begin_preset is treated as declining, so describe is skipped.
        return r->begin_preset != nullptr && r->begin_preset(r, name.c_str(), load_key);
    }

    void describe(const Receiver* r, const Preset& p) {
        if (r->add_plugin_id != nullptr) {
            // Each preset is tied to this plug-in through a "clap" universal id holding the
            // factory's plug-in id.
            const clap_universal_plugin_id_t id{"clap", factory_.plugin_id.c_str()};
            r->add_plugin_id(r, &id);
        }
        // An author or comment that is missing or empty is not sent.
        if (p.author && !p.author->empty() && r->add_creator != nullptr)
            r->add_creator(r, p.author->c_str());
        if (p.comment && !p.comment->empty() && r->set_description != nullptr)
            r->set_description(r, p.comment->c_str());
        if (r->add_feature != nullptr) {
            // The kind of plug-in the preset makes, then its sound category as a tag.
            if (!main_feature_.empty()) r->add_feature(r, main_feature_.c_str());
            if (p.category && !p.category->empty()) r->add_feature(r, p.category->c_str());
        }
    }

    static bool c_init(const clap_preset_discovery_provider_t* p) noexcept {
        Provider* self = from(p);
        if (self == nullptr) return false;
        try {
            // Exceptions, such as a failed string allocation, must not cross the C boundary, so
            // any exception makes init fail.
            return self->init();
        } catch (...) {
            return false;
        }
    }

    // Deletes the Provider made in discovery_create. The host must not use the provider pointer
    // after this.
    static void c_destroy(const clap_preset_discovery_provider_t* p) noexcept { delete from(p); }

    static bool c_get_metadata(const clap_preset_discovery_provider_t* p, uint32_t kind,
                               const char* location, const Receiver* r) noexcept {
        Provider* self = from(p);
        if (self == nullptr || r == nullptr) return false;
        try {
            return self->get_metadata(kind, location, r);
        } catch (const std::exception& e) {
            report_error(r, 0, e.what());
        } catch (...) {
        }
        return false;
    }

    static const void* c_get_extension(const clap_preset_discovery_provider_t*,
                                       const char*) noexcept {
        return nullptr;
    }

    clap_preset_discovery_provider_t provider_;
    const DiscoveryFactory& factory_;
    const clap_preset_discovery_indexer_t* indexer_;
    std::string filetype_name_, filetype_description_, main_feature_;
    std::optional<fs::path> root_;
    std::string root_text_;
};

const DiscoveryFactory* owner_of(const clap_preset_discovery_factory_t* f) noexcept {
    // The cast holds because the host's pointer is &handle.factory, and factory is the first
    // member of a standard-layout struct.
    static_assert(std::is_standard_layout_v<DiscoveryHandle>);
    return reinterpret_cast<const DiscoveryHandle*>(f)->owner;
}

uint32_t discovery_count(const clap_preset_discovery_factory_t* f) noexcept {
    // Each factory offers exactly one provider, at index 0.
    return f == nullptr ? 0 : 1;
}

const clap_preset_discovery_provider_descriptor_t* discovery_descriptor(
    const clap_preset_discovery_factory_t* f, uint32_t index) noexcept {
    if (f == nullptr || index != 0) return nullptr;
    return &owner_of(f)->descriptor;
}

const clap_preset_discovery_provider_t* discovery_create(
    const clap_preset_discovery_factory_t* f, const clap_preset_discovery_indexer_t* indexer,
    const char* provider_id) noexcept {
    if (f == nullptr || indexer == nullptr || provider_id == nullptr) return nullptr;
    const DiscoveryFactory* owner = owner_of(f);
    // A string compares with the requested id character by character, so only the exact "<plug-in
    // id>.presets" id creates a provider.
    if (owner->provider_id != provider_id) return nullptr;
    // The nothrow form makes allocation failure return null to the host instead of throwing across
    // the C boundary.
    auto* provider = new (std::nothrow) Provider(*owner, indexer);
    return provider == nullptr ? nullptr : provider->c_provider();
}

}  // namespace

std::unique_ptr<DiscoveryFactory> make_discovery_factory(const QuilletPlugin& definition) {
    auto d = std::make_unique<DiscoveryFactory>();
    // owner points at the heap object itself. The unique_ptr keeps that object at one address for
    // as long as it lives.
    d->handle = {{&discovery_count, &discovery_descriptor, &discovery_create}, d.get()};
    d->definition = &definition;
    const PluginInfo info = definition.info();
    d->plugin_id = info.id;
    d->provider_id = std::string(info.id) + ".presets";
    d->provider_name = std::string(info.name) + " presets";
    d->vendor = info.vendor;
    // The descriptor's strings point into this object's own members, so they stay valid only while
    // it lives and those members are not reassigned.
    d->descriptor = {CLAP_VERSION, d->provider_id.c_str(), d->provider_name.c_str(),
                     d->vendor.c_str()};
    return d;
}

bool is_discovery_factory_id(const char* id) noexcept {
    // The standard id and its compat form are both accepted.
    return id != nullptr && (std::strcmp(id, CLAP_PRESET_DISCOVERY_FACTORY_ID) == 0 ||
                             std::strcmp(id, CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT) == 0);
}

}  // namespace quillet::clap
