#pragma once
// A small builder for the factory sounds, used only by the build-time generator that writes
// the factory preset texts. A `Patch` starts from the initial patch (every table default) and
// takes settings in the units a sound designer thinks in (ratios, cents, engine levels,
// seconds as ms); it stores table values (list indices, 0/1 switches, plain units).

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "ostrel/src/param_table.h"

namespace ostrel::factory {

// Matrix sources and destinations by their list index.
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
namespace dest {
constexpr int op_pitch(int k) {
    return 1 + 3 * (k - 1);
}
constexpr int op_level(int k) {
    return 2 + 3 * (k - 1);
}
constexpr int op_pan(int k) {
    return 3 + 3 * (k - 1);
}
inline constexpr int kGlobalPitch = 19, kLfo1Rate = 20, kLfo2Rate = 21, kLfo2Phase = 22,
                     kStackDetune = 23, kStackSpread = 24, kDelayMix = 25, kReverbMix = 26,
                     kFeedback = 27, kCutoff = 28, kResonance = 29, kFilterDrive = 42,
                     kGlobalEgRate = 43;
constexpr int op_stack_pitch(int k) {
    return 29 + k;
}
constexpr int op_eg_rate(int k) {
    return 43 + k;
}
}  // namespace dest
enum Curve : int {
    kLin,
    kExp,
    kLog,
    kBipolar,
    kBipolarExp,
    kBipolarLog,
    kAbs,
    kAbsExp,
    kAbsLog,
    kUnipolar,
    kUnipolarExp,
    kUnipolarLog
};
enum Shape : int { kSine, kTri, kSawUp, kSawDown, kPulse, kSampleHold };
enum FilterMode : int { kLP, kHP, kBP, kNotch };

class Patch;

// One operator's settings (k is 1..6).
class Op {
  public:
    Op(Patch& p, int k) : p_(p), k_(k) {}
    // Ratio (num + fine / 100) / denom.
    Op& ratio(int num, int denom = 1, int fine = 0);
    Op& fixed(float hz);
    Op& detune(int cents);
    Op& level(int level);
    Op& vel(int sens);
    Op& eg(int r1, int r2, int r3, int r4, int l1, int l2, int l3, int l4);
    // Key scaling: break point (MIDI note), left and right depth, rate scaling, curves
    // (0 "-Lin", 1 "+Lin", 2 "-Exp", 3 "+Exp").
    Op& ks(int break_point, int left, int right, int rate, int left_curve = 0, int right_curve = 2);
    Op& pan(float pan);
    Op& phase(float phase);
    Op& lin_eg();

  private:
    void set(std::size_t field, float v);
    Patch& p_;
    int k_;
};

class Patch {
  public:
    // The initial patch with every operator silenced and at a neutral setting (ratio 1, no
    // detune, no key or velocity scaling), so a sound lists only the operators it uses.
    Patch();

    Op op(int k) { return Op(*this, k); }
    Patch& algo(int n);  // 1..32
    Patch& feedback(float f);
    Patch& lfo1(int shape, float hz);
    Patch& lfo2(int shape, float hz, float delay_ms, float fade_ms);
    // Pitch envelope: rates 0..99, levels -99..99 (0 is no offset), depth in semitones at 99.
    Patch& peg(int r1, int r2, int r3, int r4, int l1, int l2, int l3, int l4, float depth);
    Patch& mod_env(float a_ms, float d_ms, float s, float r_ms, bool exp_shape = false,
                   float delay_ms = 0, float hold_ms = 0);
    Patch& solo(bool legato, float glide_ms);
    Patch& stack(int density, float detune_ct, float spread, float phase = 0.5f, int distrib = 0);
    // Matrix slot 1..16.
    Patch& mtx(int slot, int src, int dst, float depth, int curve = kLin, int scale_by = kNoSrc,
               int scale_curve = kLin);
    Patch& mtx_off(int slot);
    Patch& filter(int mode, int poles, float cutoff_hz, float reso, float drive = 1,
                  float keytrack = 0);
    Patch& delay(float ms, float feedback, float mix, bool pingpong = false);
    Patch& reverb(float size, float decay_s, float damp, float mix);
    Patch& phaser(float hz, float depth, float feedback, float mix, float spread_deg = 180);
    Patch& dyn(float threshold_db, float ratio, float attack_ms, float release_ms, float makeup_db,
               float drive_db = 0, float mix = 1);
    Patch& hp(float hz);
    Patch& volume(float db);
    Patch& quality_high();

    Patch& set(std::size_t index, float value);
    float get(std::size_t index) const { return v_[index]; }
    const std::array<float, kParamCount>& values() const { return v_; }

  private:
    std::array<float, kParamCount> v_{};
};

// A factory sound: where it is listed, what it is, and its settings.
struct Recipe {
    std::string_view category;
    std::string_view name;
    std::string_view comment;
    Patch patch;
};

}  // namespace ostrel::factory
