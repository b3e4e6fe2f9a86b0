#pragma once
// What the editor holds to reach the engine: the editor side of the link. Main thread only.

#include <cstdint>
#include <span>

#include "quillet-bridge/engine_event.h"
#include "quillet-bridge/fn_ref.h"
#include "quillet-bridge/telemetry.h"

namespace quillet::bridge {

class EngineLink {
  public:
    virtual ~EngineLink() = default;

    // Queues an event for the audio side; a value event also becomes the editor value at once.
    // A full queue drops the event and raises the overflow flag, which makes the audio side
    // resend every editor value.
    virtual void send(const EngineEvent& event) = 0;
    // Calls back (table index, host value) for every value the host changed since the last
    // poll, lowest index first.
    virtual void poll_host(FnRef<void(uint32_t index, float value)> callback) = 0;
    // Replaces the editor values (first min(count, n)) and asks the audio side to take them all.
    virtual void load(std::span<const float> values) = 0;
    virtual TelemetryReader& telemetry() = 0;
};

}  // namespace quillet::bridge
