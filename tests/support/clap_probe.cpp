// clap-probe FILE: loads a CLAP plug-in file as a host would and prints what it declares:
// descriptor, audio and note ports, latency and parameter count. One error line and exit code
// 1 when the file cannot be used.

#include <cstdio>
#include <string>

#include "tests/support/clap_test_host.h"

namespace {

using namespace clap_test;

// Prints the message with the tool's prefix to standard error and returns exit code 1, so callers
// can return it straight from main.
int fail(const std::string& message) {
    std::fprintf(stderr, "clap-probe: %s\n", message.c_str());
    return 1;
}

// Joins the names of the known dialect bits that are set with '|' in a fixed order: the CLAP and
// MIDI bits give "clap|midi". Other bits are ignored, and no known bit gives "none".
std::string dialects(uint32_t d) {
    std::string s;
    const std::pair<uint32_t, const char*> names[] = {{CLAP_NOTE_DIALECT_CLAP, "clap"},
                                                      {CLAP_NOTE_DIALECT_MIDI, "midi"},
                                                      {CLAP_NOTE_DIALECT_MIDI_MPE, "midi-mpe"},
                                                      {CLAP_NOTE_DIALECT_MIDI2, "midi2"}};
    for (const auto& [bit, name] : names)
        if (d & bit) {
            if (!s.empty()) s += '|';
            s += name;
        }
    return s.empty() ? "none" : s;
}

// Maps a null C string to an empty one, so printf never receives null and *str(p) tests for a
// non-empty string.
const char* str(const char* s) {
    return s == nullptr ? "" : s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return fail("usage: clap-probe FILE.clap");
    auto lib = ClapLibrary::open(argv[1]);
    if (!lib) return fail(lib.error());
    // The declared version is printed before init, so it appears even when init fails.
    const auto& v = lib->entry().clap_version;
    std::printf("file: %s\nclap version: %u.%u.%u\n", argv[1], v.major, v.minor, v.revision);
    // The factory is requested only after a successful init; the library's destructor later
    // balances it with deinit.
    if (!lib->init()) return fail("entry init failed");
    const clap_plugin_factory_t* factory = lib->factory();
    if (factory == nullptr) return fail("no plug-in factory");

    const uint32_t count = factory->get_plugin_count(factory);
    std::printf("plug-ins: %u\n", count);
    TestHost host;
    // One TestHost serves every plug-in; any failure ends the whole probe with exit code 1.
    for (uint32_t p = 0; p < count; ++p) {
        const clap_plugin_descriptor_t* d = factory->get_plugin_descriptor(factory, p);
        if (d == nullptr) return fail("no descriptor for plug-in " + std::to_string(p));
        std::printf("\nid: %s\nname: %s\nvendor: %s\nversion: %s\n", str(d->id), str(d->name),
                    str(d->vendor), str(d->version));
        if (*str(d->description)) std::printf("description: %s\n", d->description);
        if (*str(d->url)) std::printf("url: %s\n", d->url);
        std::printf("features:");
        // The features array is null-terminated and may itself be null.
        for (const char* const* f = d->features; f != nullptr && *f != nullptr; ++f)
            std::printf(" %s", *f);
        std::printf("\n");

        // Each instance is released at the end of its iteration, before the next plug-in is
        // created.
        auto instance = PluginInstance::create(*lib, host, d->id);
        if (!instance) return fail(std::string("cannot create ") + str(d->id));
        if (!instance->init()) {
            // Messages the plug-in logged through the host during init are printed to explain the
            // failure.
            for (const auto& m : host.log_messages()) std::fprintf(stderr, "log: %s\n", m.c_str());
            return fail(std::string("cannot init ") + str(d->id));
        }

        if (const auto* ports =
                instance->extension<clap_plugin_audio_ports_t>(CLAP_EXT_AUDIO_PORTS)) {
            for (bool input : {true, false}) {
                const uint32_t n = ports->count(instance->plugin(), input);
                std::printf("audio %s ports: %u\n", input ? "input" : "output", n);
                for (uint32_t i = 0; i < n; ++i) {
                    clap_audio_port_info_t info{};
                    // A port whose info cannot be read is skipped but still counted in the header
                    // line.
                    if (!ports->get(instance->plugin(), i, input, &info)) continue;
                    std::printf("  %u: \"%s\" id %u, %u channels, %s%s\n", i, info.name, info.id,
                                info.channel_count, str(info.port_type),
                                (info.flags & CLAP_AUDIO_PORT_IS_MAIN) ? ", main" : "");
                }
            }
        } else {
            std::printf("audio ports: none\n");
        }

        if (const auto* ports =
                instance->extension<clap_plugin_note_ports_t>(CLAP_EXT_NOTE_PORTS)) {
            for (bool input : {true, false}) {
                const uint32_t n = ports->count(instance->plugin(), input);
                std::printf("note %s ports: %u\n", input ? "input" : "output", n);
                for (uint32_t i = 0; i < n; ++i) {
                    clap_note_port_info_t info{};
                    if (!ports->get(instance->plugin(), i, input, &info)) continue;
                    std::printf("  %u: \"%s\" id %u, dialects %s, preferred %s\n", i, info.name,
                                info.id, dialects(info.supported_dialects).c_str(),
                                dialects(info.preferred_dialect).c_str());
                }
            }
        } else {
            std::printf("note ports: none\n");
        }

        const auto* latency = instance->extension<clap_plugin_latency_t>(CLAP_EXT_LATENCY);
        // A missing latency or params extension is reported as 0.
        std::printf("latency: %u samples\n", latency ? latency->get(instance->plugin()) : 0u);

        const auto* params = instance->extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
        std::printf("parameters: %u\n", params ? params->count(instance->plugin()) : 0u);
    }
    return 0;
}
