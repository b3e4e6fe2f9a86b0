/*
 * Builds the block both ends of a link share: both value arrays start at the parameter defaults
 * and every host-changed bit starts clear. Values live as float bit patterns in atomic words with
 * relaxed order, so each access moves one whole word but orders nothing else.
 */
#include "quillet-bridge/link_block.h"

#include <bit>

namespace quillet::bridge {

// The arrays are sized from n, which works because members are set up in declaration order and n
// is declared first.
LinkBlock::LinkBlock(std::span<const float> defaults, std::size_t ring_capacity)
    : n(defaults.size()),
      editor_values(new std::atomic<uint32_t>[n]),
      host_values(new std::atomic<uint32_t>[n]),
      host_changed(new std::atomic<uint64_t>[(n + 63) / 64]),
      ring(ring_capacity) {
    for (std::size_t i = 0; i < n; ++i) {
        editor_values[i].store(std::bit_cast<uint32_t>(defaults[i]), std::memory_order_relaxed);
        host_values[i].store(std::bit_cast<uint32_t>(defaults[i]), std::memory_order_relaxed);
    }
    // The bit words round up: n = 65 needs 2 words, and n = 0 needs none.
    for (std::size_t i = 0; i < (n + 63) / 64; ++i)
        host_changed[i].store(0, std::memory_order_relaxed);
}

float LinkBlock::editor_value(std::size_t i) const noexcept {
    return std::bit_cast<float>(editor_values[i].load(std::memory_order_relaxed));
}
void LinkBlock::store_editor_value(std::size_t i, float v) noexcept {
    editor_values[i].store(std::bit_cast<uint32_t>(v), std::memory_order_relaxed);
}
float LinkBlock::host_value(std::size_t i) const noexcept {
    return std::bit_cast<float>(host_values[i].load(std::memory_order_relaxed));
}
void LinkBlock::store_host_value(std::size_t i, float v) noexcept {
    host_values[i].store(std::bit_cast<uint32_t>(v), std::memory_order_relaxed);
}

}  // namespace quillet::bridge
