/*
 * Turns one operator's patch parameters into the per-lane Stack state used when rendering. cook_op
 * stores the operator's frequency, a base 32-bit phase increment for each lane and each lane's
 * envelope, using an amplitude built from level, key scaling and velocity. apply_pitch_mult reads
 * those base increments, so it must follow cook_op. It scales them by each lane's summed semitone
 * offsets and sets a fade gain for carriers whose increment nears half a cycle per tick.
 */
#include "ostrel/engine/voice/cook_op.h"

#include <algorithm>
#include <cmath>

#include "ostrel/engine/util/saturate.h"
#include "ostrel/engine/voice/algorithms.h"
#include "ostrel/engine/voice/key_scaling.h"

namespace ostrel::engine {
namespace {

// Indexed by velocity halved (0..63). velocity_term subtracts 239 from the entry and scales the
// difference by the sensitivity.
constexpr int kVelocityCurve[64] = {0,   70,  86,  97,  106, 114, 121, 126, 132, 138, 142, 148, 152,
                                    156, 160, 163, 166, 170, 173, 174, 178, 181, 184, 186, 189, 190,
                                    194, 196, 198, 200, 202, 205, 206, 209, 211, 214, 216, 218, 220,
                                    222, 224, 225, 227, 229, 230, 232, 233, 235, 237, 238, 240, 241,
                                    242, 243, 244, 246, 246, 248, 249, 250, 251, 252, 253, 254};

// Used only for levels 1..19 on the exponential curve; levels 20 and above use level + 28
// directly.
constexpr int kLowLevels[20] = {0,  5,  9,  13, 17, 20, 23, 25, 27, 29,
                                31, 33, 35, 37, 39, 41, 42, 43, 45, 46};

}  // namespace

int velocity_term(int velocity, int vel_sens) noexcept {
    // Velocity clamps to 0..127 and sensitivity to 0..7. With sensitivity 0 the sum is 14, which
    // the mask below turns into 0, so velocity then has no effect.
    const int v =
        (kVelocityCurve[std::clamp(velocity, 0, 127) >> 1] - 239) * 2 * std::clamp(vel_sens, 0, 7) +
        14;
    return v & ~15;  // clears the low 4 bits, rounding toward minus infinity
}

float operator_amplitude(int level, int ks_offset, int vel_term, EgCurve curve) noexcept {
    // A zero or negative level is silent, and levels above 99 count as 99.
    if (level <= 0) return 0.0f;
    const int l = std::min(level, 99);
    // The linear curve squares the level fraction, scales it by key scaling at 8 units per
    // doubling and caps it at 1, then applies velocity at 256 units per doubling. Level 99 with no
    // offsets gives 1.0.
    if (curve == EgCurve::Lin) {
        const float x = static_cast<float>(l) / 99.0f;
        return std::min(std::exp2(static_cast<float>(ks_offset) / 8.0f) * x * x, 1.0f) *
               std::exp2(static_cast<float>(vel_term) / 256.0f);
    }
    // On the exponential curve each step of the summed level is 32 units, a gain of 2^(1/8). The
    // sum caps at 127, and 127 * 32 = 4064 is exactly full scale, so a capped level with a zero
    // velocity term gives 1.0. Flooring z at 0 bounds the gain below at 2^(-4064/256).
    const int y = l < 20 ? kLowLevels[l] : l + 28;
    const int z = std::max(vel_term + std::min(ks_offset + y, 127) * 32, 0);
    return std::exp2(static_cast<float>(z - 4064) / 256.0f);
}

double operator_frequency(const OpParams& op, int note) noexcept {
    // Fixed mode ignores the note, and a non-finite fixed_hz gives 0 Hz.
    if (op.fixed_mode) return std::isfinite(op.fixed_hz) ? static_cast<double>(op.fixed_hz) : 0.0;
    // A zero denominator counts as 1. Fine adds hundredths to the ratio and detune is in cents.
    // Example: num 1, fine 0, denom 1, detune 0 and note 69 give 440 Hz.
    const int denom = op.denom == 0 ? 1 : op.denom;
    const double ratio = (op.num + op.fine * 0.01) / denom;
    return ratio * 440.0 * std::exp2((note + op.detune / 100.0 - 69.0) / 12.0);
}

void cook_op(Stack& s, int op, const OpParams& p, int note, int velocity, double stack_rate,
             double pitch_multiplier, float stack_detune_cents) noexcept {
    const int i = std::clamp(op, 0, kOperators - 1);
    const double f = operator_frequency(p, note);
    s.op_freq[i] = f;
    const double rate = stack_rate > 0.0 ? stack_rate : 1.0;
    // The increment is the fraction of a cycle per tick, scaled by 2^32. At 440 Hz, a rate of
    // 44100 and multiplier 1 this is about 42852281. A non-positive rate counts as 1, and
    // non-finite detune counts as 0.
    const double t = pitch_multiplier * f / rate * 4294967296.0;
    const double detune = std::isfinite(stack_detune_cents) ? stack_detune_cents : 0.0;
    // Each lane is detuned by its lane_offset times the stack detune in cents, and saturate_u32
    // keeps huge or NaN products in range.
    for (int j = 0; j < kLanes; ++j)
        s.base_inc[i][j] = saturate_u32(t * std::exp2(s.lane_offset[j] * detune / 1200.0));

    const int ks = ks_level_offset(note, p.break_point, p.left_depth, p.left_curve, p.right_depth,
                                   p.right_curve);
    const float amp =
        operator_amplitude(p.level, ks, velocity_term(velocity, p.vel_sens), p.eg_curve);
    const float r = ks_rate_factor(note, p.ks_rate);
    // Every lane's envelope gets the same amplitude and rate factor; only the increments differ
    // per lane.
    for (int j = 0; j < kLanes; ++j) s.eg[i][j].cook(p.eg, p.eg_curve, amp, r);
}

void apply_pitch_mult(Stack& s) noexcept {
    const unsigned carriers = algorithm_record(s.algorithm).carrier_mask;
    const float common = s.bend_offset + s.glide_offset;
    // Only the sounding lanes: the others are silent (zero pan gains), so their increments and
    // fades keep whatever values they hold and are never heard.
    const int lanes = std::clamp(static_cast<int>(s.density), 1, kLanes);
    // A density of 0 or less still updates lane 0.
    for (int j = 0; j < lanes; ++j) {
        // Pitch offsets are summed in semitones per lane, and each operator adds its own op_pitch.
        // Plus 12 semitones doubles the base increment.
        const float lane = s.pitch_eg[j].value + common + s.global_pitch[j] + s.lane_detune[j];
        for (int i = 0; i < kOperators; ++i) {
            const double semis = static_cast<double>(s.op_pitch[i][j] + lane);
            const std::uint32_t inc =
                saturate_u32(static_cast<double>(s.base_inc[i][j]) * std::exp2(semis / 12.0));
            s.inc[i][j] = inc;
            if ((carriers >> i) & 1u) {
                // Carriers fade with a smoothstep between 0.45 and 0.49 cycles per tick. At 0.47,
                // w is 0.5 and the gain is 0.5. Modulators keep gain 1.
                const float w =
                    std::clamp((static_cast<float>(inc) * 0x1p-32f - 0.45f) / 0.04f, 0.0f, 1.0f);
                s.nyquist_gain[i][j] = 1.0f - (3.0f - 2.0f * w) * w * w;
            } else {
                s.nyquist_gain[i][j] = 1.0f;
            }
        }
    }
}

}  // namespace ostrel::engine
