#pragma once
// The synth's side of the Random command: from a seed's random source, a whole patch of one of
// twelve flavours, with a generated name and a comment that says what it is. Registered with
// the editor state as its randomiser and flavour picker. Main thread (pure functions of their
// inputs; nothing shared).

#include <span>
#include <string>

#include "ostrel/src/random/extras.h"
#include "ostrel/src/random/flavour.h"
#include "quillet/random_hooks.h"

namespace ostrel::randomiser {

// The flavour a seed makes: its generator stepped once, output mod 12.
Flavour flavour_of(quillet::Seed seed);

// The common start, the flavour's recipe, the extras stage and `safe`. `current` and
// `defaults` hold one table value per parameter.
struct Built {
    Values values;
    Extras extras;
};
Built build(Flavour f, quillet::Rng& rng, std::span<const float> current,
            std::span<const float> defaults);

// The safety pass every random patch ends with: limiter on, an audible loudest carrier,
// feedback at most 6 (except FX), a low-pass cutoff of at least 150 Hz, resonance at most 0.7
// with the dynamics as level compensation, the high-pass at most 300 Hz, and every matrix slot
// whose source or scale-by makes no sense for its destination switched off.
void safe(Values& values, bool is_fx);

// "Random {flavour}", then " with " and the extras' phrases joined by " and ".
std::string comment(Flavour f, const Extras& extras);

// The randomiser hook: flavour (one step), build, name, flavour name, comment.
quillet::RandomSound random_sound(quillet::Rng& rng, std::span<const float> current,
                                  std::span<const float> defaults);

// Both hooks, for EditorState::set_random_hooks.
quillet::RandomHooks random_hooks();

}  // namespace ostrel::randomiser
