#pragma once
// The engine's own store of parameter values. Every table value reaches it through `set`;
// the per-block snapshot (EngineParams) is taken from it. Owned by the engine adapter and used
// only on the audio thread (or on the main thread while the audio thread is stopped).

#include <array>
#include <cstddef>
#include <cstdint>

#include "ostrel/engine/param_index.h"

namespace ostrel::engine {

// One modulation-matrix slot as packed in a row word, bits from the least significant up:
// 0 On, 1..7 Scale By, 8..11 Curve, 12..15 Scale Curve, 16..23 Dest, 24..31 Source.
struct MatrixRow {
    bool on = false;
    std::uint8_t source = 0;       // source index (8 bits)
    std::uint8_t dest = 0;         // destination index (8 bits)
    std::uint8_t curve = 0;        // curve index (4 bits)
    std::uint8_t scale_by = 0;     // source index (7 bits)
    std::uint8_t scale_curve = 0;  // curve index (4 bits)

    friend constexpr bool operator==(const MatrixRow&, const MatrixRow&) = default;
};

constexpr std::uint32_t pack_matrix_row(const MatrixRow& r) {
    return (r.on ? 1u : 0u) | (static_cast<std::uint32_t>(r.scale_by & 0x7Fu) << 1) |
           (static_cast<std::uint32_t>(r.curve & 0xFu) << 8) |
           (static_cast<std::uint32_t>(r.scale_curve & 0xFu) << 12) |
           (static_cast<std::uint32_t>(r.dest) << 16) |
           (static_cast<std::uint32_t>(r.source) << 24);
}

constexpr MatrixRow unpack_matrix_row(std::uint32_t w) {
    MatrixRow r;
    r.on = (w & 1u) != 0;
    r.scale_by = static_cast<std::uint8_t>((w >> 1) & 0x7Fu);
    r.curve = static_cast<std::uint8_t>((w >> 8) & 0xFu);
    r.scale_curve = static_cast<std::uint8_t>((w >> 12) & 0xFu);
    r.dest = static_cast<std::uint8_t>((w >> 16) & 0xFFu);
    r.source = static_cast<std::uint8_t>((w >> 24) & 0xFFu);
    return r;
}

// Rounds half away from zero; NaN gives 0.
float round_param(float v) noexcept;

struct SharedParams {
    // Table indices 0..208 in engine units (table value + min for Integer kinds), clamped to
    // the engine range.
    std::array<float, kStoreValueCount> values{};
    // One packed row word per matrix slot 1..16.
    std::array<std::uint32_t, idx::kMatrixSlots> matrix_rows{};
    // Depths of matrix slots 9..16, −1..1. Slots 1..8 use values[161..168].
    std::array<float, 8> upper_depths{};
    // Key-scaling curves, 2 bits each: operator k's left curve in bits 4k..4k+1, its right
    // curve in bits 4k+2..4k+3 (0 "-Lin", 1 "+Lin", 2 "-Exp", 3 "+Exp").
    std::uint32_t ks_curves = 0x888888u;
    // EG curves: bit k set means operator k uses "Lin", clear means "Exp".
    std::uint32_t eg_curves = 0;

    // The initial patch: every table default, in engine units.
    SharedParams() noexcept;

    // Stores table value v for table index i (0..330). Integer kinds get their offset, values
    // are clamped, list fields rounded and masked to their bit width. Indices 331..334 (kept by
    // the adapter), indices past 334 and NaN values are ignored.
    void set(std::size_t i, float v) noexcept;

    // Depth of matrix slot `slot` (0-based, 0..15).
    float matrix_depth(std::size_t slot) const noexcept;
    // Left/right key-scaling curve (0..3) and EG curve bit of operator k (0-based).
    std::uint8_t ks_left_curve(std::size_t k) const noexcept;
    std::uint8_t ks_right_curve(std::size_t k) const noexcept;
    bool eg_linear(std::size_t k) const noexcept;
};

}  // namespace ostrel::engine
