/*
 * Builds factory patches as flat arrays of parameter values. Patch starts from every PARAMS
 * default and then resets all six operators; each fluent setter turns 1-based numbers and offsets
 * into stored table values. Op writes one operator's fields into the patch held as p_, through
 * op_param or through raw indices for curves and linear-EG flags. Every write goes through
 * Patch::set, which exits on an out-of-range or non-whole stepped value. Later writes to the same
 * index replace earlier ones, so call order matters only where setters overlap.
 */
#include "ostrel/src/factory/patch.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ostrel/engine/param_index.h"

namespace ostrel::factory {
namespace {

using engine::op_param;
using engine::OpField;
namespace idx = engine::idx;

// Index of matrix slot s (1..16) field f (0 On, 1 Source, 2 Dest, 3 Curve, 4 Scale By,
// 5 Scale Curve).
std::size_t slot_field(int s, int f) {
    // Slot s, field f maps to 209 + 6(s-1) + f. For example, slot 7's destination (f 2) is 247,
    // and slot 16's last field is 304.
    return 209 + 6 * static_cast<std::size_t>(s - 1) + f;
}
std::size_t slot_depth(int s) {
    // Slots 1 to 8 take depths running on from idx::kMtx1Depth. Slots 9 to 16 sit at 305 to 312,
    // right after the last slot field at 304.
    return s <= 8 ? idx::kMtx1Depth + static_cast<std::size_t>(s - 1)
                  : 305 + static_cast<std::size_t>(s - 9);
}

}  // namespace

void Op::set(std::size_t field, float v) {
    // Operators are numbered 1 to 6, so op_param receives k-1 with the field.
    p_.set(op_param(static_cast<std::size_t>(k_ - 1), static_cast<OpField>(field)), v);
}
// Mode 0 is the ratio mode, against fixed's 1. Num and Denom are stored one lower and fine 100
// higher, so ratio(3, 2) stores 2 and 1, and fine 50 stores 150.
Op& Op::ratio(int num, int denom, int fine) {
    set(static_cast<std::size_t>(OpField::RatioMode), 0);
    set(static_cast<std::size_t>(OpField::Num), static_cast<float>(num - 1));
    set(static_cast<std::size_t>(OpField::Denom), static_cast<float>(denom - 1));
    set(static_cast<std::size_t>(OpField::Fine), static_cast<float>(fine + 100));
    return *this;
}
// Leaves Num, Denom and Fine unchanged; only the mode and FixedHz are written.
Op& Op::fixed(float hz) {
    set(static_cast<std::size_t>(OpField::RatioMode), 1);
    set(static_cast<std::size_t>(OpField::FixedHz), hz);
    return *this;
}
Op& Op::detune(int cents) {
    set(static_cast<std::size_t>(OpField::Detune), static_cast<float>(cents + 100));
    return *this;
}
Op& Op::level(int level) {
    set(static_cast<std::size_t>(OpField::Level), static_cast<float>(level));
    return *this;
}
Op& Op::vel(int sens) {
    set(static_cast<std::size_t>(OpField::VelSens), static_cast<float>(sens));
    return *this;
}
Op& Op::eg(int r1, int r2, int r3, int r4, int l1, int l2, int l3, int l4) {
    const int v[] = {r1, r2, r3, r4, l1, l2, l3, l4};
    // Writes r1..r4 then l1..l4 to eight consecutive fields from EgR1. The OpField values after
    // EgR1 must follow that order.
    for (int i = 0; i < 8; ++i)
        set(static_cast<std::size_t>(OpField::EgR1) + i, static_cast<float>(v[i]));
    return *this;
}
Op& Op::ks(int break_point, int left, int right, int rate, int left_curve, int right_curve) {
    set(static_cast<std::size_t>(OpField::KsBreak), static_cast<float>(break_point));
    set(static_cast<std::size_t>(OpField::KsLDepth), static_cast<float>(left));
    set(static_cast<std::size_t>(OpField::KsRDepth), static_cast<float>(right));
    set(static_cast<std::size_t>(OpField::KsRate), static_cast<float>(rate));
    // The curves bypass op_param: operator k uses 313 + 2(k-1) and the index after it. Operator 1
    // uses 313 and 314, and operator 6 uses 323 and 324.
    p_.set(313 + 2 * static_cast<std::size_t>(k_ - 1), static_cast<float>(left_curve));
    p_.set(314 + 2 * static_cast<std::size_t>(k_ - 1), static_cast<float>(right_curve));
    return *this;
}
Op& Op::pan(float pan) {
    set(static_cast<std::size_t>(OpField::Pan), pan);
    return *this;
}
Op& Op::phase(float phase) {
    set(static_cast<std::size_t>(OpField::Phase), phase);
    return *this;
}
Op& Op::lin_eg() {
    // Each operator's linear-EG flag sits at 325 + (k-1), from 325 to 330. Nothing here clears it.
    p_.set(325 + static_cast<std::size_t>(k_ - 1), 1);
    return *this;
}

Patch::Patch() {
    // Fills all kParamCount values from PARAMS before the operator reset. Each operator then gets
    // level 0, velocity 0 and curves 0 and 2, so any operator a recipe skips stays at level 0.
    for (std::size_t i = 0; i < kParamCount; ++i) v_[i] = PARAMS[i].default_value;
    for (int k = 1; k <= 6; ++k) {
        op(k).ratio(1).detune(0).level(0).vel(0).ks(60, 0, 0, 0, 0, 2);
    }
}

Patch& Patch::set(std::size_t index, float value) {
    const auto& param_spec = PARAMS.at(index);
    const bool stepped = param_spec.kind != quillet::bridge::ParamKind::Continuous;
    // The test is written as a negated range check, so NaN, which fails both comparisons, is
    // rejected too. For stepped kinds, 2.5 fails while 2.0 passes. On failure the program prints
    // the name and value and exits with status 1.
    if (!(value >= param_spec.min && value <= param_spec.max) ||
        (stepped && value != std::round(value))) {
        std::fprintf(stderr, "factory: %.*s = %g is not a table value\n",
                     static_cast<int>(param_spec.name.size()), param_spec.name.data(), value);
        std::exit(1);
    }
    v_[index] = value;
    return *this;
}

Patch& Patch::algo(int n) {
    // algo(16) stores 15.
    return set(idx::kAlgo, static_cast<float>(n - 1));
}
Patch& Patch::feedback(float f) {
    return set(idx::kFeedback, f);
}
Patch& Patch::lfo1(int shape, float hz) {
    set(idx::kLfo1Shape, static_cast<float>(shape));
    set(idx::kLfo1Sync, 0);
    return set(idx::kLfo1Rate, hz);
}
Patch& Patch::lfo2(int shape, float hz, float delay_ms, float fade_ms) {
    set(idx::kLfo2Shape, static_cast<float>(shape));
    set(idx::kLfo2Sync, 0);
    set(idx::kLfo2Rate, hz);
    set(idx::kLfo2Delay, delay_ms);
    return set(idx::kLfo2Fade, fade_ms);
}
Patch& Patch::peg(int r1, int r2, int r3, int r4, int l1, int l2, int l3, int l4, float depth) {
    const int r[] = {r1, r2, r3, r4};
    const int l[] = {l1, l2, l3, l4};
    for (int i = 0; i < 4; ++i) {
        set(idx::kPegR1 + i, static_cast<float>(r[i]));
        set(idx::kPegL1 + i, static_cast<float>(l[i] + 99));
    }
    return set(idx::kPegDepth, depth);
}
Patch& Patch::mod_env(float a_ms, float d_ms, float s, float r_ms, bool exp_shape, float delay_ms,
                      float hold_ms) {
    set(idx::kModEnvA, a_ms);
    set(idx::kModEnvD, d_ms);
    set(idx::kModEnvS, s);
    set(idx::kModEnvR, r_ms);
    set(idx::kModEnvShape, exp_shape ? 1.0f : 0.0f);
    set(332, delay_ms);
    return set(333, hold_ms);
}
Patch& Patch::solo(bool legato, float glide_ms) {
    set(idx::kAssignMode, 1);
    set(idx::kLegato, legato ? 1.0f : 0.0f);
    return set(idx::kGlideTime, glide_ms);
}
Patch& Patch::stack(int density, float detune_ct, float spread, float phase, int distrib) {
    set(idx::kStackDensity, static_cast<float>(density - 1));
    set(idx::kStackDetune, detune_ct);
    set(idx::kStackSpread, spread);
    set(idx::kStackPhase, phase);
    return set(idx::kStackDistrib, static_cast<float>(distrib));
}
Patch& Patch::mtx(int slot, int src, int dst, float depth, int curve, int scale_by,
                  int scale_curve) {
    set(slot_field(slot, 0), 1);
    set(slot_field(slot, 1), static_cast<float>(src));
    set(slot_field(slot, 2), static_cast<float>(dst));
    set(slot_field(slot, 3), static_cast<float>(curve));
    set(slot_field(slot, 4), static_cast<float>(scale_by));
    set(slot_field(slot, 5), static_cast<float>(scale_curve));
    return set(slot_depth(slot), depth);
}
Patch& Patch::mtx_off(int slot) {
    // Zeroes the On flag along with the other five fields and the depth.
    for (int f = 0; f < 6; ++f) set(slot_field(slot, f), 0);
    return set(slot_depth(slot), 0);
}
Patch& Patch::filter(int mode, int poles, float cutoff_hz, float reso, float drive,
                     float keytrack) {
    set(idx::kFilterEnable, 1);
    set(idx::kFilterMode, static_cast<float>(mode));
    set(idx::kFilterSlope, poles == 4 ? 1.0f : 0.0f);
    set(idx::kFilterCutoff, cutoff_hz);
    set(idx::kFilterResonance, reso);
    set(idx::kFilterDrive, drive);
    return set(idx::kFilterKeytrack, keytrack);
}
Patch& Patch::delay(float ms, float feedback, float mix, bool pingpong) {
    set(idx::kDelayOn, 1);
    set(idx::kDelaySync, 0);
    set(idx::kDelayTime, ms);
    set(idx::kDelayFeedback, feedback);
    set(idx::kDelayMix, mix);
    return set(idx::kDelayPingPong, pingpong ? 1.0f : 0.0f);
}
Patch& Patch::reverb(float size, float decay_s, float damp, float mix) {
    set(idx::kReverbOn, 1);
    set(idx::kReverbSize, size);
    set(idx::kReverbDecay, decay_s);
    set(idx::kReverbDamp, damp);
    return set(idx::kReverbMix, mix);
}
Patch& Patch::phaser(float hz, float depth, float feedback, float mix, float spread_deg) {
    set(idx::kPhaserOn, 1);
    set(idx::kPhaserRate, hz);
    set(idx::kPhaserDepth, depth);
    set(idx::kPhaserFeedback, feedback);
    set(idx::kPhaserMix, mix);
    return set(idx::kPhaserSpread, spread_deg);
}
Patch& Patch::dyn(float threshold_db, float ratio, float attack_ms, float release_ms,
                  float makeup_db, float drive_db, float mix) {
    set(idx::kDynOn, 1);
    set(idx::kDynThreshold, threshold_db);
    set(idx::kDynRatio, ratio);
    set(idx::kDynAttack, attack_ms);
    set(idx::kDynRelease, release_ms);
    set(idx::kDynMakeup, makeup_db);
    set(idx::kDynDrive, drive_db);
    return set(idx::kDynMix, mix);
}
Patch& Patch::hp(float hz) {
    return set(idx::kHpCutoff, hz);
}
Patch& Patch::volume(float db) {
    return set(idx::kMasterVolume, db);
}
Patch& Patch::quality_high() {
    // Index 331 has no idx name; this setter writes 1 and nothing writes 0 back.
    return set(331, 1);
}

}  // namespace ostrel::factory
