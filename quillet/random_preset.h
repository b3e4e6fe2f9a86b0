#pragma once
// The Random command: each press draws a new seed from the editor's random state and loads the
// patch of that seed, built by the plug-in's randomiser. The sequence of seeds is the same in
// every new editor state. Main thread only.

#include "quillet-model/rng.h"
#include "quillet/editor_state.h"

namespace quillet {

// The seed of the next press and the state word after it, from the state word alone (no
// flavour redraw).
struct SeedDraw {
    Seed seed;
    uint64_t next_word = 0;   // the editor random state after the press
    uint64_t after_seed = 0;  // the xorshift state the seed was taken from
};
SeedDraw draw_seed(uint64_t word) noexcept;

// The Random command: advances the random state once, draws a seed (when the seed repeats the
// previous flavour, a second seed is drawn with probability one half), remembers its flavour
// and loads its patch. Returns the seed.
Seed randomise_preset(EditorState& state);

// Builds, names and loads the patch of one seed: the randomiser's sound (or, without one, every
// automatable parameter drawn across its range, named "Random"), with the comment
// "{sound's comment}, seed {text}" ("Random, seed {text}" when there is none). The preset is
// unsaved (no place), unmodified, and suggests its flavour's folder for Save As.
void randomise_preset_seeded(EditorState& state, Seed seed);

}  // namespace quillet
