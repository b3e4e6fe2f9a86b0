#pragma once
// The audio-thread half of an active instance: the engine and the Link. It exists from
// activate to deactivate and is touched only on the audio thread in between. Nothing here
// allocates, locks or waits.

#include <memory>
#include <span>

#include "quillet-bridge/engine.h"
#include "quillet-clap/clap_abi.h"
#include "quillet-clap/link.h"
#include "quillet-clap/shared.h"

namespace quillet::clap {

class Processor {
  public:
    Processor(std::unique_ptr<bridge::Engine> engine, Link link, const Shared& shared,
              std::span<const bridge::ParamSpec> table);

    // The host's process call: drain the editor link, pass the transport, render the block
    // cut at event times with each event applied at its sample, then feed the telemetry.
    clap_process_status process(const clap_process_t& process) noexcept;
    // "clap.params" flush while active but not processing: drain the link, apply note and
    // parameter events; renders nothing.
    void flush(const clap_input_events_t* in, const clap_output_events_t* out) noexcept;

    bridge::Engine& engine() noexcept { return *engine_; }
    Link& link() noexcept { return link_; }
    Link take_link() noexcept { return std::move(link_); }

  private:
    void apply_event(const clap_event_header_t& event) noexcept;

    std::unique_ptr<bridge::Engine> engine_;
    Link link_;
    const Shared* shared_;
    std::span<const bridge::ParamSpec> table_;
};

// Seeds every parameter of a new engine from the link (the editor's values after a pending
// load, else the last values the audio side knew), then resets it.
void seed_engine(bridge::Engine& engine, const Link& link) noexcept;

// The engine's transport record from the host's transport, defaults where it gives none.
bridge::Transport transport_from(const clap_event_transport_t* transport) noexcept;

}  // namespace quillet::clap
