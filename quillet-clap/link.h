#pragma once
// The shell's side of the editor link for one instance: the audio end of the bridge and the
// per-parameter gesture flags towards the host. Exactly one owner at a time: MainThread while
// the instance is inactive, Processor while it is active; activate and deactivate move it.

#include <cstdint>
#include <span>
#include <vector>

#include "quillet-bridge/bridge.h"
#include "quillet-bridge/engine.h"
#include "quillet-bridge/param_spec.h"
#include "quillet-clap/clap_abi.h"

namespace quillet::clap {

class Link {
  public:
    explicit Link(bridge::EngineEnd end) : end_(std::move(end)), gestures_(end_.size(), 0) {}

    bridge::EngineEnd& end() noexcept { return end_; }
    const bridge::EngineEnd& end() const noexcept { return end_; }

    // 1 while a gesture on that table index is open towards the host.
    uint8_t gesture(std::size_t i) const noexcept { return gestures_[i]; }
    void set_gesture(std::size_t i, uint8_t open) noexcept { gestures_[i] = open; }

    // Takes in everything the editor sent since the last drain: a pending full load, an
    // overflow resend, then the queued events. Value changes go to the engine (audio form:
    // `engine` not null) and, with gesture begin and end, to the host's output queue (may be
    // null), all at sample time 0. Never allocates, locks or waits.
    void ui_to_host(std::span<const bridge::ParamSpec> table, const clap_output_events_t* out,
                    bridge::Engine* engine) noexcept;

  private:
    void value_event(std::span<const bridge::ParamSpec> table, const clap_output_events_t* out,
                     bridge::Engine* engine, uint32_t i, float v) noexcept;

    bridge::EngineEnd end_;
    std::vector<uint8_t> gestures_;
};

// Output events of the shell, stamped at time 0 in the core space.
void push_param_value(const clap_output_events_t* out, clap_id id, float value) noexcept;
void push_gesture(const clap_output_events_t* out, uint16_t type, clap_id id) noexcept;

}  // namespace quillet::clap
