#pragma once
// The fixed port layout and latency of every instance: no audio input, one stereo output
// "main", one note input "notes" taking CLAP and MIDI note events, 6 samples of latency.

#include "quillet-clap/clap_abi.h"

namespace quillet::clap {

inline constexpr uint32_t kLatencySamples = 6;

extern const clap_plugin_audio_ports_t kAudioPorts;
extern const clap_plugin_note_ports_t kNotePorts;
extern const clap_plugin_latency_t kLatency;

}  // namespace quillet::clap
