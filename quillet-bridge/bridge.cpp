/*
 * Implements the two link ends over one shared LinkBlock. The editor's UiLink writes editor
 * values, pushes events into the ring and raises a load flag. The engine's EngineEnd keeps its own
 * value copy, publishes host values with a per-index changed bit, and takes the load and overflow
 * flags. Each flag is taken by an atomic exchange to zero, so one raise is seen by at most one
 * take. bridge_with_frame checks its inputs, builds the telemetry pair and gives both ends the
 * same block.
 */
#include "quillet-bridge/bridge.h"

#include <algorithm>
#include <bit>

namespace quillet::bridge {

// ---- UiLink ---------------------------------------------------------------------------------

UiLink::UiLink(std::shared_ptr<LinkBlock> block, TelemetryReader reader)
    : block_(std::move(block)), reader_(std::move(reader)) {}

void UiLink::send(const EngineEvent& event) {
    // Only in-range Value events update the editor slot, but every event still goes to the ring.
    if (event.kind == EventKind::Value && event.index < block_->size())
        block_->store_editor_value(event.index, event.value);
    // A full ring drops the event and raises overflow instead, for take_overflow to report.
    if (!block_->ring.try_push(event)) block_->overflow.store(1, std::memory_order_release);
}

void UiLink::poll_host(FnRef<void(uint32_t index, float value)> callback) {
    // Rounds up to whole 64-bit words, e.g. 335 parameters need 6 words, the last holding 15 bits.
    const std::size_t words = (block_->size() + 63) / 64;
    for (std::size_t wi = 0; wi < words; ++wi) {
        // Taking and clearing the word in one exchange means a bit set by publish_host just after
        // is kept for the next poll.
        uint64_t bits = block_->host_changed[wi].exchange(0, std::memory_order_acq_rel);
        while (bits != 0) {
            const int b = std::countr_zero(bits);
            // Clears the lowest set bit, e.g. 0b1010 yields b = 1 then b = 3; in word 2, bit 5 is
            // index 133.
            bits &= bits - 1;
            const auto index = static_cast<uint32_t>(wi * 64 + static_cast<std::size_t>(b));
            // The value is read now, so several publishes between polls give one callback with the
            // latest value.
            callback(index, block_->host_value(index));
        }
    }
}

void UiLink::load(std::span<const float> values) {
    const std::size_t n = std::min(values.size(), block_->size());
    for (std::size_t i = 0; i < n; ++i) block_->store_editor_value(i, values[i]);
    // Raised after all stores with release ordering, so whoever acquires the flag sees the new
    // editor values.
    block_->load.store(1, std::memory_order_release);
}

// ---- EngineEnd ------------------------------------------------------------------------------

EngineEnd::EngineEnd(std::shared_ptr<LinkBlock> block, std::span<const float> defaults,
                     TelemetryTap tap)
    : block_(std::move(block)), values_(defaults.begin(), defaults.end()), tap_(std::move(tap)) {}

float EngineEnd::seed(std::size_t i) const noexcept {
    // The flag is only read here; take_load is what clears it.
    return block_->load.load(std::memory_order_acquire) != 0 ? block_->editor_value(i) : values_[i];
}

void EngineEnd::publish_host(std::size_t i, float v) noexcept {
    values_[i] = v;
    block_->store_host_value(i, v);
    // Set after both value stores, so a poll that sees the bit reads the new host value.
    block_->host_changed[i / 64].fetch_or(uint64_t{1} << (i % 64), std::memory_order_acq_rel);
}

bool EngineEnd::take_load() noexcept {
    return block_->load.exchange(0, std::memory_order_acq_rel) != 0;
}

bool EngineEnd::take_overflow() noexcept {
    return block_->overflow.exchange(0, std::memory_order_acq_rel) != 0;
}

// ---- creation -------------------------------------------------------------------------------

std::expected<BridgePair, std::string> bridge_with_frame(std::span<const float> defaults,
                                                         std::size_t n, std::size_t ring_capacity,
                                                         std::size_t frame_length) {
    // A longer defaults span is allowed; only its first n values are used.
    if (defaults.size() < n)
        return std::unexpected("link needs " + std::to_string(n) + " default values, got " +
                               std::to_string(defaults.size()));
    if (ring_capacity == 0) return std::unexpected(std::string("link ring capacity must be > 0"));
    auto telemetry = telemetry_with_frame(frame_length);
    if (!telemetry) return std::unexpected(telemetry.error());
    const auto values = defaults.first(n);
    auto block = std::make_shared<LinkBlock>(values, ring_capacity);
    return BridgePair{UiLink(block, std::move(telemetry->reader)),
                      EngineEnd(block, values, std::move(telemetry->tap))};
}

}  // namespace quillet::bridge
