#pragma once
// The twelve flavour recipes: each writes its sound into a `Sound` between the common start
// and the extras stage. Ten of them build their operators with `Sound::voice` from a
// `VoiceSpec`; Organ and FX set their operators themselves.

#include "ostrel/src/random/flavour.h"
#include "ostrel/src/random/sound.h"

namespace ostrel::randomiser {

// The voice recipe of a flavour; Organ and FX have none (nullptr).
const VoiceSpec* voice_spec(Flavour f);

void run_recipe(Flavour f, Sound& s);

}  // namespace ostrel::randomiser
