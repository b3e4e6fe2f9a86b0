/*
 * Builds a whole random patch. common_start lays a neutral base over the user's tuning, volume and
 * quality. build then runs the flavour's recipe, the extras stage and the safety pass over one
 * Sound. random_sound draws the flavour, then the patch, then a name, all from one generator in
 * that order, and writes a comment from the flavour and extras. random_hooks hands random_sound
 * and a flavour picker to the editor.
 */
#include "ostrel/src/random/random_sound.h"

#include <algorithm>

#include "ostrel/src/random/recipes.h"
#include "quillet-model/random_name.h"

namespace ostrel::randomiser {

namespace {

namespace idx = engine::idx;
using engine::MatrixField;

// Values a random patch starts from before its recipe: the defaults with the user's tuning,
// volume and quality, every operator silent and neutral, a flat pitch envelope, a plain LFO 2,
// one unison voice, effects and filter off, and only the vibrato and LFO 2 phase slots.
Values common_start(std::span<const float> current, std::span<const float> defaults) {
    Values v{};
    // A defaults span shorter than the table leaves the rest at each parameter's own default;
    // every value is clamped.
    for (std::size_t i = 0; i < kParamCount; ++i)
        v[i] = i < defaults.size() ? PARAMS[i].clamp(defaults[i]) : PARAMS[i].default_value;
    // Only these three are carried over from the current patch, and only when current is long
    // enough to hold them.
    for (std::size_t i : {idx::kMasterTune, idx::kMasterVolume, idx::kQuality})
        if (i < current.size()) v[i] = PARAMS[i].clamp(current[i]);

    constexpr std::pair<OpField, float> op_start[] = {
        {OpField::Num, 0},      {OpField::Denom, 0},     {OpField::Fine, 100},
        {OpField::Detune, 100}, {OpField::Level, 0},     {OpField::VelSens, 0},
        {OpField::EgR1, 99},    {OpField::EgR2, 99},     {OpField::EgR3, 99},
        {OpField::EgR4, 60},    {OpField::EgL1, 99},     {OpField::EgL2, 99},
        {OpField::EgL3, 99},    {OpField::EgL4, 0},      {OpField::KsBreak, 60},
        {OpField::KsLDepth, 0}, {OpField::KsRDepth, 0},  {OpField::KsRate, 0},
        {OpField::Pan, 0},      {OpField::RatioMode, 0}, {OpField::Phase, 0}};
    // Operators are numbered 1 to 6; k is the zero-based index into the per-operator curve tables,
    // which hold two key-scaling curves per operator.
    for (int op = 1; op <= 6; ++op) {
        for (const auto& [f, x] : op_start) v[op_index(op, f)] = x;
        const std::size_t k = static_cast<std::size_t>(op - 1);
        v[idx::kKsCurveFirst + 2 * k] = 0;      // "-Lin"
        v[idx::kKsCurveFirst + 2 * k + 1] = 2;  // "-Exp"
        v[idx::kEgCurveFirst + k] = 0;          // "Exp"
    }
    v[idx::kFeedback] = 0;
    for (std::size_t i = 0; i < 4; ++i) v[idx::kPegR1 + i] = 99, v[idx::kPegL1 + i] = 99;
    v[idx::kPegDepth] = 12;
    v[idx::kLfo2Shape] = kSine;
    v[idx::kLfo2Rate] = 5.5f;
    v[idx::kLfo2Delay] = 0;
    v[idx::kLfo2Fade] = 0;
    v[idx::kLfo2Sync] = 0;
    v[idx::kStackDensity] = 0;
    v[idx::kStackDetune] = 8;
    v[idx::kStackSpread] = 0.6f;
    v[idx::kStackPhase] = 0.5f;
    v[idx::kStackDistrib] = 0;
    for (std::size_t i :
         {idx::kDelayOn, idx::kReverbOn, idx::kPhaserOn, idx::kDynOn, idx::kFilterEnable})
        v[i] = 0;
    // Every slot is cleared before the two below are set, so no default routing survives.
    for (int s = 0; s < static_cast<int>(idx::kMatrixSlots); ++s) {
        for (std::size_t f = 0; f < idx::kMatrixSlotFields; ++f)
            v[slot_field(s, static_cast<MatrixField>(f))] = 0;
        v[slot_depth(s)] = 0;
    }
    auto slot = [&](int s, int source, int destination, float depth) {
        v[slot_field(s, MatrixField::On)] = 1;
        v[slot_field(s, MatrixField::Source)] = static_cast<float>(source);
        v[slot_field(s, MatrixField::Dest)] = static_cast<float>(destination);
        v[slot_depth(s)] = depth;
    };
    // Slot 0 routes LFO 2 to the global pitch at depth 0; slot 1 routes the voice random source to
    // the LFO 2 phase at depth 1.
    slot(0, kLfo2, dest::kGlobalPitch, 0);
    slot(1, kVoiceRand, dest::kLfo2Phase, 1);
    return v;
}

}  // namespace

Flavour flavour_of(quillet::Seed seed) {
    quillet::Rng rng = seed.rng();
    // Makes the same single step and modulo that random_sound makes first, so both name one
    // flavour for generators in the same state.
    return static_cast<Flavour>(rng.step() % kFlavourCount);
}

Built build(Flavour f, quillet::Rng& rng, std::span<const float> current,
            std::span<const float> defaults) {
    // Order matters: the recipe, then the extras, then safe last, so nothing drawn afterwards
    // undoes the safety pass. FX is exempt from its feedback cap.
    Sound s(rng, common_start(current, defaults));
    run_recipe(f, s);
    Extras extras = add_extras(f, s);
    safe(s.values, f == Flavour::FX);
    return {s.values, std::move(extras)};
}

std::string comment(Flavour f, const Extras& extras) {
    std::string text = "Random ";
    text += flavour_name(f);
    for (std::size_t i = 0; i < extras.size(); ++i) {
        // For example "Random Pad with phase drift and a gate"; with no extras the comment is just
        // "Random Pad".
        text += i == 0 ? " with " : " and ";
        text += kExtraPhrases[extras[i]];
    }
    return text;
}

quillet::RandomSound random_sound(quillet::Rng& rng, std::span<const float> current,
                                  std::span<const float> defaults) {
    const auto f = static_cast<Flavour>(rng.step() % kFlavourCount);
    const Built built = build(f, rng, current, defaults);
    quillet::RandomSound sound;
    sound.values.assign(built.values.begin(), built.values.end());
    // The name is drawn after the patch, so any change in how many draws a recipe takes changes
    // the names a seed gives.
    sound.name = quillet::name(rng);
    sound.flavour = std::string(flavour_name(f));
    sound.comment = comment(f, built.extras);
    return sound;
}

quillet::RandomHooks random_hooks() {
    quillet::RandomHooks hooks;
    hooks.randomiser = random_sound;
    hooks.flavour_picker = [](quillet::Seed seed) {
        return static_cast<uint8_t>(flavour_of(seed));
    };
    return hooks;
}

}  // namespace ostrel::randomiser
