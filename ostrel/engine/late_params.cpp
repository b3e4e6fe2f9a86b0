/*
 * Routes the four late parameters: set either parks a value in its pending slot or applies it at
 * once and copies the current mod env delay, hold and delay colour into the snapshot.
 * apply_pending later drains the slots in index order. apply clamps to the parameter's declared
 * range, except Quality, which is a threshold at 0.5.
 */
#include "ostrel/engine/late_params.h"

#include <algorithm>
#include <cmath>

#include "ostrel/engine/engine_params.h"
#include "ostrel/engine/param_desc.h"

namespace ostrel::engine {

bool LateParams::set(std::size_t index, float v, bool patch_change_pending,
                     EngineParams& snapshot) noexcept {
    if (!is_late(index)) return false;
    // NaN returns true, so the caller treats the index as handled, but nothing changes.
    if (std::isnan(v)) return true;
    if (patch_change_pending) {
        // Slots are indexed from kQuality; a second value for the same index overwrites the first,
        // so only the last one is applied.
        pending_[index - idx::kQuality] = true;
        pending_values_[index - idx::kQuality] = v;
        return true;
    }
    apply(index, v);
    copy_into(snapshot);
    return true;
}

void LateParams::apply_pending() noexcept {
    for (std::size_t s = 0; s < pending_.size(); ++s) {
        if (pending_[s]) apply(idx::kQuality + s, pending_values_[s]);
        pending_[s] = false;
    }
}

void LateParams::copy_into(EngineParams& snapshot) const noexcept {
    snapshot.mod_env_delay = current_.mod_env_delay;
    snapshot.mod_env_hold = current_.mod_env_hold;
    snapshot.delay.colour = current_.delay_colour;
}

void LateParams::apply(std::size_t index, float v) noexcept {
    if (index == idx::kQuality) {
        // Quality skips the range table: 0.7 turns it on and 0.49 turns it off.
        current_.quality_high = v >= 0.5f;
        return;
    }
    const ParamDesc& d = *param_desc(index);
    const float value = std::clamp(v, d.min, d.max);
    switch (index) {
        case idx::kModEnvDelay:
            current_.mod_env_delay = value;
            break;
        case idx::kModEnvHold:
            current_.mod_env_hold = value;
            break;
        case idx::kDelayColour:
            current_.delay_colour = value;
            break;
        default:
            break;
    }
}

}  // namespace ostrel::engine
