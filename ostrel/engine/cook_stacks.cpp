#include "ostrel/engine/cook_stacks.h"

namespace ostrel::engine {

void VoiceCookState::reset() noexcept { *this = VoiceCookState{}; }

CookSums cook_stacks_block(std::span<Stack, kVoices>, std::span<VoiceCookState, kVoices>, const PolyAlloc&,
                           const CookInputs&) noexcept {
    return {};
}

void advance_ramps(Stack&, const RampRecord&) noexcept {}

bool update_pitch_smoothing(Stack&, VoiceCookState&) noexcept { return false; }

}  // namespace ostrel::engine
