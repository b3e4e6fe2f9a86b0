/*
 * Holds the twelve flavour recipes that turn a neutral start into a patch. Ten of them start from
 * a VoiceSpec in kSpecs, reached through voice_spec and passed to Sound::voice with the brightness
 * and envelope draws. Organ and FX pick their algorithm and set their operators themselves. Each
 * recipe draws its shared values first through draws, then its own features, and ends with
 * playable and space; FX ends with space alone. All draws come from the Sound's one generator, so
 * reordering any draw changes every later value for a seed.
 */
#include "ostrel/src/random/recipes.h"

#include <algorithm>
#include <cmath>

namespace ostrel::randomiser {

namespace {

namespace idx = engine::idx;

// Packs a ratio code from numerator, denominator (default 1) and fine value (default 0): r(3, 1,
// 50) is 3/1 with fine 50, and r(1, 2) is 1/2.
constexpr RatioCode r(int n, int d = 1, int f = 0) {
    return {static_cast<uint8_t>(n), static_cast<uint8_t>(d), static_cast<int8_t>(f)};
}
template <class T>
constexpr Weighted<T> w(T v, float weight = 1) {
    return {v, weight};
}

// ---- algorithms and ratios ----

constexpr Weighted<int> kBassAlgos[] = {{1, 2}, {3, 2}, {5, 1}, {7, 1}, {16, 1}, {17, 1}};
// Each flavour has three tables: algorithm numbers with weights, then ratio codes for carriers and
// for modulators. Bass carriers take 1/1 three times as often as 1/2.
constexpr Weighted<RatioCode> kBassCar[] = {w(r(1), 3), w(r(1, 2))};
constexpr Weighted<RatioCode> kBassMod[] = {w(r(1), 5), w(r(2), 2), w(r(1, 2)), w(r(3))};

constexpr Weighted<int> kKeysAlgos[] = {{5, 4}, {1, 1}, {3, 1}, {14, 1}, {6, 1}};
constexpr Weighted<RatioCode> kKeysCar[] = {w(r(1))};
constexpr Weighted<RatioCode> kKeysMod[] = {w(r(1), 4), w(r(2)), w(r(3))};

constexpr Weighted<int> kBellAlgos[] = {{5, 3}, {1, 1}, {28, 1}, {29, 2}, {30, 1}, {22, 1}};
constexpr Weighted<RatioCode> kBellCar[] = {w(r(1), 3), w(r(2)), w(r(1, 2))};
// Bell modulators favour ratios with a fine offset: 3/1 with fine 50 and 1/1 with fine 41 each
// carry weight 2.
constexpr Weighted<RatioCode> kBellMod[] = {w(r(3, 1, 50), 2), w(r(1, 1, 41), 2), w(r(2, 1, 76)),
                                            w(r(4, 1, 24)),    w(r(5, 1, 40)),    w(r(7, 2)),
                                            w(r(9, 4)),        w(r(11))};

constexpr Weighted<int> kMalletAlgos[] = {{5, 3}, {1, 1}, {28, 1}, {29, 1}};
constexpr Weighted<RatioCode> kMalletCar[] = {w(r(1), 4), w(r(2))};
constexpr Weighted<RatioCode> kMalletMod[] = {w(r(3)), w(r(4), 2), w(r(5)),
                                              w(r(7)), w(r(10)),   w(r(3, 1, 50))};

constexpr Weighted<int> kBrassAlgos[] = {{22, 2}, {18, 2}, {16, 2}, {1, 1}, {2, 1}, {3, 1}, {5, 1}};
constexpr Weighted<RatioCode> kBrassCar[] = {w(r(1))};
constexpr Weighted<RatioCode> kBrassMod[] = {w(r(1), 6), w(r(2)), w(r(1, 2))};

constexpr Weighted<int> kPluckAlgos[] = {{5, 2}, {1, 2}, {3, 1}, {7, 1}, {16, 1}};
constexpr Weighted<RatioCode> kPluckCar[] = {w(r(1), 4), w(r(2))};
constexpr Weighted<RatioCode> kPluckMod[] = {w(r(1), 3), w(r(2), 2), w(r(3), 2), w(r(5)),
                                             w(r(1, 2))};

constexpr Weighted<int> kLeadAlgos[] = {{1, 2}, {2, 1}, {3, 2}, {4, 1}, {7, 1}, {16, 1}, {18, 1}};
constexpr Weighted<RatioCode> kLeadCar[] = {w(r(1), 4), w(r(2))};
constexpr Weighted<RatioCode> kLeadMod[] = {w(r(1), 4), w(r(2), 2), w(r(3))};

constexpr Weighted<int> kPadAlgos[] = {{5, 3},  {1, 1},  {2, 1},  {3, 1},
                                       {22, 1}, {29, 1}, {31, 1}, {25, 1}};
constexpr Weighted<RatioCode> kPadCar[] = {w(r(1), 4), w(r(1, 2)), w(r(2))};
constexpr Weighted<RatioCode> kPadMod[] = {w(r(1), 4), w(r(2), 2), w(r(3)), w(r(1, 1, 50), 0.5f)};

constexpr Weighted<int> kEnsembleAlgos[] = {{1, 2}, {2, 1}, {5, 2}, {14, 1}, {15, 1}, {3, 1}};
constexpr Weighted<RatioCode> kEnsembleCar[] = {w(r(1), 4), w(r(1, 2)), w(r(2))};
constexpr Weighted<RatioCode> kEnsembleMod[] = {w(r(1), 4), w(r(2), 2), w(r(3), 0.5f)};

constexpr Weighted<int> kTextureAlgos[] = {{1, 1},  {3, 1},  {5, 1},  {7, 1},  {11, 1},
                                           {14, 1}, {16, 1}, {19, 1}, {21, 1}, {22, 1}};
constexpr Weighted<RatioCode> kTextureCar[] = {w(r(1), 3), w(r(1, 2)), w(r(2)), w(r(3, 2), 0.5f)};
constexpr Weighted<RatioCode> kTextureMod[] = {
    w(r(1)), w(r(2)), w(r(1, 1, 50)), w(r(2, 1, 33)), w(r(3, 2)), w(r(5, 4)), w(r(7), 0.5f)};

// ---- envelope shapes: R1, R2, R3, R4, L1, L2, L3, L4 ----

constexpr Range p(float v) {
    // One value gives a range with both ends equal.
    return {v, v};
}
constexpr Range p(float lo, float hi) {
    return {lo, hi};
}

// clang-format off
constexpr VoiceSpec kSpecs[] = {
    // Bass
    {kBassAlgos, kBassCar, kBassMod,
     {p(99), p(40, 60), p(25, 35), p(55, 70), p(99), p(95, 85), p(90, 70), p(0)},
     {p(99), p(45, 75), p(30, 45), p(55, 70), p(99), p(80, 55), p(70, 35), p(0)},
     p(64, 86), p(2, 6), p(5, 30), 4, 8, p(1, 3), p(3, 6), p(1, 3)},
    // Keys
    {kKeysAlgos, kKeysCar, kKeysMod,
     {p(99), p(25, 45), p(20, 35), p(50, 65), p(99), p(85, 65), p(0), p(0)},
     {p(99), p(35, 60), p(25, 40), p(50, 65), p(99), p(70, 40), p(0), p(0)},
     p(55, 82), p(0, 4), p(10, 40), 6, -4, p(1, 3), p(5, 7), p(2, 4)},
    // Bell
    {kBellAlgos, kBellCar, kBellMod,
     {p(99), p(18, 32), p(18, 30), p(28, 45), p(99), p(80, 55), p(0), p(0)},
     {p(99), p(25, 45), p(20, 35), p(30, 45), p(99), p(60, 30), p(0), p(0)},
     p(55, 80), p(0, 3), p(0, 25), 5, -3, p(1, 3), p(3, 6), p(2, 4)},
    // Mallet
    {kMalletAlgos, kMalletCar, kMalletMod,
     {p(99), p(30, 50), p(30, 45), p(45, 60), p(99), p(60, 30), p(0), p(0)},
     {p(99), p(60, 80), p(50, 60), p(50, 65), p(99), p(20, 0), p(0), p(0)},
     p(60, 85), p(0, 2), p(10, 35), 3, -2, p(2, 4), p(5, 7), p(3, 5)},
    // Brass
    {kBrassAlgos, kBrassCar, kBrassMod,
     {p(55, 75), p(40, 55), p(30, 40), p(45, 60), p(99), p(95, 92), p(90, 85), p(0)},
     {p(45, 70), p(35, 55), p(30, 40), p(45, 60), p(99), p(88, 80), p(82, 72), p(0)},
     p(68, 86), p(3, 6), p(5, 25), 7, 0, p(0, 2), p(2, 5), p(1, 3)},
    // Pluck
    {kPluckAlgos, kPluckCar, kPluckMod,
     {p(99), p(25, 50), p(25, 40), p(45, 65), p(99), p(75, 50), p(0), p(0)},
     {p(99), p(45, 75), p(35, 50), p(45, 65), p(99), p(40, 10), p(0), p(0)},
     p(60, 84), p(0, 5), p(5, 30), 5, -2, p(1, 3), p(4, 7), p(3, 5)},
    // Lead
    {kLeadAlgos, kLeadCar, kLeadMod,
     {p(85, 99), p(40, 60), p(30, 40), p(50, 65), p(99), p(97, 92), p(95, 88), p(0)},
     {p(80, 99), p(40, 65), p(30, 40), p(50, 65), p(99), p(90, 75), p(85, 65), p(0)},
     p(68, 88), p(3, 6), p(5, 25), 8, 6, p(0, 2), p(2, 5), p(1, 3)},
    // Pad
    {kPadAlgos, kPadCar, kPadMod,
     {p(25, 50), p(35, 50), p(25, 35), p(22, 35), p(99), p(97, 93), p(93, 88), p(0)},
     {p(20, 45), p(30, 45), p(20, 35), p(22, 35), p(95, 99), p(90, 82), p(85, 75), p(0)},
     p(50, 76), p(0, 4), p(0, 20), 8, 0, p(0, 2), p(1, 3), p(0, 2)},
    // Ensemble
    {kEnsembleAlgos, kEnsembleCar, kEnsembleMod,
     {p(45, 68), p(40, 55), p(30, 40), p(35, 50), p(99), p(97, 94), p(94, 90), p(0)},
     {p(40, 65), p(40, 55), p(30, 40), p(35, 50), p(99), p(92, 85), p(88, 80), p(0)},
     p(58, 80), p(2, 5), p(5, 25), 7, -5, p(0, 2), p(1, 4), p(0, 2)},
    // Texture
    {kTextureAlgos, kTextureCar, kTextureMod,
     {p(25, 60), p(30, 45), p(20, 35), p(22, 40), p(99), p(95, 85), p(90, 75), p(0)},
     {p(20, 55), p(20, 40), p(15, 30), p(22, 40), p(99), p(80, 60), p(70, 50), p(0)},
     p(55, 82), p(0, 5), p(0, 20), 12, 2, p(0, 2), p(1, 4), p(0, 2)},
};
// clang-format on

int base_level(int carriers, int offset) {
    // Fewer than one carrier counts as one. The level falls from 99 by 10·log10(n)/0.75, and the
    // offset is added before the cap at 99. One carrier gives 99. Two give 99 − 4.01 → 95, plus
    // offset 2 → 97. Four give 91 + 2 → 93, and six give 89 + 2 → 91.
    const int n = std::max(carriers, 1);
    return std::min(
        static_cast<int>(std::round(99.0 - 10.0 * std::log10(static_cast<double>(n)) / 0.75)) +
            offset,
        99);
}

// The uniform values every recipe draws first: brightness, envelope position, a spread or
// modulation amount, the effects amount, and (Pad, Texture) a stack spread.
struct Draws {
    double b, x, s, a, p;
};
Draws draws(Sound& s, bool five) {
    Draws d{};
    d.b = s.u();
    d.x = s.u();
    d.s = s.u();
    // p is drawn before a, so Pad and Texture take their effects amount from a later draw than the
    // other recipes. The order b, x, s, p, a fixes every patch a seed makes.
    if (five) d.p = s.u();
    d.a = s.u();
    return d;
}

const VoiceSpec& spec(Flavour f) {
    // voice_spec returns null for Organ and FX, so this is called only from the ten recipes that
    // have a spec.
    return *voice_spec(f);
}

void bass(Sound& s) {
    const Draws d = draws(s, false);
    s.voice(spec(Flavour::Bass), d.b, d.x);
    if (s.u() < 0.6) s.solo(0.5, 0.35);
    // One voice when the draw is under 0.8, else two.
    const int voices = 5 * s.u() < 4 ? 1 : 2;
    s.stack(voices, 3 + 6 * s.u(), 0.3);
    // On a draw under 0.25 the mod envelope gets a decay from 120 and no sustain, then the
    // low-pass is set from the brightness draw.
    if (s.u() < 0.25) {
        s.set(idx::kModEnvD, 120 + 480 * s.u());
        s.set(idx::kModEnvS, 0);
        s.low_pass(d.b, 700, 3500, 0.6);
    }
    // The chance of env_brightens grows with the spread draw d.s, which the call also takes.
    if (s.u() < 0.5 * d.s) s.env_brightens(d.s, 2, 200);
    s.playable(0.7, 0.2);
    s.space(0.6 * d.a, 1, 1, 0.5);
}

void keys(Sound& s) {
    const Draws d = draws(s, false);
    s.voice(spec(Flavour::Keys), d.b, d.x);
    const OpList direct = s.direct_modulators();
    // On a draw under 0.7, one direct modulator takes a ratio from the tine table, 14/1 most
    // often. Its level becomes 45 + 21·j(d.b), rounded, and its velocity sensitivity 7.
    if (!direct.empty() && s.u() < 0.7) {
        const int m = s.any_of(direct);
        static constexpr Weighted<int> tine[] = {{14, 3}, {7, 1}, {11, 1}, {19, 1}, {15, 1}};
        s.ratio(m, r(s.rng().pick(tine)));
        s.set_op(m, OpField::Level, std::round(45 + 21 * s.j(d.b)));
        s.set_op(m, OpField::EgR2, std::round(55 + 20 * s.u()));
        s.set_op(m, OpField::EgL2, 0);
        s.set_op(m, OpField::VelSens, 7);
    }
    static constexpr Weighted<int> voices[] = {{1, 3}, {2, 2}, {3, 1}};
    const int v = s.rng().pick(voices);
    s.stack(v, 4 + 8 * s.j(d.s), d.s);
    if (s.u() < 0.3) s.slow_shimmer(0.4);
    s.playable(0.5, 0.2);
    s.space(d.a, 2, 1, 2);
}

void bell(Sound& s) {
    const Draws d = draws(s, false);
    s.voice(spec(Flavour::Bell), d.b, d.x);
    const OpList car = s.carriers();
    // At least two carriers are needed, so the last is not the only one. On a draw under 0.4 the
    // last carrier moves to a ratio of 2 plus below(3), and its EgL2 goes to 0.
    if (car.count >= 2 && s.u() < 0.4) {
        const int c = car[car.count - 1];
        s.ratio(c, r(2 + static_cast<int>(s.rng().below(3))));
        s.set_op(c, OpField::EgR2, std::round(40 + 20 * s.u()));
        s.set_op(c, OpField::EgL2, 0);
    }
    if (s.u() < 0.6 * d.s) s.slow_shimmer(d.s);
    // One voice when the draw is under 0.75, else two.
    s.stack(4 * s.u() < 3 ? 1 : 2, 5, 0.6);
    s.playable(0.6, 0.2);
    s.space(0.3 + 0.7 * d.a, 4, 1, 0.5);
}

void mallet(Sound& s) {
    const Draws d = draws(s, false);
    s.voice(spec(Flavour::Mallet), d.b, d.x);
    // The chance grows with d.s: 0.35 at d.s = 0 and 0.65 at d.s = 1. A sine LFO 1 is routed with
    // negative depth to the levels of at most three carriers, with kModWheel where other routes
    // pass kNoSrc.
    if (s.u() < 0.35 + 0.3 * d.s) {
        s.set(idx::kLfo1Shape, kSine);
        s.set(idx::kLfo1Rate, 3.5 + 3.5 * s.u());
        const double e = -(0.2 + 0.3 * s.j(d.s));
        const OpList car = s.carriers();
        for (int i = 0; i < std::min(car.count, 3); ++i)
            s.route(kLfo1, dest::op_level(car[i]), e, kModWheel);
    }
    s.set(idx::kStackDensity, 0);
    s.playable(0.6, 0.1);
    s.space(0.2 + 0.8 * d.a, 3, 1, 0.5);
}

void organ(Sound& s) {
    const Draws d = draws(s, false);
    static constexpr Weighted<int> algos[] = {{32, 3}, {31, 1}, {25, 1}};
    // Organ builds its own voice from algorithm 32, 31 or 25, weighted 3:1:1.
    s.set_algorithm(s.rng().pick(algos));
    const OpList car = s.carriers();
    // Carrier level comes from base_level with offset 2: two carriers give 97.
    const int c = base_level(car.count, 2);
    constexpr EnvShape shape{p(95, 99), p(99), p(99), p(70, 85), p(99), p(99), p(99), p(0)};
    // A mutable table: each ratio used is zeroed below, so no two carriers share one. 1/1 starts
    // at weight 0 because only the first carrier takes it.
    Weighted<RatioCode> drawbars[] = {w(r(1, 2), 2), w(r(1), 0),    w(r(3, 2), 1.5f),
                                      w(r(2), 2),    w(r(3), 1.5f), w(r(4), 1.5f),
                                      w(r(5), 0.7f), w(r(6), 0.7f), w(r(8), 1)};
    for (int i = 0; i < car.count; ++i) {
        const int op = car[i];
        RatioCode code = r(1);
        // Carriers after the first draw from what remains; eight ratios start with weight.
        if (i > 0) code = s.rng().pick(std::span<const Weighted<RatioCode>>(drawbars));
        for (auto& bar : drawbars)
            if (bar.value == code) bar.weight = 0;
        s.ratio(op, code);
        if (i == 0)
            s.set_op(op, OpField::Level, c);
        else
            s.set_op(op, OpField::Level, std::round(c - 18 + 18 * s.j(d.b)));
        s.eg(op, shape, 0.5);
        // Detune is 100 plus round(6u − 3): a draw of 0.25 gives round(−1.5) = −2, so 98.
        s.set_op(op, OpField::Detune, std::round(6 * s.u() - 3) + 100);
    }
    static constexpr Weighted<RatioCode> mod_ratios[] = {w(r(1), 2), w(r(2)), w(r(3))};
    const OpList mods = s.modulators();
    for (int i = 0; i < mods.count; ++i) {
        s.ratio(mods[i], s.rng().pick(mod_ratios));
        s.set_op(mods[i], OpField::Level, std::round(40 + 30 * s.j(d.b)));
        s.set_op(mods[i], OpField::EgR1, 99);
    }
    // Feedback and the modulator levels above both follow the brightness draw d.b.
    s.set(idx::kFeedback, 3 * s.j(d.b));
    // On a draw under 0.4 the last carrier gets EgL2 and EgL3 at 0 and velocity sensitivity 2. The
    // emptiness check covers a carrier list with nothing in it.
    if (s.u() < 0.4 && !car.empty()) {
        const int last = car[car.count - 1];
        s.set_op(last, OpField::EgR2, std::round(55 + 15 * s.u()));
        s.set_op(last, OpField::EgL2, 0);
        s.set_op(last, OpField::EgL3, 0);
        s.set_op(last, OpField::VelSens, 2);
    }
    bool vibrato = false;
    if (s.u() < 0.5) {
        const double semitones = 0.1 + 0.1 * s.u();
        s.vibrato(false, semitones, 5.8 + 1.2 * s.u(), 0, 0);
        vibrato = true;
    }
    const double rotary = d.s;
    // The chance is 0.3 + 0.4·d.s. LFO 1 pans at most three carriers, the second with the opposite
    // sign.
    if (s.u() < 0.3 + 0.4 * rotary) {
        s.set(idx::kLfo1Rate, 0.7 + 5.8 * s.u());
        const double e = 0.3 + 0.5 * s.j(rotary);
        for (int i = 0; i < std::min(car.count, 3); ++i)
            s.route(kLfo1, dest::op_pan(car[i]), i == 1 ? -e : e);
    }
    s.set(idx::kStackDensity, 0);
    s.playable(0.3, 0.1);
    // space takes 1 as its last argument with vibrato and 3 without.
    s.space(d.a, 2, 0.3, vibrato ? 1 : 3);
}

void brass(Sound& s) {
    const Draws d = draws(s, false);
    s.voice(spec(Flavour::Brass), d.b, d.x);
    if (s.u() < 0.6) {
        s.set(idx::kPegDepth, 12);
        // Pitch envelope level 1 is 99 plus round(6u − 9): u = 0.5 gives 99 − 6 = 93, while the
        // other levels stay at 99.
        s.set(idx::kPegL1, std::round(6 * s.u() - 9) + 99);
        s.set(idx::kPegR1, 70 + 20 * s.u());
        // kPegR1 + 1 is the second rate.
        s.set(idx::kPegR1 + 1, 70 + 15 * s.u());
        for (std::size_t l = 1; l < 4; ++l) s.set(idx::kPegL1 + l, 99);
    }
    if (s.u() < 0.2) s.solo(0.5, 0.3);
    {
        // Brass always gets vibrato, with its delay drawn from 250 and its fade from 300.
        const double semitones = 0.12 + 0.18 * s.u();
        const double rate = 4.8 + 1.2 * s.u();
        const double delay = 250 + 450 * s.u();
        const double fade = 300 + 600 * s.u();
        s.vibrato(false, semitones, rate, delay, fade);
    }
    if (s.u() < 0.6 * d.s) s.env_brightens(d.s, 60, 500);
    static constexpr Weighted<int> voices[] = {{1, 2}, {2, 2}, {3, 1}};
    const int v = s.rng().pick(voices);
    s.stack(v, 5 + 7 * s.u(), 0.5);
    s.playable(0.5, 0.8);
    s.space(d.a, 3, 1, 0.3);
}

void pluck(Sound& s) {
    const Draws d = draws(s, false);
    s.voice(spec(Flavour::Pluck), d.b, d.x);
    // One voice on a draw under 0.6, else two.
    const int v = 5 * s.u() < 3 ? 1 : 2;
    s.stack(v, 3 + 7 * s.j(d.s), d.s);
    s.playable(0.6, 0.1);
    s.space(d.a, 2, 2, 0.5);
}

void lead(Sound& s) {
    const Draws d = draws(s, false);
    s.voice(spec(Flavour::Lead), d.b, d.x);
    // Lead calls solo on a draw under 0.75, more often than any other recipe.
    if (s.u() < 0.75) s.solo(0.6, 0.5);
    {
        const double semitones = 0.15 + 0.2 * s.u();
        const double rate = 4.8 + 1.6 * s.u();
        const double delay = 150 + 450 * s.u();
        const double fade = 200 + 500 * s.u();
        s.vibrato(false, semitones, rate, delay, fade);
    }
    static constexpr Weighted<int> voices[] = {{1, 3}, {2, 2}, {3, 1}, {4, 1}};
    const int v = s.rng().pick(voices);
    s.stack(v, 5 + 11 * s.j(d.s), d.s);
    // On a draw under 0.2, mod envelope decay and sustain are set before the low-pass is set from
    // d.b.
    if (s.u() < 0.2) {
        s.set(idx::kModEnvD, 200 + 700 * s.u());
        s.set(idx::kModEnvS, 0.2 + 0.4 * s.u());
        s.low_pass(d.b, 900, 6000, 0.4);
    }
    s.playable(0.5, 0.8);
    s.space(d.a, 1, 3, 0.5);
}

void pad(Sound& s) {
    // Pad takes five draws; d.p sets its stack below.
    const Draws d = draws(s, true);
    s.voice(spec(Flavour::Pad), d.b, d.x);
    // The shimmer chance grows from 0.3 at d.s = 0 to 0.8 at d.s = 1.
    if (s.u() < 0.3 + 0.5 * d.s) s.slow_shimmer(d.s);
    if (s.u() < 0.5 * d.s) {
        const double attack = 400 + 1600 * s.u();
        s.env_brightens(d.s, attack, 800 + 2200 * s.u());
    }
    {
        const double semitones = 0.05 + 0.1 * s.u();
        // Vibrato delay 600 and fade 1500 are fixed for pads.
        s.vibrato(false, semitones, 3.5 + 2 * s.u(), 600, 1500);
    }
    // Pads never take one voice: 2, 3, 4 or 6 voices, weighted 1:2:2:1.
    static constexpr Weighted<int> voices[] = {{2, 1}, {3, 2}, {4, 2}, {6, 1}};
    const int v = s.rng().pick(voices);
    s.stack(v, 6 + 12 * s.j(d.p), d.p);
    // On a draw under 0.25 a slow mod envelope is set, then the low-pass from d.b.
    if (s.u() < 0.25) {
        s.set(idx::kModEnvA, 300 + 1700 * s.u());
        s.set(idx::kModEnvD, 1000 + 2000 * s.u());
        s.set(idx::kModEnvS, 0.3 + 0.5 * s.u());
        s.low_pass(d.b, 500, 5000, 0.4);
    }
    s.playable(0.6, 0.3);
    s.space(0.35 + 0.65 * d.a, 4, 2, 1);
}

void ensemble(Sound& s) {
    const Draws d = draws(s, false);
    s.voice(spec(Flavour::Ensemble), d.b, d.x);
    {
        const double semitones = 0.08 + 0.12 * s.u();
        const double rate = 4.5 + 1.5 * s.u();
        s.vibrato(false, semitones, rate, 200 + 400 * s.u(), 800);
    }
    // Three to six voices, weighted 2:2:1:1.
    static constexpr Weighted<int> voices[] = {{3, 2}, {4, 2}, {5, 1}, {6, 1}};
    const int v = s.rng().pick(voices);
    s.stack(v, 8 + 10 * s.j(d.s), d.s);
    s.playable(0.5, 0.5);
    s.space(0.3 + 0.7 * d.a, 4, 1, 1);
}

void texture(Sound& s) {
    const Draws d = draws(s, true);
    s.voice(spec(Flavour::Texture), d.b, d.x);
    const OpList mods = s.modulators();
    // On a draw under 0.4, one modulator switches to a fixed frequency of 40 Hz times a power of
    // 75.
    if (!mods.empty() && s.u() < 0.4) {
        const int m = s.any_of(mods);
        s.set_op(m, OpField::RatioMode, 1);
        s.set_op(m, OpField::FixedHz, 40 * std::pow(75.0, s.j(s.u())));
    }
    s.slow_shimmer(d.s);
    // LFO 2's rate and shape are set after slow_shimmer, so these values stand, and the rate
    // follows d.s.
    s.set(idx::kLfo2Rate, 0.05 * std::pow(30.0, s.j(d.s)));
    static constexpr Weighted<int> shapes[] = {
        {kSine, 2}, {kTri, 1}, {kSampleHold, 1}, {kSawDown, 0.5f}};
    s.set(idx::kLfo2Shape, s.rng().pick(shapes));
    // LFO 2 then moves either a modulator's pitch or its level, half and half. The pitch depth is
    // ∛((0.1 + 0.9·j)/24): j = 1 gives ∛(1/24) ≈ 0.347.
    if (!mods.empty()) {
        const int m = s.any_of(mods);
        if (s.u() < 0.5)
            s.route(kLfo2, dest::op_pitch(m), std::cbrt((0.1 + 0.9 * s.j(d.s)) / 24.0));
        else
            s.route(kLfo2, dest::op_level(m), 0.2 + 0.4 * s.j(d.s));
    }
    // On a draw under 0.5 a slow mod envelope drives the feedback.
    if (s.u() < 0.5) {
        s.set(idx::kModEnvA, 500 + 2500 * s.u());
        s.set(idx::kModEnvD, 1000 + 3000 * s.u());
        s.set(idx::kModEnvS, 0.2 + 0.5 * s.u());
        s.route(kModEnv, dest::kFeedback, 0.15 + 0.25 * s.u());
    }
    static constexpr Weighted<int> voices[] = {{1, 1}, {2, 2}, {3, 2}, {4, 1}};
    const int v = s.rng().pick(voices);
    s.stack(v, 5 + 20 * s.j(d.p), d.p);
    // On a draw under 0.3 the filter is turned on directly, low-pass when 3u < 2, and a slow LFO 1
    // sweeps its cutoff.
    if (s.u() < 0.3) {
        s.set(idx::kLfo1Rate, 0.05 + 0.35 * s.u());
        s.set(idx::kFilterEnable, 1);
        const int mode = 3 * s.u() < 2 ? kLP : kBP;
        s.set(idx::kFilterMode, mode);
        const double jb = s.j(d.b);
        // j(d.b) = 1 would give 600 × 8.333333 ≈ 5000 Hz for the low-pass and 400 × 3.75 = 1500 Hz
        // for the band-pass.
        s.set(idx::kFilterCutoff,
              mode == kLP ? 600 * std::pow(8.333333, jb) : 400 * std::pow(3.75, jb));
        // An untracked band-pass two or three octaves above the fundamental of a low note
        // leaves little to hear: it is kept around the loudest carrier and follows the keys.
        s.keep_carrier_in_band();
        s.set(idx::kFilterResonance, 0.1 + 0.25 * s.u());
        s.route(kLfo1, dest::kCutoff, 0.2 + 0.2 * s.u());
    }
    s.playable(0.5, 0.3);
    s.space(0.4 + 0.6 * d.a, 3, 3, 1.5);
}

void fx(Sound& s) {
    const Draws d = draws(s, false);
    // FX takes any algorithm: 1 plus below(32).
    s.set_algorithm(1 + static_cast<int>(s.rng().below(32)));
    const OpList car = s.carriers();
    // Carrier level comes from base_level with offset 3; each carrier then sits at 6 below it plus
    // 6u, rounded.
    const int c = base_level(car.count, 3);
    static constexpr Weighted<int> nums[] = {{1, 4}, {2, 2},  {3, 2},     {5, 1},
                                             {7, 1}, {11, 1}, {16, 0.5f}, {24, 0.5f}};
    static constexpr Weighted<int> dens[] = {{1, 4}, {2, 1}, {3, 0.5f}, {4, 0.5f}};
    for (int op = 1; op <= 6; ++op) {
        const bool carrier = car.contains(op);
        const int n = s.rng().pick(nums);
        const int den = s.rng().pick(dens);
        // Fine is nonzero only on a draw under 0.4.
        const int fine = s.u() < 0.4 ? s.rng().between(0, 99) : 0;
        s.ratio(op, r(n, den, fine));
        if (s.u() < 0.2) {
            // On a draw under 0.2 the operator goes fixed at f0 × (4000/f0)^j. j = 0 gives f0 (100
            // Hz for carriers, 20 Hz for modulators), and j = 1 gives 4000 Hz.
            const double f0 = carrier ? 100 : 20;
            s.set_op(op, OpField::RatioMode, 1);
            s.set_op(op, OpField::FixedHz, f0 * std::pow(4000 / f0, s.j(s.u())));
        }
        s.set_op(op, OpField::EgR1, s.rng().between(30, 99));
        s.set_op(op, OpField::EgR2, s.rng().between(15, 80));
        s.set_op(op, OpField::EgR3, s.rng().between(10, 70));
        s.set_op(op, OpField::EgR4, s.rng().between(20, 70));
        s.set_op(op, OpField::EgL1, 99);
        s.set_op(op, OpField::EgL2, s.rng().between(30, 99));
        s.set_op(op, OpField::EgL3, s.rng().between(0, 99));
        s.set_op(op, OpField::EgL4, 0);
        if (carrier)
            s.set_op(op, OpField::Level, std::round(c - 6 + 6 * s.u()));
        else
            s.set_op(op, OpField::Level, std::round(50 + 45 * s.j(d.b)));
    }
    // Feedback comes from between(0, 7); safe's cap of 6 does not apply to FX.
    s.set(idx::kFeedback, s.rng().between(0, 7));
    if (s.u() < 0.5) {
        // On a draw under 0.5 the pitch envelope gets depth 12 + 36u. Three levels come from
        // between(0, 198) and the fourth is 99. All four rates come from the one value j(d.x).
        s.set(idx::kPegDepth, 12 + 36 * s.u());
        for (std::size_t l = 0; l < 3; ++l) s.set(idx::kPegL1 + l, s.rng().between(0, 198));
        s.set(idx::kPegL1 + 3, 99);
        for (std::size_t r4 = 0; r4 < 4; ++r4)
            s.set(idx::kPegR1 + r4, std::round(20 + 60 * s.j(d.x)));
    }
    s.set(idx::kLfo1Shape, s.rng().below(6));
    s.set(idx::kLfo1Rate, 0.1 * std::pow(200.0, s.j(s.u())));
    s.set(idx::kLfo2Shape, s.rng().below(6));
    s.set(idx::kLfo2Rate, 0.1 * std::pow(200.0, s.j(s.u())));
    s.set(idx::kModEnvA, 2000 * s.u());
    s.set(idx::kModEnvD, 50 + 2950 * s.u());
    s.set(idx::kModEnvS, s.u());
    // floor(5u) gives 0 to 4 random routes when u is under 1.
    const int routes = static_cast<int>(std::floor(5 * s.u()));
    for (int i = 0; i < routes; ++i) {
        const int source = 1 + static_cast<int>(s.rng().below(kSourceCount));
        // Envelope-rate destinations are drawn again: a route could slow a release down to
        // minutes, and the note would seem stuck.
        int destination = 1 + static_cast<int>(s.rng().below(kDestCount));
        while (destination >= dest::kGlobalEgRate)
            destination = 1 + static_cast<int>(s.rng().below(kDestCount));
        // Depth 2u − 1 may be negative.
        s.route(source, destination, 2 * s.u() - 1);
    }
    if (s.u() < 0.5) s.solo(0.5, 0.4);
    // 1 to 4 voices, from one step mod 4.
    const int v = 1 + static_cast<int>(s.rng().step() % 4);
    s.stack(v, 5 + 35 * s.u(), 0.8);
    // On a draw under 0.4 a filter in any of four modes is enabled. At j = 1 the low-pass and
    // notch range reaches 8000 Hz, the other two 1500 Hz.
    if (s.u() < 0.4) {
        s.set(idx::kFilterEnable, 1);
        const int mode = static_cast<int>(s.rng().below(4));
        s.set(idx::kFilterMode, mode);
        const double ju = s.j(s.u());
        s.set(idx::kFilterCutoff, mode == kLP || mode == kNotch ? 300 * std::pow(26.666666, ju)
                                                                : 300 * std::pow(5.0, ju));
        // Drawn without regard to where the carriers sound: a low-pass far below a carrier
        // at 16 or 24 times the note, or a high-pass far above one at a quarter of it, would
        // leave nothing to hear.
        s.keep_carrier_in_band();
        s.set(idx::kFilterResonance, 0.7 * s.u());
        if (s.u() < 0.5) {
            static constexpr Weighted<int> shapes[] = {{kSampleHold, 2}, {kPulse, 1}, {kSine, 1}};
            s.set(idx::kLfo1Shape, s.rng().pick(shapes));
            s.route(kLfo1, dest::kCutoff, 0.2 + 0.4 * s.u());
        }
    }
    s.space(d.a, 2, 2, 1);
}

}  // namespace

// kSpecs has its own order, which skips Organ, so its indices differ from the enum's from Brass
// on; Organ and FX have no spec.
const VoiceSpec* voice_spec(Flavour f) {
    switch (f) {
        case Flavour::Bass:
            return &kSpecs[0];
        case Flavour::Keys:
            return &kSpecs[1];
        case Flavour::Bell:
            return &kSpecs[2];
        case Flavour::Mallet:
            return &kSpecs[3];
        case Flavour::Brass:
            return &kSpecs[4];
        case Flavour::Pluck:
            return &kSpecs[5];
        case Flavour::Lead:
            return &kSpecs[6];
        case Flavour::Pad:
            return &kSpecs[7];
        case Flavour::Ensemble:
            return &kSpecs[8];
        case Flavour::Texture:
            return &kSpecs[9];
        case Flavour::Organ:
        case Flavour::FX:
            return nullptr;
    }
    // Reached only for a value outside the enum.
    return nullptr;
}

void run_recipe(Flavour f, Sound& s) {
    // Each flavour maps to its recipe; a value outside the enum does nothing.
    switch (f) {
        case Flavour::Bass:
            return bass(s);
        case Flavour::Keys:
            return keys(s);
        case Flavour::Bell:
            return bell(s);
        case Flavour::Mallet:
            return mallet(s);
        case Flavour::Organ:
            return organ(s);
        case Flavour::Brass:
            return brass(s);
        case Flavour::Pluck:
            return pluck(s);
        case Flavour::Lead:
            return lead(s);
        case Flavour::Pad:
            return pad(s);
        case Flavour::Ensemble:
            return ensemble(s);
        case Flavour::Texture:
            return texture(s);
        case Flavour::FX:
            return fx(s);
    }
}

}  // namespace ostrel::randomiser
