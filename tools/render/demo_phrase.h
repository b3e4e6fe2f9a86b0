#pragma once
// The built-in --demo phrase: four bars of chords under a melody at 120 BPM, a mod wheel
// swell in the middle, a pitch bend on a lone melody note, and a final held chord.
// About ten seconds of music before the release tail.

#include "tools/render/score.h"

namespace ostrel::render {

Score demo_phrase();

}  // namespace ostrel::render
