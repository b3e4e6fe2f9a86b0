/*
 * Writes zeros to every sample of every output channel, so each block is silent.
 */
#include "plugin/silent_engine.h"

#include <algorithm>

namespace ostrel {

void SilentEngine::process(std::span<const std::span<float>> outputs) noexcept {
    for (const auto& channel : outputs) std::fill(channel.begin(), channel.end(), 0.0f);
}

}  // namespace ostrel
