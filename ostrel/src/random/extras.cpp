/*
 * Runs the extras stage on a Sound that a recipe has already built. add_extras draws how many
 * extras to add. It weights each of the six by the flavour's column of kExtraWeights, zeroes the
 * ones already taken or clashing, picks one and passes it to apply_extra. Each extra writes
 * parameters and matrix routes into the shared Sound and draws from its one generator, so the
 * order of draws here fixes the patch a seed makes.
 */
#include "ostrel/src/random/extras.h"

#include <cmath>

namespace ostrel::randomiser {

namespace {

namespace idx = engine::idx;

// The picked division over 17 is read as a normalised value and mapped into the rate's range: 12
// gives 12/17 ≈ 0.706.
void synced_rate(Sound& s, std::span<const Weighted<int>> divisions) {
    s.set(idx::kLfo1Sync, 1);
    s.set(idx::kLfo1Rate,
          PARAMS[idx::kLfo1Rate].denormalize(static_cast<float>(s.rng().pick(divisions)) / 17.0f));
}

// A band-pass centred above the fundamental takes a bass's low end away, and an enveloped
// band-pass sweeping down onto a pluck's fundamental makes it swell instead of decay: these
// flavours draw the filter mode as the others do but always take the low-pass.
int filter_mode(Flavour f, bool low_pass_drawn, bool enveloped) {
    if (f == Flavour::Bass || (enveloped && f == Flavour::Pluck)) return kLP;
    return low_pass_drawn ? kLP : kBP;
}

bool slow_flavour(Flavour f) {
    return f == Flavour::Pad || f == Flavour::Ensemble || f == Flavour::Texture;
}

void enveloped_filter(Flavour f, Sound& s) {
    // The low-pass is drawn when the draw is under 0.8; filter_mode may still force it.
    const int mode = filter_mode(f, 5 * s.u() < 4, true);
    s.resonant(mode, 0.3, 0.65);
    const double k = 0.3 + 0.4 * s.u();
    s.set(idx::kFilterKeytrack, k);
    const double ju = s.j(s.u());
    const double base = mode == kLP ? 250 * std::pow(4.0, ju) : 300 * std::pow(2.3333333, ju);
    // The base is divided by 2^(4k) for the keytrack k set above: k = 0.5 and a low-pass base of
    // 1000 Hz (ju = 1) store 250 Hz.
    s.set(idx::kFilterCutoff, base / std::exp2(4 * k));
    // The band is drawn in Hz for a carrier on the note: a carrier at half the note, or fixed
    // at 2.7 kHz, would sit far outside it and leave almost nothing to hear.
    s.keep_carrier_in_band();
    // A mod envelope already in use is left as it is. A free one is shaped here, slower for pads,
    // ensembles and textures than for the rest.
    if (!s.uses(kModEnv)) {
        const bool slow = slow_flavour(f);
        s.set(idx::kModEnvA, slow ? 200 + 1300 * s.u() : 15 * s.u());
        s.set(idx::kModEnvD, slow ? 800 + 2200 * s.u() : 120 + 1080 * s.u());
        s.set(idx::kModEnvS, 0.4 * s.u());
        s.set(idx::kModEnvShape, 1);
    }
    // Depth is d plus up to d again: a draw of 0.5 gives 0.6 for a low-pass and 0.3 for a
    // band-pass.
    const double d = mode == kLP ? 0.4 : 0.2;
    s.route(kModEnv, dest::kCutoff, d + d * s.u());
    if (s.u() < 0.5) s.route(kVelocity, dest::kCutoff, 0.1 + 0.15 * s.u());
}

void swept_filter(Flavour f, Sound& s) {
    // Here the low-pass is drawn only for draws under 0.6.
    const int mode = filter_mode(f, 5 * s.u() < 3, false);
    s.resonant(mode, 0.3, 0.65);
    const double k = 0.2 + 0.4 * s.u();
    s.set(idx::kFilterKeytrack, k);
    const double ju = s.j(s.u());
    s.set(idx::kFilterCutoff,
          (mode == kLP ? 500 * std::pow(5.0, ju) : 500 * std::pow(2.8, ju)) / std::exp2(4 * k));
    s.keep_carrier_in_band();
    // LFO 1 is set up only when nothing uses it; otherwise the cutoff route rides whatever LFO 1
    // already does.
    if (!s.uses(kLfo1)) {
        static constexpr Weighted<int> shapes[] = {{kSine, 3}, {kTri, 2}, {kSampleHold, 1}};
        s.set(idx::kLfo1Shape, s.rng().pick(shapes));
        if (s.u() < 0.5) {
            static constexpr Weighted<int> divisions[] = {{3, 1}, {6, 2}, {9, 2}, {12, 1}};
            synced_rate(s, divisions);
        } else {
            s.set(idx::kLfo1Sync, 0);
            s.set(idx::kLfo1Rate, 0.08 * std::pow(37.5, s.j(s.u())));
        }
    }
    s.route(kLfo1, dest::kCutoff, mode == kLP ? 0.3 + 0.2 * s.u() : 0.2 + 0.15 * s.u());
}

void tuned_peak(Flavour f, Sound& s) {
    const int mode = filter_mode(f, 5 * s.u() < 3, false);
    s.resonant(mode, 0.5, 0.7);
    s.set(idx::kFilterCutoffTuned, 1);
    static constexpr Weighted<int> intervals[] = {{12, 1},    {19, 2}, {24, 2}, {28, 2},
                                                  {31, 1.5f}, {34, 1}, {36, 1}};
    const std::span<const Weighted<int>> all(intervals);
    // A band-pass takes only the first three intervals, 12, 19 or 24 semitones; a low-pass takes
    // all seven.
    const int interval = s.rng().pick(mode == kLP ? all : all.first(3));
    s.set(idx::kFilterCutoff, 16.3516 * std::exp2(interval / 12.0));
    s.set(idx::kFilterKeytrack, 1);
    if (s.u() < 0.4) s.route(kModWheel, dest::kCutoff, 0.2 + 0.2 * s.u());
}

void phase_drift(Sound& s) {
    // LFO 2 is used when free, else a free LFO 1 is set up alike. With both in use, the routes
    // ride LFO 1 unchanged.
    int source = kLfo1;
    if (!s.uses(kLfo2)) {
        s.set(idx::kLfo2Rate, 0.05 * std::pow(12.0, s.j(s.u())));
        s.set(idx::kLfo2Shape, 3 * s.u() < 2 ? kSine : kTri);
        s.set(idx::kLfo2Delay, 0);
        s.set(idx::kLfo2Fade, 0);
        source = kLfo2;
    } else if (!s.uses(kLfo1)) {
        s.set(idx::kLfo1Rate, 0.05 * std::pow(12.0, s.j(s.u())));
        s.set(idx::kLfo1Shape, kSine);
        s.set(idx::kLfo1Sync, 0);
    }
    OpList targets = s.carriers();
    if (s.u() < 0.6) {
        const OpList direct = s.direct_modulators();
        if (!direct.empty()) targets = direct;
    }
    if (targets.empty()) return;
    const int at = static_cast<int>(s.rng().below(static_cast<uint32_t>(targets.count)));
    s.route(source, dest::op_phase(targets[at]), 0.25 + 0.45 * s.u());
    // A second route on the next target, wrapping round the list, runs with the opposite sign.
    if (targets.count >= 2 && s.u() < 0.6)
        s.route(source, dest::op_phase(targets[(at + 1) % targets.count]), -(0.25 + 0.45 * s.u()));
}

void octave_steps(Flavour f, Sound& s) {
    s.set(idx::kLfo1Shape, kPulse);
    static constexpr Weighted<int> divisions[] = {{6, 1}, {9, 3}, {10, 1}, {12, 2}};
    synced_rate(s, divisions);
    static constexpr Weighted<int> steps[] = {{12, 4}, {7, 1}, {24, 0.5f}};
    // Depth is the cube root of the step over 24: 12 semitones gives ∛0.5 ≈ 0.794, and 24 gives 1.
    const double depth = std::cbrt(s.rng().pick(steps) / 24.0);
    const OpList car = s.carriers();
    // Basses always step the global pitch. Other flavours with two or more carriers step one
    // carrier's pitch on a draw of 0.5 or more.
    if (f != Flavour::Bass && car.count >= 2 && s.u() >= 0.5)
        s.route(kLfo1, dest::op_pitch(s.any_of(car)), depth, kNoSrc, kUnipolar);
    else
        s.route(kLfo1, dest::kGlobalPitch, depth, kNoSrc, kUnipolar);
}

void gate(Sound& s) {
    s.set(idx::kLfo1Shape, kPulse);
    static constexpr Weighted<int> divisions[] = {{9, 2}, {11, 1}, {12, 3}, {14, 1}};
    synced_rate(s, divisions);
    const double depth = 0.75 + 0.25 * s.u();
    const OpList car = s.carriers();
    for (int i = 0; i < car.count; ++i)
        s.route(kLfo1, dest::op_level(car[i]), depth, kNoSrc, kUnipolar);
}

}  // namespace

void apply_extra(int extra, Flavour f, Sound& s) {
    // Case order matches the rows of kExtraWeights and kExtraPhrases; any other index changes
    // nothing.
    switch (extra) {
        case 0:
            return enveloped_filter(f, s);
        case 1:
            return swept_filter(f, s);
        case 2:
            return tuned_peak(f, s);
        case 3:
            return phase_drift(s);
        case 4:
            return octave_steps(f, s);
        case 5:
            return gate(s);
        default:
            return;
    }
}

Extras add_extras(Flavour f, Sound& s) {
    Extras chosen;
    const double u = s.u();
    // Draws under 0.4 give no extras, 0.4 to under 0.85 give one, and higher draws give two; 0.7
    // gives one.
    const int count = u < 0.4 ? 0 : (u - 0.4 < 0.45 ? 1 : 2);
    for (int n = 0; n < count; ++n) {
        Weighted<int> weights[kExtraCount];
        bool any = false;
        // Read afresh on each pass, so what the first extra set up can rule out extras for the
        // second.
        const bool filtered = s.get(idx::kFilterEnable) >= 0.5f;
        const bool lfo1 = s.uses(kLfo1);
        for (int e = 0; e < static_cast<int>(kExtraCount); ++e) {
            float w = kExtraWeights[static_cast<std::size_t>(e)][static_cast<std::size_t>(f)];
            for (uint8_t c : chosen)
                if (c == e) w = 0;
            // With the filter on, extras 0 to 2 are out; with LFO 1 in use, extras 4 and 5 are
            // out. Phase drift (3) is never excluded here.
            if (filtered && e <= 2) w = 0;
            if (lfo1 && e >= 4) w = 0;
            weights[e] = {e, w};
            any = any || w > 0;
        }
        // With no weight left the loop stops, so a patch can get fewer extras than were drawn.
        if (!any) break;
        const int extra = s.rng().pick(std::span<const Weighted<int>>(weights));
        chosen.push_back(static_cast<uint8_t>(extra));
        apply_extra(extra, f, s);
    }
    return chosen;
}

}  // namespace ostrel::randomiser
