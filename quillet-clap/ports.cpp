/*
 * Gives the same port and latency answers for every instance, ignoring the plug-in pointer: one
 * stereo audio output, one note input and a constant latency. It exposes them as three constant
 * extension tables.
 */
#include "quillet-clap/ports.h"

#include <cstring>

namespace quillet::clap {

namespace {

void copy_name(char (&dst)[CLAP_NAME_SIZE], const char* src) noexcept {
    std::memset(dst, 0, CLAP_NAME_SIZE);
    // strncpy writes no terminator when src fills the limit. The memset before it makes sure the
    // last byte is 0.
    std::strncpy(dst, src, CLAP_NAME_SIZE - 1);
}

uint32_t audio_count(const clap_plugin_t*, bool is_input) noexcept {
    return is_input ? 0 : 1;
}

bool audio_get(const clap_plugin_t*, uint32_t index, bool is_input,
               clap_audio_port_info_t* info) noexcept {
    // Only output 0 exists. Any other request fails without touching info.
    if (is_input || index != 0 || info == nullptr) return false;
    info->id = 0;
    copy_name(info->name, "main");
    info->flags = CLAP_AUDIO_PORT_IS_MAIN;
    info->channel_count = 2;
    info->port_type = CLAP_PORT_STEREO;
    // The output is paired with no input, since there are no audio inputs.
    info->in_place_pair = CLAP_INVALID_ID;
    return true;
}

uint32_t note_count(const clap_plugin_t*, bool is_input) noexcept {
    return is_input ? 1 : 0;
}

bool note_get(const clap_plugin_t*, uint32_t index, bool is_input,
              clap_note_port_info_t* info) noexcept {
    if (!is_input || index != 0 || info == nullptr) return false;
    info->id = 0;
    // Both CLAP and MIDI note events are accepted, and CLAP events are preferred.
    info->supported_dialects = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
    info->preferred_dialect = CLAP_NOTE_DIALECT_CLAP;
    copy_name(info->name, "notes");
    return true;
}

uint32_t latency_get(const clap_plugin_t*) noexcept {
    return kLatencySamples;
}

}  // namespace

constinit const clap_plugin_audio_ports_t kAudioPorts{&audio_count, &audio_get};
constinit const clap_plugin_note_ports_t kNotePorts{&note_count, &note_get};
constinit const clap_plugin_latency_t kLatency{&latency_get};

}  // namespace quillet::clap
