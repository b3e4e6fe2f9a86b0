/*
 * Writes the table values of one random patch, each through its parameter's clamp, drawing every
 * random choice from the seed's `Rng` and appending matrix routes at `next_slot`. `set_algorithm`
 * stores the routing that `carriers`, `direct_modulators` and `modulators` read, so `voice` calls
 * it before any operator work, and the filter and modulation helpers rely on it too. Each helper
 * consumes draws in a fixed order, so reordering or adding a draw changes what a given seed
 * builds. Effects come last through `space`, which picks up to two of reverb, delay and phaser.
 */
#include "ostrel/src/random/sound.h"

#include <algorithm>
#include <cmath>

namespace ostrel::randomiser {

namespace idx = engine::idx;
using engine::MatrixField;

// Bit op−1 of `carrier_mask` marks operator op as a carrier; the list comes out in ascending
// operator order, e.g. mask 0b000101 gives operators 1 and 3.
OpList carriers_of(const engine::Algorithm& a) {
    OpList list;
    for (int op = 1; op <= 6; ++op)
        if ((a.carrier_mask >> (op - 1)) & 1) list.push(op);
    return list;
}

// A non-carrier counts when some pair has it as first entry and a carrier as second; the break
// keeps an operator with several such pairs from being listed twice.
OpList direct_modulators_of(const engine::Algorithm& a) {
    OpList list;
    for (int op = 1; op <= 6; ++op) {
        if ((a.carrier_mask >> (op - 1)) & 1) continue;
        for (int p = 0; p < a.pair_count; ++p) {
            const int target = a.pairs[p][1];
            if (a.pairs[p][0] == op && ((a.carrier_mask >> (target - 1)) & 1)) {
                list.push(op);
                break;
            }
        }
    }
    return list;
}

// The complement of `carriers()` over operators 1..6, in ascending order.
OpList Sound::modulators() const {
    OpList list;
    for (int op = 1; op <= 6; ++op)
        if (!((routing.carrier_mask >> (op - 1)) & 1)) list.push(op);
    return list;
}

// d in [0, 1) moves x within [x − 0.1, x + 0.1); e.g. x 0.95 with d 0.9 gives 1.03, clamped to
// 1.0.
double Sound::j(double x) {
    const double d = u();
    return std::clamp(x + 0.2 * d - 0.1, 0.0, 1.0);
}

void Sound::set(std::size_t index, double v) {
    values[index] = PARAMS[index].clamp(static_cast<float>(v));
}

// The clamped algorithm number is stored 0-based, while `routing` is looked up by the 1-based
// number.
void Sound::set_algorithm(int a) {
    a = engine::clamp_algorithm(a);
    set(idx::kAlgo, a - 1);
    routing = engine::algorithm_record(a);
}

// Writes every field of the slot, so earlier contents are replaced; the scale curve is always
// linear and depth is held to −1..1 before the parameter clamp.
void Sound::slot(int i, int source, int destination, int scale_by, int curve, double depth) {
    set(slot_field(i, MatrixField::On), 1);
    set(slot_field(i, MatrixField::Source), source);
    set(slot_field(i, MatrixField::Dest), destination);
    set(slot_field(i, MatrixField::Curve), curve);
    set(slot_field(i, MatrixField::ScaleBy), scale_by);
    set(slot_field(i, MatrixField::ScaleCurve), kLin);
    set(slot_depth(i), std::clamp(depth, -1.0, 1.0));
}

// Slots fill in order from `next_slot`; once all are taken the route is dropped without any
// signal.
void Sound::route(int source, int destination, double depth, int scale_by, int curve) {
    if (next_slot >= static_cast<int>(idx::kMatrixSlots)) return;
    slot(next_slot++, source, destination, scale_by, curve, depth);
}

// Numerator and denominator are stored minus one and fine plus 100, e.g. {3, 2, −5} gives Num 2,
// Denom 1, Fine 95.
void Sound::ratio(int op, RatioCode code) {
    set_op(op, OpField::Num, code.n - 1);
    set_op(op, OpField::Denom, code.d - 1);
    set_op(op, OpField::Fine, 100 + code.f);
}

// Each of the eight fields draws its own j(x), so rates and levels scatter independently; with lo
// 90, hi 20 and jx 0.5 the field gets 55, and x near 1 lands near hi even on a downward pair.
void Sound::eg(int op, const EnvShape& shape, double x) {
    constexpr OpField fields[8] = {OpField::EgR1, OpField::EgR2, OpField::EgR3, OpField::EgR4,
                                   OpField::EgL1, OpField::EgL2, OpField::EgL3, OpField::EgL4};
    for (std::size_t f = 0; f < 8; ++f) {
        const double jx = j(x);
        set_op(op, fields[f], std::round(shape[f].lo + (shape[f].hi - shape[f].lo) * jx));
    }
}

// A slot counts only while on and with non-zero depth, and the source may appear either as Source
// or as ScaleBy.
bool Sound::uses(int source) const {
    for (int s = 0; s < static_cast<int>(idx::kMatrixSlots); ++s) {
        if (values[slot_field(s, MatrixField::On)] < 0.5f || values[slot_depth(s)] == 0.0f)
            continue;
        if (values[slot_field(s, MatrixField::Source)] == static_cast<float>(source) ||
            values[slot_field(s, MatrixField::ScaleBy)] == static_cast<float>(source))
            return true;
    }
    return false;
}

// The >= lets a later carrier win a tie; an algorithm without carriers yields operator 1.
int Sound::loudest_carrier() const {
    const OpList car = carriers();
    int loudest = car.empty() ? 1 : car[0];
    for (int i = 0; i < car.count; ++i)
        if (op(car[i], OpField::Level) >= op(loudest, OpField::Level)) loudest = car[i];
    return loudest;
}

double Sound::loudest_carrier_hz() const {
    const int c = loudest_carrier();
    if (op(c, OpField::RatioMode) >= 0.5f) return op(c, OpField::FixedHz);
    // Ratio frequency is (Num + 1 + (Fine − 100)/100) / (Denom + 1) of middle C, e.g. Num 1, Fine
    // 100, Denom 0 gives 2 × 261.63 = 523.26 Hz.
    const double n = op(c, OpField::Num) + 1 + (op(c, OpField::Fine) - 100) / 100.0;
    return 261.63 * n / (op(c, OpField::Denom) + 1);
}

void Sound::keep_carrier_in_band() {
    if (get(idx::kFilterEnable) < 0.5f) return;
    const int mode = static_cast<int>(std::lround(get(idx::kFilterMode)));
    const double f = loudest_carrier_hz();
    // Key tracking is referred to MIDI note 12: middle C is four octaves above it.
    double k = get(idx::kFilterKeytrack);
    double at_middle_c = get(idx::kFilterCutoff) * std::exp2(4 * k);
    // Example: carrier 523.26 Hz, stored cutoff 100, keytrack 0.5 gives 400 Hz at middle C, raised
    // to 784.89, then stored as 784.89 / 2 = 392.4.
    if (mode == kLP) at_middle_c = std::max(at_middle_c, 1.5 * f);
    if (mode == kHP) at_middle_c = std::min(at_middle_c, f / 1.5);
    if (mode == kBP) {
        at_middle_c = std::clamp(at_middle_c, f / 2, 2 * f);
        // Keytrack is changed before the final division so the stored cutoff is referred to the
        // new tracking amount.
        if (op(loudest_carrier(), OpField::RatioMode) < 0.5f) {
            k = 1;
            set(idx::kFilterKeytrack, k);
        }
    }
    set(idx::kFilterCutoff, at_middle_c / std::exp2(4 * k));
}

namespace {
// The range bounds are truncated to whole numbers before drawing.
int whole_in(Rng& rng, Range r) {
    return rng.between(static_cast<int>(r.lo), static_cast<int>(r.hi));
}
}  // namespace

void Sound::voice(const VoiceSpec& spec, double b, double x) {
    set_algorithm(rng_.pick(spec.algorithms));
    const OpList car = carriers();
    const OpList direct = direct_modulators();
    const int n = std::max(car.count, 1);
    // Carrier base level falls with carrier count, e.g. two carriers give 99 − 4.01 → 95 before
    // `level_offset`, and the result never exceeds 99.
    const int o = std::min(
        static_cast<int>(std::round(99.0 - 10.0 * std::log10(static_cast<double>(n)) / 0.75)) +
            spec.level_offset,
        99);

    RatioCode first{};
    for (int i = 0; i < car.count; ++i) {
        const int c = car[i];
        RatioCode r;
        if (i == 0)
            r = first = rng_.pick(spec.carrier_ratios);
        else
            r = u() < 0.6 ? first : rng_.pick(spec.carrier_ratios);
        ratio(c, r);
        // Carrier levels land in o − 3..o.
        set_op(c, OpField::Level, std::round(o - 3 + 3 * u()));
        eg(c, spec.carrier_env, x);
        set_op(c, OpField::VelSens, whole_in(rng_, spec.carrier_vel));
        // Only carriers after the first are detuned, by up to ±detune around the stored centre
        // 100.
        if (i > 0 && spec.detune > 0)
            set_op(c, OpField::Detune, std::round(2 * spec.detune * u() - spec.detune) + 100);
    }
    const OpList mods = modulators();
    for (int i = 0; i < mods.count; ++i) {
        const int m = mods[i];
        ratio(m, rng_.pick(spec.modulator_ratios));
        // Modulators that do not feed a carrier directly get their level range lowered by 8.
        const double f = direct.contains(m) ? 0.0 : 8.0;
        const double lo = spec.modulator_level.lo - f, hi = spec.modulator_level.hi - f;
        set_op(m, OpField::Level, std::round(lo + (hi - lo) * j(b)));
        eg(m, spec.modulator_env, x);
        set_op(m, OpField::VelSens, whole_in(rng_, spec.modulator_vel));
        set_op(m, OpField::KsRDepth, whole_in(rng_, spec.ks_r_depth));
    }
    // Keyboard rate scaling is drawn for all six operators, carriers and modulators alike.
    for (int op = 1; op <= 6; ++op) set_op(op, OpField::KsRate, whole_in(rng_, spec.ks_rate));
    const double jb = j(b);
    set(idx::kFeedback, std::round(spec.feedback.lo + (spec.feedback.hi - spec.feedback.lo) * jb));
}

// One voice writes only the density and returns; otherwise spread lands in 0.3..1.0 and phase in
// 0.2..0.8.
void Sound::stack(int voices, double detune, double spread) {
    set(idx::kStackDensity, voices - 1);
    if (voices <= 1) return;
    set(idx::kStackDetune, detune);
    static constexpr Weighted<int> distrib[] = {{0, 3}, {1, 1}, {2, 1}};
    set(idx::kStackDistrib, rng_.pick(distrib));
    set(idx::kStackSpread, j(spread) * 0.7 + 0.3);
    set(idx::kStackPhase, 0.2 + 0.6 * u());
    const OpList car = carriers();
    for (int i = 0; i < std::min(car.count, 3); ++i) {
        const double depth = j(spread) * 0.6 + 0.4;
        // Up to three carriers are panned by voice spread, the second with negated depth so it
        // spreads opposite the others.
        route(kVoiceSpread, dest::op_pan(car[i]), i == 1 ? -depth : depth);
    }
}

void Sound::solo(double p_legato, double p_glide) {
    set(idx::kAssignMode, 1);
    if (u() < p_legato) set(idx::kLegato, 1);
    // Glide time lands in 30..220.
    if (u() < p_glide) set(idx::kGlideTime, 30 + 190 * u());
}

void Sound::vibrato(bool by_wheel, double semitones, double rate, double delay, double fade) {
    set(idx::kLfo2Rate, rate);
    set(idx::kLfo2Delay, delay);
    set(idx::kLfo2Fade, fade);
    // Vibrato always writes slot 0 directly, replacing its contents; depth is a cube root, e.g.
    // 0.3 semitones gives cbrt(0.0125) ≈ 0.232, and `playable` detects vibrato by that slot's
    // non-zero depth.
    slot(0, kLfo2, dest::kGlobalPitch, by_wheel ? kModWheel : kNoSrc, kLin,
         std::cbrt(semitones / 24.0));
}

void Sound::low_pass(double x, double f_low, double f_high, double env) {
    set(idx::kFilterEnable, 1);
    set(idx::kFilterMode, kLP);
    set(idx::kFilterSlope, 3 * u() < 2 ? 1 : 0);
    const double k = 0.2 + 0.5 * u();
    set(idx::kFilterKeytrack, k);
    // Cutoff at middle C interpolates logarithmically between f_low and f_high, then is divided by
    // 2^(4k) for note 12, e.g. 200 and 3200 Hz with jx 0.5 give 800 Hz, stored as 200 when k is
    // 0.5.
    const double jx = j(x);
    set(idx::kFilterCutoff, f_low * std::pow(f_high / f_low, jx) / std::exp2(4 * k));
    set(idx::kFilterResonance, 0.25 * u());
    if (u() < 0.4) set(idx::kFilterDrive, 1 + 7 * u());
    if (env > 0) route(kModEnv, dest::kCutoff, 0.6 * env + 0.4 * env * u());
    if (u() < 0.5) route(kVelocity, dest::kCutoff, 0.1 + 0.2 * u());
}

void Sound::resonant(int mode, double r_low, double r_high) {
    set(idx::kFilterEnable, 1);
    set(idx::kFilterMode, mode);
    set(idx::kFilterSlope, 2 * u() < 1 ? 1 : 0);
    set(idx::kFilterResonance, r_low + (std::min(r_high, 0.7) - r_low) * u());
    if (u() < 0.4) set(idx::kFilterDrive, 2 + 14 * u());
}

void Sound::slow_shimmer(double x) {
    const OpList direct = direct_modulators();
    // Algorithms without a direct modulator get no shimmer and consume no draws here.
    if (direct.empty()) return;
    const int m = any_of(direct);
    set(idx::kLfo1Rate, 0.08 + 0.52 * u());
    set(idx::kLfo1Shape, 4 * u() < 3 ? kSine : kTri);
    route(kLfo1, dest::op_level(m), j(x) * 0.3 + 0.15);
}

// Like `slow_shimmer`, this does nothing when no direct modulator exists.
void Sound::env_brightens(double x, double attack, double decay) {
    const OpList direct = direct_modulators();
    if (direct.empty()) return;
    const int m = any_of(direct);
    set(idx::kModEnvA, attack);
    set(idx::kModEnvD, decay);
    set(idx::kModEnvS, 0.5 * u());
    route(kModEnv, dest::op_level(m), j(x) * 0.5 + 0.2);
}

void Sound::playable(double p_wheel, double p_aftertouch) {
    const OpList direct = direct_modulators();
    const bool has_vibrato = values[slot_depth(0)] != 0.0f;
    bool wheel_done = false;
    // The wheel goes to a modulator's level only when vibrato already exists and a direct
    // modulator is there to take it.
    if (has_vibrato && !direct.empty() && u() < p_wheel) {
        const int m = any_of(direct);
        route(kModWheel, dest::op_level(m), 0.3 + 0.4 * u());
        wheel_done = true;
    }
    if (!wheel_done) {
        // w is drawn on every path through this branch, even when the existing vibrato is only
        // scaled by the wheel.
        const double w = u();
        if (has_vibrato) {
            route(kLfo2, dest::kGlobalPitch, 0.2 + 0.1 * u(), kModWheel);
        } else {
            const double semitones = 0.15 + 0.2 * u();
            vibrato(true, semitones, 4.8 + 1.4 * w, 0, 0);
        }
    }
    if (u() < p_aftertouch) {
        // With no direct modulator, aftertouch always deepens pitch vibrato; otherwise each target
        // has an even chance.
        if (direct.empty() || u() >= 0.5) {
            route(kLfo2, dest::kGlobalPitch, 0.15 + 0.15 * u(), kAftertouch);
        } else {
            const int m = any_of(direct);
            route(kAftertouch, dest::op_level(m), 0.25 + 0.25 * u());
        }
    }
}

void Sound::reverb(double a) {
    set(idx::kReverbOn, 1);
    set(idx::kReverbSize, j(a) * 0.55 + 0.35);
    set(idx::kReverbDecay, 1.2 * std::pow(5.833333, j(a)));
    set(idx::kReverbDamp, 0.3 + 0.4 * u());
    set(idx::kReverbMix, j(a) * 0.23 + 0.12);
}

void Sound::delay(double a) {
    set(idx::kDelayOn, 1);
    if (u() < 0.8) {
        static constexpr Weighted<int> divisions[] = {{6, 2},  {7, 2},  {9, 3},
                                                      {10, 3}, {11, 1}, {12, 1}};
        set(idx::kDelaySync, 1);
        const int index = rng_.pick(divisions);
        set(idx::kDelayTime,
            PARAMS[idx::kDelayTime].denormalize(static_cast<float>(index) / 17.0f));
    } else {
        set(idx::kDelaySync, 0);
        set(idx::kDelayTime, 180 + 420 * u());
    }
    set(idx::kDelayFeedback, j(a) * 0.3 + 0.2);
    set(idx::kDelayMix, j(a) * 0.18 + 0.1);
    if (u() < 0.4) set(idx::kDelayPingPong, 1);
}

void Sound::phaser() {
    set(idx::kPhaserOn, 1);
    const double fresh = u();
    set(idx::kPhaserRate, 0.1 * std::pow(12.0, j(fresh)));
    set(idx::kPhaserDepth, 0.4 + 0.4 * u());
    set(idx::kPhaserFeedback, -0.5 + 1.1 * u());
    set(idx::kPhaserMix, 0.3 + 0.2 * u());
}

void Sound::space(double a, double w_reverb, double w_delay, double w_phaser) {
    // Below 0.25 no effect is added; one effect is picked by weight and its weight zeroed so it
    // cannot repeat, and a second follows only when a ≥ 0.7 and a weighted effect remains.
    if (a < 0.25) return;
    Weighted<int> effects[3] = {{0, static_cast<float>(w_reverb)},
                                {1, static_cast<float>(w_delay)},
                                {2, static_cast<float>(w_phaser)}};
    for (int n = 0; n < 2; ++n) {
        if (n == 1) {
            const bool any = std::any_of(std::begin(effects), std::end(effects),
                                         [](const Weighted<int>& e) { return e.weight > 0; });
            if (a < 0.7 || !any) return;
        }
        const int chosen = rng_.pick(std::span<const Weighted<int>>(effects));
        effects[chosen].weight = 0;
        if (chosen == 0)
            reverb(a);
        else if (chosen == 1)
            delay(a);
        else
            phaser();
    }
}

}  // namespace ostrel::randomiser
