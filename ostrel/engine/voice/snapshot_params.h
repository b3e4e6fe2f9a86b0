#pragma once
// Conversions from the engine's parameter snapshot to the plain records a voice reads at note
// start. Audio thread; called by the engine before Stack::note_on / retarget_pitch.

#include "ostrel/engine/engine_params.h"
#include "ostrel/engine/voice/stack.h"

namespace ostrel::engine {

NoteStartParams note_start_params(const EngineParams& snapshot) noexcept;
StackParams stack_params(const EngineParams& snapshot) noexcept;

}  // namespace ostrel::engine
