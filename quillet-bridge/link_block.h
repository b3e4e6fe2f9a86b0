#pragma once
// The block both ends of a link share: per-parameter value arrays (f32 bit patterns in atomic
// u32 words), host-changed bits, the load and overflow flags, and the editor-to-engine ring.
// Allocated once per instance at init; nothing in it is resized afterwards.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "quillet-bridge/engine_event.h"
#include "quillet-bridge/spsc_ring.h"

namespace quillet::bridge {

struct LinkBlock {
    LinkBlock(std::span<const float> defaults, std::size_t ring_capacity);

    std::size_t size() const noexcept { return n; }
    float editor_value(std::size_t i) const noexcept;
    void store_editor_value(std::size_t i, float v) noexcept;
    float host_value(std::size_t i) const noexcept;
    void store_host_value(std::size_t i, float v) noexcept;

    std::size_t n;
    std::unique_ptr<std::atomic<uint32_t>[]> editor_values;  // written by the editor
    std::unique_ptr<std::atomic<uint32_t>[]> host_values;    // written by the audio side
    std::unique_ptr<std::atomic<uint64_t>[]> host_changed;   // ceil(n/64) words, bit i = index i
    std::atomic<uint8_t> overflow{0};                        // editor found the ring full
    std::atomic<uint8_t> load{0};                            // editor loaded a full value set
    SpscRing<EngineEvent> ring;                              // editor -> audio side
};

}  // namespace quillet::bridge
