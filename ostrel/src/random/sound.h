#pragma once
// The builder state of one random patch and its building operations. A `Sound` holds the 335
// table values being written, the seed's random source, the next free matrix slot and the
// routing of the chosen algorithm. Every value written goes through its parameter's clamp.
// Main thread (inside one Random command); lives for one build.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "ostrel/engine/param_index.h"
#include "ostrel/engine/voice/algorithms.h"
#include "ostrel/src/param_table.h"
#include "quillet-model/rng.h"

namespace ostrel::randomiser {

using engine::OpField;
using quillet::Rng;
using quillet::Weighted;
using Values = std::array<float, kParamCount>;

// Matrix sources (also the scale-by list) by list value.
enum Src : int {
    kNoSrc,
    kLfo1,
    kLfo2,
    kPitchEg,
    kModEnv,
    kModWheel,
    kAftertouch,
    kVelocity,
    kKey,
    kVoiceIdx,
    kVoiceSpread,
    kVoiceRand
};
inline constexpr int kSourceCount = 11;  // without "—"
inline constexpr int kDestCount = 51;    // without "—"

// Matrix destinations by list value; operators are 1..6.
namespace dest {
constexpr int op_pitch(int op) {
    return 1 + 3 * (op - 1);
}
constexpr int op_level(int op) {
    return 2 + 3 * (op - 1);
}
constexpr int op_pan(int op) {
    return 3 + 3 * (op - 1);
}
constexpr int op_phase(int op) {
    return 35 + op;
}
inline constexpr int kGlobalPitch = 19, kLfo2Phase = 22, kFeedback = 27, kCutoff = 28,
                     kGlobalEgRate = 43;  // 43..51: the envelope-rate destinations
}  // namespace dest

enum Curve : int { kLin = 0, kUnipolar = 9 };
enum LfoShape : int { kSine, kTri, kSawUp, kSawDown, kPulse, kSampleHold };
enum FilterMode : int { kLP, kHP, kBP, kNotch };

// A ratio n/d with a fine offset f (numerator 1..32, denominator 1..8, fine -100..100).
struct RatioCode {
    uint8_t n = 1, d = 1;
    int8_t f = 0;
    bool operator==(const RatioCode&) const = default;
};

// (low, high) per field, in EG units 0..99, for R1..R4 then L1..L4. A pair may run downwards.
struct Range {
    float lo, hi;
};
using EnvShape = std::array<Range, 8>;

// The per-flavour recipe for `Sound::voice`.
struct VoiceSpec {
    std::span<const Weighted<int>> algorithms;  // algorithm number 1..32
    std::span<const Weighted<RatioCode>> carrier_ratios;
    std::span<const Weighted<RatioCode>> modulator_ratios;
    EnvShape carrier_env;
    EnvShape modulator_env;
    Range modulator_level;
    Range feedback;                             // "Feedback" units 0..7
    Range ks_r_depth;                           // whole numbers
    float detune;                               // cents, further carriers
    int level_offset;                           // added to the carrier base level
    Range carrier_vel, modulator_vel, ks_rate;  // whole numbers
};

// Up to six operators (1..6) in operator order.
struct OpList {
    int count = 0;
    std::array<int, 6> ops{};
    bool empty() const { return count == 0; }
    int operator[](int i) const { return ops[static_cast<std::size_t>(i)]; }
    void push(int op) { ops[static_cast<std::size_t>(count++)] = op; }
    bool contains(int op) const {
        for (int i = 0; i < count; ++i)
            if (ops[static_cast<std::size_t>(i)] == op) return true;
        return false;
    }
};

// Table index of a matrix slot's field (slot 0-based) and of its depth.
constexpr std::size_t slot_field(int slot, engine::MatrixField f) {
    return engine::idx::kMatrixFirst +
           engine::idx::kMatrixSlotFields * static_cast<std::size_t>(slot) +
           static_cast<std::size_t>(f);
}
constexpr std::size_t slot_depth(int slot) {
    return slot < 8 ? engine::idx::kMtx1Depth + static_cast<std::size_t>(slot)
                    : engine::idx::kUpperDepthFirst + static_cast<std::size_t>(slot - 8);
}
// Table index of an operator's field (operator 1..6).
constexpr std::size_t op_index(int op, OpField f) {
    return engine::op_param(static_cast<std::size_t>(op - 1), f);
}

// The carriers and direct modulators of an algorithm (as the "Algorithm" table value holds it).
OpList carriers_of(const engine::Algorithm& a);
OpList direct_modulators_of(const engine::Algorithm& a);

class Sound {
  public:
    Sound(Rng& rng, const Values& start) : values(start), rng_(rng) {}

    Values values;
    int next_slot = 2;  // 0-based; the common start fills slots 1 and 2
    engine::Algorithm routing = engine::algorithm_record(1);

    Rng& rng() { return rng_; }
    // A fresh uniform draw in [0, 1).
    double u() { return rng_.unit(); }
    // x moved by a fresh draw of up to ±0.1, kept in 0..1.
    double j(double x);

    // Writes a table value through the parameter's clamp.
    void set(std::size_t index, double v);
    float get(std::size_t index) const { return values[index]; }
    void set_op(int op, OpField f, double v) { set(op_index(op, f), v); }
    float op(int op, OpField f) const { return values[op_index(op, f)]; }

    // "Algorithm" = a − 1 and the routing of a.
    void set_algorithm(int a);
    OpList carriers() const { return carriers_of(routing); }
    OpList direct_modulators() const { return direct_modulators_of(routing); }
    OpList modulators() const;  // every non-carrier

    // A uniformly chosen member of a non-empty list.
    int any_of(const OpList& list) {
        return list[static_cast<int>(rng_.below(static_cast<uint32_t>(list.count)))];
    }

    void slot(int i, int source, int destination, int scale_by, int curve, double depth);
    // The next free slot, if any is left (beyond 16 the route is dropped).
    void route(int source, int destination, double depth, int scale_by = kNoSrc, int curve = kLin);
    void ratio(int op, RatioCode code);
    void eg(int op, const EnvShape& shape, double x);
    bool uses(int source) const;

    // The loudest carrier (highest Level, the later one on a tie, as `safe` picks it) and the
    // frequency it plays at middle C, Hz: its fixed frequency or its ratio of 261.63 Hz.
    int loudest_carrier() const;
    double loudest_carrier_hz() const;
    // Moves the filter's cutoff so that the loudest carrier sounds through it at middle C: a
    // low-pass at least 1.5 times above it, a high-pass at least 1.5 times below, a band-pass
    // centred within an octave of it. A band-pass on a ratio carrier also follows the keyboard
    // fully, so the carrier stays in its band on every key. Notch and a disabled filter are
    // left alone.
    void keep_carrier_in_band();

    void voice(const VoiceSpec& spec, double b, double x);
    void stack(int voices, double detune, double spread);
    void solo(double p_legato, double p_glide);
    void vibrato(bool by_wheel, double semitones, double rate, double delay, double fade);
    void low_pass(double x, double f_low, double f_high, double env);
    void resonant(int mode, double r_low, double r_high);
    void slow_shimmer(double x);
    void env_brightens(double x, double attack, double decay);
    void playable(double p_wheel, double p_aftertouch);
    void space(double a, double w_reverb, double w_delay, double w_phaser);

  private:
    void reverb(double a);
    void delay(double a);
    void phaser();
    Rng& rng_;
};

}  // namespace ostrel::randomiser
