/*
 * Maps a rate or time parameter's engine value to a tempo-division index, and maps a rate or time
 * parameter id to the id of its sync switch.
 */
#include "ostrel/engine/tempo_sync.h"

#include <algorithm>
#include <cmath>

#include "ostrel/engine/param_desc.h"
#include "ostrel/engine/param_index.h"
#include "tolvane-dsp/tempo_divisions.h"

namespace ostrel::engine {

std::uint8_t sync_index_for(std::size_t i, float v) noexcept {
    if (i >= kStoreValueCount) return 0;
    constexpr double kLast = static_cast<double>(tolvane::dsp::kTempoDivisionCount - 1);
    // Out-of-range normalised values are clamped first, so the result never exceeds kLast.
    // std::round rounds halves away from zero.
    const double n = std::clamp(static_cast<double>(PARAM_DESCS[i].to_normalised(v)), 0.0, 1.0);
    return static_cast<std::uint8_t>(std::round(kLast * n));
}

std::optional<std::uint32_t> sync_partner_clap_id(std::uint32_t id) noexcept {
    switch (id) {
        case idx::kLfo1Rate:
            return idx::kLfo1Sync;
        case idx::kDelayTime:
            return idx::kDelaySync;
        case idx::kLfo2Rate:
            return idx::kLfo2Sync;
        default:
            return std::nullopt;
    }
}

}  // namespace ostrel::engine
