/*
 * Stores parameter values for the engine in the form each field needs. The constructor fills every
 * plain value with its descriptor default and packs the six initial matrix rows. `set` sends a
 * table index through consecutive index ranges, checked in order: plain values, matrix slot
 * fields, upper-slot depths, key-scaling curve pairs and EG curve bits. Matrix fields are written
 * into the slot's 32-bit row word by clearing the field's bits and inserting the rounded, masked
 * byte. The getters read the `ks_curves` and `eg_curves` words back with the same shifts that
 * `set` uses.
 */
#include "ostrel/engine/shared_params.h"

#include <algorithm>
#include <cmath>

#include "ostrel/engine/param_desc.h"

namespace ostrel::engine {
namespace {

// Slots 1..6 of the initial patch; slots 7..16 are off with every field 0.
constexpr std::array<MatrixRow, 6> kInitialRows{{
    {true, 2, 19, 0, 0, 0},   // LFO 2 → Global Pitch
    {true, 11, 22, 0, 0, 0},  // Voice Rand → LFO 2 Phase
    {true, 7, 5, 1, 0, 0},    // Velocity → Op 2 Level, Exp curve
    {true, 5, 20, 0, 0, 0},   // Mod Wheel → LFO 1 Rate
    {true, 10, 3, 0, 0, 0},   // Voice Spread → Op 1 Pan
    {true, 10, 9, 0, 0, 0},   // Voice Spread → Op 3 Pan
}};

// A list field's value: rounded, clamped to 0..255.
std::uint32_t field_byte(float v) noexcept {
    // NaN becomes 0 before the clamp. For example, 7.5 gives 8, 300.4 gives 255, and -2.6 rounds
    // to -3 and then clamps to 0.
    return static_cast<std::uint32_t>(std::clamp(round_param(v), 0.0f, 255.0f));
}

float clamp_depth(float d) noexcept {
    return std::clamp(d, -1.0f, 1.0f);
}

}  // namespace

// `std::round` rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
float round_param(float v) noexcept {
    return std::isnan(v) ? 0.0f : std::round(v);
}

// Matrix slots after the six initial rows keep the zero word of the value-initialized array, which
// means off. The upper depths stay 0.
SharedParams::SharedParams() noexcept {
    for (std::size_t i = 0; i < kStoreValueCount; ++i) values[i] = PARAM_DESCS[i].default_value;
    for (std::size_t s = 0; s < kInitialRows.size(); ++s) {
        matrix_rows[s] = pack_matrix_row(kInitialRows[s]);
    }
}

void SharedParams::set(std::size_t i, float v) noexcept {
    // A NaN would reach the DSP through the fields taken as stored; the old value stays.
    if (std::isnan(v)) return;
    // A plain value goes through its descriptor's `from_table` conversion first and is then
    // clamped to the descriptor's engine range.
    if (i < kStoreValueCount) {
        const ParamDesc& d = PARAM_DESCS[i];
        values[i] = std::clamp(d.from_table(v), d.min, d.max);
        return;
    }
    if (i < idx::kUpperDepthFirst) {
        // Each slot owns `kMatrixSlotFields` consecutive indices from `kMatrixFirst`. The quotient
        // picks the slot and the remainder picks the field.
        const std::size_t slot = (i - idx::kMatrixFirst) / idx::kMatrixSlotFields;
        const auto field =
            static_cast<MatrixField>((i - idx::kMatrixFirst) % idx::kMatrixSlotFields);
        const std::uint32_t b = field_byte(v);
        std::uint32_t& row = matrix_rows[slot];
        switch (field) {
            case MatrixField::On:
                // On tests the raw value against 0.5 rather than the rounded byte, so 0.4 turns
                // the slot off and 0.6 turns it on.
                row = (row & ~1u) | (v >= 0.5f ? 1u : 0u);
                break;
            case MatrixField::ScaleBy:
                // Scale By keeps only 7 bits of the byte. A byte of 130 is stored as 2.
                row = (row & ~(0x7Fu << 1)) | ((b & 0x7Fu) << 1);
                break;
            case MatrixField::Curve:
                row = (row & ~(0xFu << 8)) | ((b & 0xFu) << 8);
                break;
            case MatrixField::ScaleCurve:
                row = (row & ~(0xFu << 12)) | ((b & 0xFu) << 12);
                break;
            case MatrixField::Dest:
                // Dest and Source take the full byte. `field_byte` already limits it to 0..255, so
                // no extra mask is needed.
                row = (row & ~(0xFFu << 16)) | (b << 16);
                break;
            case MatrixField::Source:
                row = (row & 0x00FFFFFFu) | (b << 24);
                break;
        }
        // The slot's depth is re-stored unchanged, clamped.
        if (slot < 8) {
            // Slots 0..7 keep their depth in `values` under the descriptor's range. Slots 8 and up
            // keep it in `upper_depths`, limited to -1..1.
            float& depth = values[idx::kMtx1Depth + slot];
            const ParamDesc& d = PARAM_DESCS[idx::kMtx1Depth + slot];
            depth = std::clamp(depth, d.min, d.max);
        } else {
            upper_depths[slot - 8] = clamp_depth(upper_depths[slot - 8]);
        }
        return;
    }
    if (i < idx::kKsCurveFirst) {
        upper_depths[i - idx::kUpperDepthFirst] = clamp_depth(v);
        return;
    }
    if (i < idx::kEgCurveFirst) {
        // There are two indices per operator. `k` comes from the offset, but left or right comes
        // from the parity of the absolute index `i`. Left writes bits 4k..4k+1 and right writes
        // bits 4k+2..4k+3; for example, k = 1 left writes bits 4..5.
        const std::size_t k = (i - idx::kKsCurveFirst) / 2;
        const bool left = (i % 2) == 1;
        const unsigned shift = static_cast<unsigned>(4 * k + (left ? 0 : 2));
        ks_curves = (ks_curves & ~(3u << shift)) | ((field_byte(v) & 3u) << shift);
        return;
    }
    if (i < idx::kQuality) {
        const unsigned k = static_cast<unsigned>(i - idx::kEgCurveFirst);
        // Only the byte's low bit is kept, so a value of 2 clears bit k and a value of 3 sets it.
        // Indices from `kQuality` on fall through and change nothing.
        eg_curves = (eg_curves & ~(1u << k)) | ((field_byte(v) & 1u) << k);
    }
}

float SharedParams::matrix_depth(std::size_t slot) const noexcept {
    // The `& 7` keeps any slot index inside `upper_depths`. For example, slot 17 reads
    // `upper_depths[1]`.
    return slot < 8 ? values[idx::kMtx1Depth + slot] : upper_depths[(slot - 8) & 7u];
}

std::uint8_t SharedParams::ks_left_curve(std::size_t k) const noexcept {
    return static_cast<std::uint8_t>((ks_curves >> (4 * k)) & 3u);
}

std::uint8_t SharedParams::ks_right_curve(std::size_t k) const noexcept {
    return static_cast<std::uint8_t>((ks_curves >> (4 * k + 2)) & 3u);
}

bool SharedParams::eg_linear(std::size_t k) const noexcept {
    return ((eg_curves >> k) & 1u) != 0;
}

}  // namespace ostrel::engine
