/*
 * The Random command: draw_seed turns the stored random word into a seed and the next word,
 * randomise_preset advances that word and may redraw once to avoid repeating the last flavour, and
 * randomise_preset_seeded builds the seed's patch and loads it as an unsaved preset. The word in
 * the editor's preset state is what carries over between presses.
 */
#include "quillet/random_preset.h"

#include <string>
#include <vector>

#include "quillet-model/preset.h"

namespace quillet {

namespace {

// Scales the xorshift state by the output multiplier, letting the 64-bit product wrap, and keeps
// only the bits in Seed::kMask.
Seed seed_of(uint64_t xorshift_state) noexcept {
    return Seed{static_cast<uint32_t>((xorshift_state * kRngOutputMultiplier) & Seed::kMask)};
}

}  // namespace

// The first step gives the next stored word (scaled by the output multiplier) and the second gives
// the seed, so both depend only on the word.
SeedDraw draw_seed(uint64_t word) noexcept {
    const uint64_t x1 = rng_step(splitmix64_nonzero(word));
    const uint64_t x2 = rng_step(x1);
    return {seed_of(x2), x1 * kRngOutputMultiplier, x2};
}

Seed randomise_preset(EditorState& state) {
    RandomState& random = state.presets().random;
    const SeedDraw draw = draw_seed(random.word);
    // The word advances before any flavour redraw, so a redraw does not change where the next
    // press starts.
    random.word = draw.next_word;
    Seed seed = draw.seed;
    // Without a flavour picker the first seed is used and previous_flavour is left as it was.
    if (const auto& picker = state.random_hooks().flavour_picker) {
        uint8_t flavour = picker(seed);
        if (random.previous_flavour == flavour) {
            // A repeated flavour is drawn again once, half of the time; the extra steps leave
            // the random state alone.
            const uint64_t x3 = rng_step(draw.after_seed);
            // Shifting right by 40 keeps the top 24 bits, and 0x1p-24f is 2^-24, so the value lies
            // in [0, 1); below 0.5 means a redraw.
            if (static_cast<float>((x3 * kRngOutputMultiplier) >> 40) * 0x1p-24f < 0.5f) {
                seed = seed_of(rng_step(x3));
                flavour = picker(seed);
            }
        }
        // Stores the flavour actually used, redrawn or not, for the next press to compare with.
        random.previous_flavour = flavour;
    }
    randomise_preset_seeded(state, seed);
    return seed;
}

void randomise_preset_seeded(EditorState& state, Seed seed) {
    Rng rng = seed.rng();
    const std::size_t count = state.param_count();
    std::vector<float> current(count), defaults(count);
    for (std::size_t i = 0; i < count; ++i) {
        current[i] = state.value(i);
        defaults[i] = state.table()[i].default_value;
    }

    Preset preset;
    std::optional<std::string> folder;
    std::string comment;
    std::vector<float> values;
    if (const auto& randomiser = state.random_hooks().randomiser) {
        RandomSound sound = randomiser(rng, current, defaults);
        preset.name = std::move(sound.name);
        values = std::move(sound.values);
        if (!sound.flavour.empty()) folder = std::move(sound.flavour);
        comment = std::move(sound.comment);
    } else {
        // Without a randomiser: automatable parameters anywhere in their range, the rest kept.
        values = current;
        for (std::size_t i = 0; i < count; ++i)
            if (state.table()[i].automatable) values[i] = state.table()[i].denormalize(rng.unit());
        preset.name = "Random";
    }
    if (comment.empty()) comment = "Random";
    preset.comment = comment + ", seed " + seed.text();
    preset.values.reserve(values.size());
    // Values past the parameter count are dropped.
    for (std::size_t i = 0; i < values.size() && i < count; ++i)
        preset.values.push_back({static_cast<uint32_t>(i), values[i]});

    state.load_preset(preset);
    // The patch counts as unsaved; an empty flavour earlier left folder unset, so Save As then
    // gets no suggestion.
    state.presets().place.reset();
    state.presets().suggested_folder = std::move(folder);
}

}  // namespace quillet
