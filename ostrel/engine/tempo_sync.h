#pragma once
// Tempo sync: maps a rate or time parameter's travel onto the 18 tempo divisions
// (tolvane::dsp::kTempoDivisions), bottom of travel "1/1", top "1/32T".

#include <cstddef>
#include <cstdint>
#include <optional>

namespace ostrel::engine {

// Division index 0..17 for engine value v of table index i: round(17·n) with n the
// descriptor's normalised travel. Indices past 208 give 0.
std::uint8_t sync_index_for(std::size_t i, float v) noexcept;

// The sync switch paired with a rate or time parameter: "LFO1 Rate" → "LFO1 Sync",
// "Delay Time" → "Delay Sync", "LFO2 Rate" → "LFO2 Sync"; none for any other id.
std::optional<std::uint32_t> sync_partner_clap_id(std::uint32_t id) noexcept;

}  // namespace ostrel::engine
