#pragma once
// Table indices of the synth's 335 parameters. A table index is also the parameter's CLAP id,
// its preset key number and its position in every value array.

#include <cstddef>

namespace ostrel::engine {

inline constexpr std::size_t kTableParamCount = 335;

// Operator block 0..131: operator k (0-based) owns 22 consecutive indices.
inline constexpr std::size_t kOperatorCount = 6;
inline constexpr std::size_t kOperatorFieldCount = 22;

enum class OpField : std::size_t {
    Num,
    Denom,
    FixedHz,
    Fine,
    Detune,
    Level,
    VelSens,
    EgR1,
    EgR2,
    EgR3,
    EgR4,
    EgL1,
    EgL2,
    EgL3,
    EgL4,
    KsBreak,
    KsLDepth,
    KsRDepth,
    KsRate,
    Pan,
    RatioMode,
    Phase,
};

// Table index of field f of operator op (0-based).
constexpr std::size_t op_param(std::size_t op, OpField f) {
    return kOperatorFieldCount * op + static_cast<std::size_t>(f);
}

namespace idx {
inline constexpr std::size_t kAlgo = 132;
inline constexpr std::size_t kFeedback = 133;
inline constexpr std::size_t kLfo2Shape = 134;
inline constexpr std::size_t kLfo2Rate = 135;
inline constexpr std::size_t kLfo2Delay = 136;
inline constexpr std::size_t kLfo2Fade = 137;
inline constexpr std::size_t kLfo2Sync = 138;
inline constexpr std::size_t kPegR1 = 139;  // R1..R4 at 139..142
inline constexpr std::size_t kPegL1 = 143;  // L1..L4 at 143..146
inline constexpr std::size_t kPegDepth = 147;
inline constexpr std::size_t kModEnvA = 148;
inline constexpr std::size_t kModEnvD = 149;
inline constexpr std::size_t kModEnvS = 150;
inline constexpr std::size_t kModEnvR = 151;
inline constexpr std::size_t kModEnvShape = 152;
inline constexpr std::size_t kAssignMode = 153;
inline constexpr std::size_t kLegato = 154;
inline constexpr std::size_t kGlideTime = 155;
inline constexpr std::size_t kStackDensity = 156;
inline constexpr std::size_t kStackDetune = 157;
inline constexpr std::size_t kStackSpread = 158;
inline constexpr std::size_t kStackPhase = 159;
inline constexpr std::size_t kStackDistrib = 160;
inline constexpr std::size_t kMtx1Depth = 161;  // slots 1..8 at 161..168
inline constexpr std::size_t kLfo1Shape = 169;
inline constexpr std::size_t kLfo1Rate = 170;
inline constexpr std::size_t kLfo1Sync = 171;
inline constexpr std::size_t kDelayOn = 172;
inline constexpr std::size_t kDelayTime = 173;
inline constexpr std::size_t kDelaySync = 174;
inline constexpr std::size_t kDelayFeedback = 175;
inline constexpr std::size_t kDelayMix = 176;
inline constexpr std::size_t kDelayPingPong = 177;
inline constexpr std::size_t kReverbOn = 178;
inline constexpr std::size_t kReverbSize = 179;
inline constexpr std::size_t kReverbDecay = 180;
inline constexpr std::size_t kReverbDamp = 181;
inline constexpr std::size_t kReverbMix = 182;
inline constexpr std::size_t kMasterTune = 183;
inline constexpr std::size_t kMasterVolume = 184;
inline constexpr std::size_t kFilterEnable = 185;
inline constexpr std::size_t kFilterCutoff = 186;
inline constexpr std::size_t kFilterResonance = 187;
inline constexpr std::size_t kFilterMode = 188;
inline constexpr std::size_t kFilterSlope = 189;
inline constexpr std::size_t kFilterDrive = 190;
inline constexpr std::size_t kFilterKeytrack = 191;
inline constexpr std::size_t kFilterCutoffTuned = 192;
inline constexpr std::size_t kLimiterOn = 193;
inline constexpr std::size_t kHpCutoff = 194;
inline constexpr std::size_t kPhaserOn = 195;
inline constexpr std::size_t kPhaserRate = 196;
inline constexpr std::size_t kPhaserDepth = 197;
inline constexpr std::size_t kPhaserFeedback = 198;
inline constexpr std::size_t kPhaserMix = 199;
inline constexpr std::size_t kPhaserSpread = 200;
inline constexpr std::size_t kDynOn = 201;
inline constexpr std::size_t kDynThreshold = 202;
inline constexpr std::size_t kDynRatio = 203;
inline constexpr std::size_t kDynAttack = 204;
inline constexpr std::size_t kDynRelease = 205;
inline constexpr std::size_t kDynMakeup = 206;
inline constexpr std::size_t kDynDrive = 207;
inline constexpr std::size_t kDynMix = 208;

// Hidden blocks: matrix slot fields, upper slot depths, per-operator curves.
inline constexpr std::size_t kMatrixFirst = 209;  // slot s (0-based) field f: 209 + 6·s + f
inline constexpr std::size_t kMatrixSlotFields = 6;
inline constexpr std::size_t kMatrixSlots = 16;
inline constexpr std::size_t kUpperDepthFirst = 305;  // slots 9..16 at 305..312
inline constexpr std::size_t kKsCurveFirst = 313;     // op k: left 313 + 2k, right 314 + 2k
inline constexpr std::size_t kEgCurveFirst = 325;     // op k: 325 + k

// Late block.
inline constexpr std::size_t kQuality = 331;
inline constexpr std::size_t kModEnvDelay = 332;
inline constexpr std::size_t kModEnvHold = 333;
inline constexpr std::size_t kDelayColour = 334;
}  // namespace idx

// Fields of a matrix slot, in table order.
enum class MatrixField : std::size_t { On, Source, Dest, Curve, ScaleBy, ScaleCurve };

// Number of values the engine store keeps in its value array (table indices 0..208).
inline constexpr std::size_t kStoreValueCount = 209;

}  // namespace ostrel::engine
