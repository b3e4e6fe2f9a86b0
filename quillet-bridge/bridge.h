#pragma once
// The two ends of an instance's link between the editor (main thread) and the engine (audio
// thread), made together by `bridge_with_frame`. They share a LinkBlock and the telemetry words
// and never lock: values and flags are atomics, events travel through an SPSC ring.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "quillet-bridge/engine_link.h"
#include "quillet-bridge/link_block.h"
#include "quillet-bridge/telemetry.h"

namespace quillet::bridge {

// Editor side: the ring's producer. Main thread.
class UiLink final : public EngineLink {
  public:
    UiLink(std::shared_ptr<LinkBlock> block, TelemetryReader reader);

    void send(const EngineEvent& event) override;
    void poll_host(FnRef<void(uint32_t index, float value)> callback) override;
    void load(std::span<const float> values) override;
    TelemetryReader& telemetry() override { return reader_; }

    std::size_t size() const noexcept { return block_->size(); }

  private:
    std::shared_ptr<LinkBlock> block_;
    TelemetryReader reader_;
};

// Audio side: the ring's consumer, the engine-side values and the telemetry tap. Owned by the
// audio thread while the instance is active and by the main thread while it is not.
class EngineEnd {
  public:
    EngineEnd(std::shared_ptr<LinkBlock> block, std::span<const float> defaults, TelemetryTap tap);

    std::size_t size() const noexcept { return values_.size(); }

    // The value to seed a new engine with: the editor's after a pending load, else the
    // engine-side value.
    float seed(std::size_t i) const noexcept;
    // A value that came from the host: becomes the engine-side and host value, and marks the
    // index for the editor's poll_host.
    void publish_host(std::size_t i, float v) noexcept;

    float engine_value(std::size_t i) const noexcept { return values_[i]; }
    void set_engine_value(std::size_t i, float v) noexcept { values_[i] = v; }
    float editor_value(std::size_t i) const noexcept { return block_->editor_value(i); }

    // Consumer operations for the drain.
    bool try_pop(EngineEvent& out) noexcept { return block_->ring.try_pop(out); }
    std::size_t discard_events() noexcept { return block_->ring.discard_all(); }
    bool take_load() noexcept;
    bool take_overflow() noexcept;

    TelemetryTap& tap() noexcept { return tap_; }

  private:
    std::shared_ptr<LinkBlock> block_;
    std::vector<float> values_;  // engine-side values, table values
    TelemetryTap tap_;
};

struct BridgePair {
    UiLink ui;
    EngineEnd engine;
};

// Makes the link pair for n parameters (defaults: at least n values, table order), an event
// ring of ring_capacity records and telemetry with the given frame length (at most 65536).
std::expected<BridgePair, std::string> bridge_with_frame(std::span<const float> defaults,
                                                         std::size_t n, std::size_t ring_capacity,
                                                         std::size_t frame_length);

}  // namespace quillet::bridge
