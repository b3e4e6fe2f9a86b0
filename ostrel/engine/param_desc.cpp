/*
 * Builds the engine's parameter descriptor table PARAM_DESCS at compile time, and the lookups and
 * conversions that read it. Operator entries 0..131 come from operator_desc, which pairs generated
 * "op<k>-<field>" ids and "Op <k> <Field>" names with each field's range and default. The global
 * and late entries are copied from kGlobalDescs. param_desc and param_index_of translate between
 * table indices and descriptor positions across the table gap 209..331. to_normalised maps an
 * engine value onto 0..1 travel, logarithmically for Log kinds, and display formats it as
 * locale-independent text.
 */
#include "ostrel/engine/param_desc.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "ostrel/engine/const_text.h"
#include "ostrel/engine/op_defaults.h"
#include "ostrel/engine/param_index.h"
#include "ostrel/engine/param_labels.h"

namespace ostrel::engine {
namespace {

// Per-operator ids and names, "op<k>-<field>" and "Op <k> <Field>", in table order.
constexpr std::array<std::string_view, kOperatorFieldCount> kOpFieldIds{
    "num",      "denom", "fixed-hz",   "fine",        "detune",     "level",
    "vel-sens", "eg-r1", "eg-r2",      "eg-r3",       "eg-r4",      "eg-l1",
    "eg-l2",    "eg-l3", "eg-l4",      "ks-break-pt", "ks-l-depth", "ks-r-depth",
    "ks-rate",  "pan",   "ratio-mode", "phase"};

// Must keep the order of kOpFieldIds and OpField, since operator_desc uses one field number for
// both pools and for the switch.
constexpr std::array<std::string_view, kOperatorFieldCount> kOpFieldNames{
    "Num",        "Denom",      "Fixed Hz", "Fine",  "Detune",     "Level", "Vel Sens", "EG R1",
    "EG R2",      "EG R3",      "EG R4",    "EG L1", "EG L2",      "EG L3", "EG L4",    "KS Break",
    "KS L Depth", "KS R Depth", "KS Rate",  "Pan",   "Ratio Mode", "Phase"};

// Writes the ids operator by operator and, within one operator, field by field; each end() closes
// one string. Entry n is therefore operator n / 22 + 1, field n % 22, which is the order
// operator_desc reads them in; entry 23 is "op2-denom".
struct OperatorIds {
    constexpr void operator()(auto& w) const {
        for (int k = 1; k <= static_cast<int>(kOperatorCount); ++k) {
            for (std::string_view field : kOpFieldIds) {
                w.put("op");
                w.put(k);
                w.put("-");
                w.put(field);
                w.end();
            }
        }
    }
};

// The same walk as OperatorIds, so ids and names share indices; entry 23 is "Op 2 Denom".
struct OperatorNames {
    constexpr void operator()(auto& w) const {
        for (int k = 1; k <= static_cast<int>(kOperatorCount); ++k) {
            for (std::string_view field : kOpFieldNames) {
                w.put("Op ");
                w.put(k);
                w.put(" ");
                w.put(field);
                w.end();
            }
        }
    }
};

constexpr auto kOpIdPool = text::make_pool<OperatorIds>();
constexpr auto kOpNamePool = text::make_pool<OperatorNames>();

constexpr ParamDesc make(DescKind kind, std::string_view id, std::string_view name, float min,
                         float max, float def, std::string_view unit = {}, float centre = 0.0f) {
    ParamDesc d;
    d.kind = kind;
    d.id = id;
    d.name = name;
    d.min = min;
    d.max = max;
    d.default_value = def;
    d.unit = unit;
    d.centre = centre;
    return d;
}

constexpr ParamDesc linear(std::string_view id, std::string_view name, float min, float max,
                           float def, std::string_view unit = {}) {
    return make(DescKind::Linear, id, name, min, max, def, unit);
}

// The centre comes before min and max here, unlike in the other helpers.
constexpr ParamDesc log(std::string_view id, std::string_view name, float centre, float min,
                        float max, float def, std::string_view unit = {}) {
    return make(DescKind::Log, id, name, min, max, def, unit, centre);
}

constexpr ParamDesc integer(std::string_view id, std::string_view name, float min, float max,
                            float def, std::string_view unit = {}) {
    return make(DescKind::Integer, id, name, min, max, def, unit);
}

constexpr ParamDesc on_off(std::string_view id, std::string_view name, float def) {
    return make(DescKind::Switch, id, name, 0, 1, def);
}

// The range is 0..labels.size() - 1, one value per label; the six LFO shapes give 0..5.
constexpr ParamDesc choice(std::string_view id, std::string_view name,
                           std::span<const std::string_view> labels, float def) {
    ParamDesc d = make(DescKind::Choice, id, name, 0, static_cast<float>(labels.size() - 1), def);
    d.labels = labels;
    return d;
}

// n is the operator field's table index, op × 22 + field, which also indexes both text pools;
// operator 1 (0-based) field 3 is n = 25, "op2-fine".
constexpr ParamDesc operator_desc(std::size_t op, std::size_t field) {
    const std::size_t n = op * kOperatorFieldCount + field;
    const std::string_view id = kOpIdPool[n];
    const std::string_view name = kOpNamePool[n];
    // Integer fields count from their engine minimum; the others keep the table value.
    const float def = kOpTableDefaults[field][op];
    switch (static_cast<OpField>(field)) {
        case OpField::Num:
            // A table default of 0 becomes 1, which matches from_table adding min = 1.
            return integer(id, name, 1, 32, 1 + def);
        case OpField::Denom:
            return integer(id, name, 1, 8, 1 + def);
        case OpField::FixedHz:
            // Log travel with half travel at 100 Hz inside 1..9772 Hz.
            return log(id, name, 100, 1, 9772, def, "Hz");
        case OpField::Fine:
            // The table range 0..200 is centred on 100, so a table default of 100 gives 0 here, as
            // from_table does by adding min = -100.
            return integer(id, name, -100, 100, def - 100);
        case OpField::Detune:
            return integer(id, name, -100, 100, def - 100, "ct");
        case OpField::VelSens:
        case OpField::KsRate:
            return integer(id, name, 0, 7, def);
        case OpField::KsBreak:
            return integer(id, name, 0, 127, def);
        case OpField::Pan:
            return linear(id, name, -1, 1, def);
        case OpField::RatioMode:
            return choice(id, name, kRatioModeLabels, def);
        case OpField::Phase:
            return linear(id, name, 0, 1, def);
        default:
            return integer(id, name, 0, 99, def);  // Level, EG rates and levels, KS depths
    }
}

// Global block 132..208, then the late block 332..334. Defaults in engine units.
constexpr std::array<ParamDesc, 80> kGlobalDescs{
    integer("algo", "Algorithm", 1, 32, 5),
    linear("feedback", "Feedback", 0, 7, 6),
    choice("lfo2-shape", "LFO2 Shape", kLfoShapeLabels, 0),
    log("lfo2-rate", "LFO2 Rate", 2, 0.01f, 50, 5.6f, "Hz"),
    log("lfo2-delay", "LFO2 Delay", 100, 0, 4000, 400, "ms"),
    log("lfo2-fade", "LFO2 Fade", 100, 0, 4000, 320, "ms"),
    on_off("lfo2-sync", "LFO2 Sync", 0),
    integer("peg-r1", "PEG R1", 0, 99, 94),
    integer("peg-r2", "PEG R2", 0, 99, 67),
    integer("peg-r3", "PEG R3", 0, 99, 95),
    integer("peg-r4", "PEG R4", 0, 99, 60),
    integer("peg-l1", "PEG L1", -99, 99, 0),
    integer("peg-l2", "PEG L2", -99, 99, 0),
    integer("peg-l3", "PEG L3", -99, 99, 0),
    integer("peg-l4", "PEG L4", -99, 99, 0),
    linear("peg-depth", "PEG Depth", 0, 48, 48, "st"),
    log("mod-env-a", "Mod Env A", 50, 0, 4000, 2, "ms"),
    log("mod-env-d", "Mod Env D", 100, 0, 4000, 320, "ms"),
    linear("mod-env-s", "Mod Env S", 0, 1, 0.6f),
    log("mod-env-r", "Mod Env R", 100, 0, 4000, 180, "ms"),
    choice("mod-env-shape", "Mod Env Shape", kModEnvShapeLabels, 0),
    choice("assign-mode", "Assign", kAssignModeLabels, 0),
    on_off("legato", "Legato", 0),
    log("glide-time", "Glide", 100, 0, 2000, 0, "ms"),
    integer("stack-density", "Stack Density", 1, 8, 1),
    log("stack-detune", "Stack Detune", 10, 0, 50, 8, "ct"),
    linear("stack-spread", "Stack Spread", 0, 1, 0.6f),
    linear("stack-phase", "Stack Phase", 0, 1, 0.5f),
    choice("stack-distrib", "Stack Distrib", kStackDistribLabels, 0),
    linear("mtx1-depth", "Mtx 1 Depth", -1, 1, 0),
    linear("mtx2-depth", "Mtx 2 Depth", -1, 1, 1),
    linear("mtx3-depth", "Mtx 3 Depth", -1, 1, 0),
    linear("mtx4-depth", "Mtx 4 Depth", -1, 1, 0.6f),
    linear("mtx5-depth", "Mtx 5 Depth", -1, 1, 1),
    linear("mtx6-depth", "Mtx 6 Depth", -1, 1, 1),
    linear("mtx7-depth", "Mtx 7 Depth", -1, 1, 0),
    linear("mtx8-depth", "Mtx 8 Depth", -1, 1, 0),
    choice("lfo1-shape", "LFO1 Shape", kLfoShapeLabels, 0),
    log("lfo1-rate", "LFO1 Rate", 2, 0.01f, 50, 2.4f, "Hz"),
    on_off("lfo1-sync", "LFO1 Sync", 0),
    on_off("delay-on", "Delay On", 0),
    log("delay-time", "Delay Time", 100, 1, 4000, 375, "ms"),
    on_off("delay-sync", "Delay Sync", 1),
    linear("delay-feedback", "Delay FB", 0, 0.95f, 0.45f),
    linear("delay-mix", "Delay Mix", 0, 1, 0.25f),
    on_off("delay-pingpong", "Ping-Pong", 0),
    on_off("reverb-on", "Reverb On", 0),
    linear("reverb-size", "Reverb Size", 0, 1, 0.55f),
    log("reverb-decay", "Reverb Decay", 2, 0.1f, 20, 2.4f, "s"),
    linear("reverb-damp", "Reverb Damp", 0, 1, 0.5f),
    linear("reverb-mix", "Reverb Mix", 0, 1, 0.2f),
    linear("master-tune", "Master Tune", -100, 100, 0, "ct"),
    linear("master-volume", "Master Vol", -60, 6, -20, "dB"),
    on_off("filter-enable", "Filter Enable", 0),
    log("filter-cutoff", "Filter Cutoff", 1000, 16.3516f, 20000, 20000, "Hz"),
    linear("filter-resonance", "Filter Reso", 0, 1, 0),
    choice("filter-mode", "Filter Mode", kFilterModeLabels, 0),
    choice("filter-slope", "Filter Slope", kFilterSlopeLabels, 1),
    log("filter-drive", "Filter Drive", 8, 1, 64, 1),
    linear("filter-keytrack", "Filter KeyTrk", 0, 1, 0),
    on_off("filter-cutoff-tuned", "Cutoff Tuned", 0),
    on_off("limiter-on", "Limiter", 0),
    log("hp-cutoff", "HP Cutoff", 1000, 20, 18000, 20, "Hz"),
    on_off("phaser-on", "Phaser On", 0),
    log("phaser-rate", "Phaser Rate", 1, 0.05f, 8, 0.4f, "Hz"),
    linear("phaser-depth", "Phaser Depth", 0, 1, 0.6f),
    linear("phaser-feedback", "Phaser FB", -0.9f, 0.9f, 0.3f),
    linear("phaser-mix", "Phaser Mix", 0, 1, 0.5f),
    linear("phaser-spread", "Phaser Stereo", 0, 180, 180, "°"),
    on_off("dyn-on", "Dyn On", 0),
    linear("dyn-threshold", "Dyn Thresh", -60, 0, -12, "dB"),
    linear("dyn-ratio", "Dyn Ratio", 1, 20, 4),
    log("dyn-attack", "Dyn Attack", 5, 0.1f, 200, 10, "ms"),
    log("dyn-release", "Dyn Release", 50, 5, 1000, 100, "ms"),
    linear("dyn-makeup", "Dyn Makeup", 0, 24, 0, "dB"),
    linear("dyn-drive", "Dyn Drive", 0, 36, 0, "dB"),
    linear("dyn-mix", "Dyn Mix", 0, 1, 1),
    log("mod-env-delay", "Mod Env Delay", 100, 0, 4000, 0, "ms"),
    log("mod-env-hold", "Mod Env Hold", 100, 0, 4000, 0, "ms"),
    linear("delay-colour", "Delay Colour", -1, 1, 0),
};

// Fills the operator block through op_param, then copies kGlobalDescs from position 132 on. Its 77
// global entries land on table indices 132..208, and its last three land on positions 209..211,
// the slots that stand for the late indices 332..334.
constexpr std::array<ParamDesc, kParamDescCount> build_descs() {
    std::array<ParamDesc, kParamDescCount> t{};
    for (std::size_t op = 0; op < kOperatorCount; ++op) {
        for (std::size_t f = 0; f < kOperatorFieldCount; ++f) {
            t[op_param(op, static_cast<OpField>(f))] = operator_desc(op, f);
        }
    }
    for (std::size_t g = 0; g < kGlobalDescs.size(); ++g) t[idx::kAlgo + g] = kGlobalDescs[g];
    return t;
}

// Fixed notation with `decimals` digits, independent of the C locale; a value that rounds to
// zero carries no minus sign.
std::string fixed(double v, int decimals) {
    // 64 bytes hold the fixed text of any float that display passes, at 0 to 3 decimals; if
    // to_chars fails anyway, the text is "0".
    std::array<char, 64> buf{};
    auto [end, ec] =
        std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, decimals);
    std::string text = ec == std::errc{} ? std::string(buf.data(), end) : std::string("0");
    // -0.0004 at 3 decimals prints "-0.000", which has only '0' and '.' after the sign, so it
    // becomes "0.000".
    if (!text.empty() && text.front() == '-' &&
        text.find_first_not_of("0.", 1) == std::string::npos) {
        text.erase(0, 1);
    }
    return text;
}

}  // namespace

// constinit forces constant initialisation, so the table is complete before any dynamic
// initialiser could read it.
constinit const std::array<ParamDesc, kParamDescCount> PARAM_DESCS = build_descs();

// Positions equal table indices below kStoreValueCount. The late block is shifted down by 332 -
// 209 = 123, so table index 333 is position 210.
const ParamDesc* param_desc(std::size_t table_index) noexcept {
    if (table_index < kStoreValueCount) return &PARAM_DESCS[table_index];
    if (table_index >= idx::kModEnvDelay && table_index < kTableParamCount) {
        return &PARAM_DESCS[kStoreValueCount + (table_index - idx::kModEnvDelay)];
    }
    return nullptr;
}

// Linear scan of all 212 descriptors, in which the first matching id wins. The position is turned
// back into a table index by undoing param_desc's shift, so position 211 returns 334.
std::size_t param_index_of(std::string_view id) noexcept {
    for (std::size_t i = 0; i < kParamDescCount; ++i) {
        if (PARAM_DESCS[i].id == id) {
            return i < kStoreValueCount ? i : idx::kModEnvDelay + (i - kStoreValueCount);
        }
    }
    return std::numeric_limits<std::size_t>::max();
}

// NaN is taken as min, and the value is clamped to the range; a zero or inverted range gives 0.
// Non-Log kinds stop at the linear fraction, so an Integer 0..99 at 33 gives 0.333.
float ParamDesc::to_normalised(float value) const noexcept {
    const double a = min;
    const double b = max;
    const double v = std::isnan(value) ? a : std::clamp(static_cast<double>(value), a, b);
    const double linear_n = b > a ? std::clamp((v - a) / (b - a), 0.0, 1.0) : 0.0;
    if (kind != DescKind::Log) return static_cast<float>(linear_n);
    const double c = centre;
    // Starts as the linear fraction, which is kept when neither branch below applies, for example
    // when min is at or above the centre.
    double n = linear_n;
    // With a positive minimum below the centre, each half of travel is logarithmic on its own: min
    // maps to 0, the centre to 0.5 and max to 1. LFO2 Rate (0.01..50, centre 2) at 10 Hz gives 0.5
    // + 0.5·ln 5 / ln 25 = 0.75.
    if (b > c && a > 0.0 && a < c) {
        n = v <= c ? 0.5 * std::log(v / a) / std::log(c / a)
                   : 0.5 + 0.5 * std::log(v / c) / std::log(b / c);
    } else if (b > c && c > 0.0) {
        const double e = b / c - 1.0;
        const double two_ln_e = 2.0 * std::log(e);
        // When max is exactly twice the centre, e = 1 and ln e = 0, so the linear fraction stays.
        if (std::isfinite(two_ln_e) && two_ln_e != 0.0) {
            n = std::log(1.0 + v * (e - 1.0) / c) / two_ln_e;
        }
    }
    if (!std::isfinite(n)) n = linear_n;
    return static_cast<float>(std::clamp(n, 0.0, 1.0));
}

// Integer kinds round to a whole number, and NaN shows 0. Linear and Log show 3 decimals without a
// unit and 2 with one, so an LFO2 Rate of 5.6 reads "5.60 Hz" and a Feedback of 6 reads "6.000".
std::string ParamDesc::display(float v) const {
    switch (kind) {
        case DescKind::Linear:
        case DescKind::Log:
        case DescKind::Integer: {
            std::string text = kind == DescKind::Integer
                                   ? fixed(std::isnan(v) ? 0.0 : std::round(v), 0)
                                   : fixed(v, unit.empty() ? 3 : 2);
            if (!unit.empty()) {
                text.push_back(' ');
                text.append(unit);
            }
            return text;
        }
        case DescKind::Switch:
            // NaN compares false and shows "Off".
            return v >= 0.5f ? "On" : "Off";
        case DescKind::Choice: {
            if (labels.empty()) return {};
            // The value is rounded, with NaN taken as 0, then clamped into the label list. For LFO
            // shapes 2.6 picks index 3, "Saw-", and out-of-range values show the first or last
            // label.
            const double i = std::isnan(v) ? 0.0 : std::round(v);
            const double last = static_cast<double>(labels.size() - 1);
            return std::string(labels[static_cast<std::size_t>(std::clamp(i, 0.0, last))]);
        }
    }
    // Reached only for a kind value outside the enumerators.
    return {};
}

}  // namespace ostrel::engine
