/*
 * Builds the whole parameter table at compile time and exports it as PARAMS. build_params fills
 * operator rows through operator_row, copies the global block from kGlobalRows, fills the hidden
 * rows through hidden_row and marks them not automatable, then sets four more rows by index and
 * gives every record its own index as its CLAP id. Row names come from constexpr text pools whose
 * write order must match the table layout; the static_asserts on their entry counts check this.
 * The numeric label views built here are also what the exported spans at the end alias.
 */
#include "ostrel/src/param_table.h"

#include "ostrel/engine/const_text.h"
#include "ostrel/engine/op_defaults.h"

namespace ostrel {
namespace {

using quillet::bridge::ParamKind;
using quillet::bridge::ParamSpec;
using quillet::bridge::Taper;
namespace text = engine::text;
using Labels = std::span<const std::string_view>;

// Numeric label lists.
constexpr auto kOneTo32Pool = text::make_pool<text::NumberRange<1, 32>>();
constexpr auto kOneTo8Pool = text::make_pool<text::NumberRange<1, 8>>();
constexpr auto kFinePool = text::make_pool<text::NumberRange<-100, 100>>();
// The three extra characters are appended to each number, giving the "-100 ct" … "100 ct" labels.
constexpr auto kDetunePool = text::make_pool<text::NumberRange<-100, 100, ' ', 'c', 't'>>();
constexpr auto kZeroTo99Pool = text::make_pool<text::NumberRange<0, 99>>();
constexpr auto kZeroTo7Pool = text::make_pool<text::NumberRange<0, 7>>();
constexpr auto kZeroTo127Pool = text::make_pool<text::NumberRange<0, 127>>();
constexpr auto kPegLevelPool = text::make_pool<text::NumberRange<-99, 99>>();

// Views turn each pool into a sequence of string_views; list rows store these, and the exported
// spans below point at the same arrays.
constexpr auto kOneTo32 = text::views(kOneTo32Pool);
constexpr auto kOneTo8 = text::views(kOneTo8Pool);
constexpr auto kFine = text::views(kFinePool);
constexpr auto kDetune = text::views(kDetunePool);
constexpr auto kZeroTo99 = text::views(kZeroTo99Pool);
constexpr auto kZeroTo7 = text::views(kZeroTo7Pool);
constexpr auto kZeroTo127 = text::views(kZeroTo127Pool);
constexpr auto kPegLevel = text::views(kPegLevelPool);

// Operator names: "Op k <field>" for k = 1..6, 22 fields each, in table order.
constexpr std::array<std::string_view, engine::kOperatorFieldCount> kOpFieldNames{
    "Num",        "Denom",      "Fixed Hz", "Fine",  "Detune",     "Level", "Vel Sens", "EG R1",
    "EG R2",      "EG R3",      "EG R4",    "EG L1", "EG L2",      "EG L3", "EG L4",    "KS Break",
    "KS L Depth", "KS R Depth", "KS Rate",  "Pan",   "Ratio Mode", "Phase"};

// Writes 132 names operator-major ("Op 1 Num" … "Op 6 Phase"), so the name of operator op, field f
// sits at op * 22 + f, which is the index operator_row reads.
struct OperatorNames {
    constexpr void operator()(auto& w) const {
        for (int k = 1; k <= 6; ++k) {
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

// Names of the hidden rows 209..330 in table order: matrix slot fields, upper slot depths,
// key-scaling curves (left, right per operator), EG curves.
struct HiddenNames {
    // Writes 122 names. First come 96 slot fields, slot-major with six fields each. Then come 8
    // depths, 12 key-scaling curves (left before right for each operator) and 6 EG curves.
    // hidden_row indexes this pool by i - kMatrixFirst, so the order here must follow the table's
    // hidden block.
    constexpr void operator()(auto& w) const {
        constexpr std::string_view fields[] = {"On",    "Source",   "Dest",
                                               "Curve", "Scale By", "Scale Curve"};
        for (int s = 1; s <= 16; ++s) {
            for (std::string_view f : fields) {
                w.put("Mtx ");
                w.put(s);
                w.put(" ");
                w.put(f);
                w.end();
            }
        }
        // Depths of slots 1..8 are ordinary global rows ("Mtx 1 Depth" … "Mtx 8 Depth" in
        // kGlobalRows), so only slots 9..16 get hidden depth rows.
        for (int s = 9; s <= 16; ++s) {
            w.put("Mtx ");
            w.put(s);
            w.put(" Depth");
            w.end();
        }
        for (int k = 1; k <= 6; ++k) {
            for (std::string_view side : {"Left", "Right"}) {
                w.put("Op ");
                w.put(k);
                w.put(" KS ");
                w.put(side);
                w.put(" Curve");
                w.end();
            }
        }
        for (int k = 1; k <= 6; ++k) {
            w.put("Op ");
            w.put(k);
            w.put(" EG Curve");
            w.end();
        }
    }
};

constexpr auto kOpNamePool = text::make_pool<OperatorNames>();
constexpr auto kHiddenNamePool = text::make_pool<HiddenNames>();
// Both counts follow from the loops: 6 × 22 = 132 and 16 × 6 + 8 + 6 × 2 + 6 = 122. A changed
// field list fails here rather than shifting names onto the wrong rows.
static_assert(kOpNamePool.entries == 132);
static_assert(kHiddenNamePool.entries == 122);

// Row builders. Defaults are table values.
constexpr ParamSpec list(std::string_view name, Labels labels, float def) {
    // The range 0..count-1 makes the stored value a label index. For example, kOneTo32 has 32
    // labels, so Algorithm spans 0..31 and its default 4 selects the fifth label, "5".
    ParamSpec p;
    p.kind = ParamKind::Choices;
    p.labels = labels;
    p.name = name;
    p.min = 0.0f;
    p.max = static_cast<float>(labels.size() - 1);
    p.default_value = def;
    return p;
}

// On/off rows have the fixed range 0..1; the default is 0 or 1.
constexpr ParamSpec toggle(std::string_view name, float def) {
    ParamSpec p;
    p.kind = ParamKind::Toggle;
    p.name = name;
    p.min = 0.0f;
    p.max = 1.0f;
    p.default_value = def;
    return p;
}

// Shared by the three continuous builders. Only skewed passes a centre; linear and bipolar rows
// keep centre 0.
constexpr ParamSpec continuous(Taper taper, std::string_view name, float min, float max, float def,
                               std::uint8_t decimals, std::string_view unit, float centre = 0.0f) {
    ParamSpec p;
    p.kind = ParamKind::Continuous;
    p.taper = taper;
    p.centre = centre;
    p.name = name;
    p.unit = unit;
    p.min = min;
    p.max = max;
    p.default_value = def;
    p.decimals = decimals;
    return p;
}

constexpr ParamSpec linear(std::string_view name, float min, float max, float def,
                           std::uint8_t decimals, std::string_view unit = {}) {
    return continuous(Taper::Linear, name, min, max, def, decimals, unit);
}

constexpr ParamSpec bipolar(std::string_view name, float min, float max, float def,
                            std::uint8_t decimals, std::string_view unit = {}) {
    return continuous(Taper::Bipolar, name, min, max, def, decimals, unit);
}

constexpr ParamSpec skewed(std::string_view name, float centre, float min, float max, float def,
                           std::uint8_t decimals, std::string_view unit = {}) {
    return continuous(Taper::Skewed, name, min, max, def, decimals, unit, centre);
}

// The name comes from the operator pool at op * 22 + field. The default table is indexed field
// first, then operator, which is the reverse order from the name pool.
constexpr ParamSpec operator_row(std::size_t op, std::size_t field) {
    const std::string_view name = kOpNamePool[op * engine::kOperatorFieldCount + field];
    const float def = engine::kOpTableDefaults[field][op];
    switch (static_cast<engine::OpField>(field)) {
        case engine::OpField::Num:
            return list(name, kOneTo32, def);
        case engine::OpField::Denom:
            return list(name, kOneTo8, def);
        case engine::OpField::FixedHz:
            // Fixed frequency spans 1..9772 Hz with a skew centred on 100 Hz and one decimal.
            return skewed(name, 100, 1, 9772, def, 1, "Hz");
        case engine::OpField::Fine:
            return list(name, kFine, def);
        case engine::OpField::Detune:
            return list(name, kDetune, def);
        case engine::OpField::VelSens:
        case engine::OpField::KsRate:
            return list(name, kZeroTo7, def);
        case engine::OpField::KsBreak:
            return list(name, kZeroTo127, def);
        case engine::OpField::Pan:
            return bipolar(name, -1, 1, def, 2);
        case engine::OpField::RatioMode:
            return list(name, engine::kRatioModeLabels, def);
        case engine::OpField::Phase:
            return linear(name, 0, 1, def, 2);
        default:
            // Every field without its own case gets the 0..99 list: Level, the four EG rates and
            // levels, and both KS depths.
            return list(name, kZeroTo99, def);  // Level, EG rates and levels, KS depths
    }
}

// Global block 132..208.
constexpr std::array<ParamSpec, 77> kGlobalRows{
    list("Algorithm", kOneTo32, 4),
    linear("Feedback", 0, 7, 6, 2),
    list("LFO2 Shape", engine::kLfoShapeLabels, 0),
    skewed("LFO2 Rate", 2, 0.01f, 50, 5.6f, 1, "Hz"),
    skewed("LFO2 Delay", 100, 0, 4000, 400, 1, "ms"),
    skewed("LFO2 Fade", 100, 0, 4000, 320, 1, "ms"),
    toggle("LFO2 Sync", 0),
    list("PEG R1", kZeroTo99, 94),
    list("PEG R2", kZeroTo99, 67),
    list("PEG R3", kZeroTo99, 95),
    list("PEG R4", kZeroTo99, 60),
    list("PEG L1", kPegLevel, 99),
    list("PEG L2", kPegLevel, 99),
    list("PEG L3", kPegLevel, 99),
    list("PEG L4", kPegLevel, 99),
    linear("PEG Depth", 0, 48, 48, 2, "st"),
    skewed("Mod Env A", 50, 0, 4000, 2, 1, "ms"),
    skewed("Mod Env D", 100, 0, 4000, 320, 1, "ms"),
    linear("Mod Env S", 0, 1, 0.6f, 2),
    skewed("Mod Env R", 100, 0, 4000, 180, 1, "ms"),
    list("Mod Env Shape", engine::kModEnvShapeLabels, 0),
    list("Assign", engine::kAssignModeLabels, 0),
    toggle("Legato", 0),
    skewed("Glide", 100, 0, 2000, 0, 1, "ms"),
    list("Stack Density", kOneTo8, 0),
    skewed("Stack Detune", 10, 0, 50, 8, 1, "ct"),
    linear("Stack Spread", 0, 1, 0.6f, 2),
    linear("Stack Phase", 0, 1, 0.5f, 2),
    list("Stack Distrib", engine::kStackDistribLabels, 0),
    bipolar("Mtx 1 Depth", -1, 1, 0, 2),
    bipolar("Mtx 2 Depth", -1, 1, 1, 2),
    bipolar("Mtx 3 Depth", -1, 1, 0, 2),
    bipolar("Mtx 4 Depth", -1, 1, 0.6f, 2),
    bipolar("Mtx 5 Depth", -1, 1, 1, 2),
    bipolar("Mtx 6 Depth", -1, 1, 1, 2),
    bipolar("Mtx 7 Depth", -1, 1, 0, 2),
    bipolar("Mtx 8 Depth", -1, 1, 0, 2),
    list("LFO1 Shape", engine::kLfoShapeLabels, 0),
    skewed("LFO1 Rate", 2, 0.01f, 50, 2.4f, 1, "Hz"),
    toggle("LFO1 Sync", 0),
    toggle("Delay On", 0),
    skewed("Delay Time", 100, 1, 4000, 375, 1, "ms"),
    toggle("Delay Sync", 1),
    linear("Delay FB", 0, 0.95f, 0.45f, 2),
    linear("Delay Mix", 0, 1, 0.25f, 2),
    toggle("Ping-Pong", 0),
    toggle("Reverb On", 0),
    linear("Reverb Size", 0, 1, 0.55f, 2),
    skewed("Reverb Decay", 2, 0.1f, 20, 2.4f, 3, "s"),
    linear("Reverb Damp", 0, 1, 0.5f, 2),
    linear("Reverb Mix", 0, 1, 0.2f, 2),
    bipolar("Master Tune", -100, 100, 0, 1, "ct"),
    linear("Master Vol", -60, 6, -20, 1, "dB"),
    toggle("Filter Enable", 0),
    skewed("Filter Cutoff", 1000, 16.3516f, 20000, 20000, 1, "Hz"),
    linear("Filter Reso", 0, 1, 0, 2),
    list("Filter Mode", engine::kFilterModeLabels, 0),
    list("Filter Slope", engine::kFilterSlopeLabels, 1),
    skewed("Filter Drive", 8, 1, 64, 1, 2),
    linear("Filter KeyTrk", 0, 1, 0, 2),
    toggle("Cutoff Tuned", 0),
    toggle("Limiter", 0),
    skewed("HP Cutoff", 1000, 20, 18000, 20, 1, "Hz"),
    toggle("Phaser On", 0),
    skewed("Phaser Rate", 1, 0.05f, 8, 0.4f, 1, "Hz"),
    linear("Phaser Depth", 0, 1, 0.6f, 2),
    bipolar("Phaser FB", -0.9f, 0.9f, 0.3f, 2),
    linear("Phaser Mix", 0, 1, 0.5f, 2),
    linear("Phaser Stereo", 0, 180, 180, 0, "°"),
    toggle("Dyn On", 0),
    linear("Dyn Thresh", -60, 0, -12, 1, "dB"),
    linear("Dyn Ratio", 1, 20, 4, 2),
    skewed("Dyn Attack", 5, 0.1f, 200, 10, 1, "ms"),
    skewed("Dyn Release", 50, 5, 1000, 100, 1, "ms"),
    linear("Dyn Makeup", 0, 24, 0, 1, "dB"),
    linear("Dyn Drive", 0, 36, 0, 1, "dB"),
    linear("Dyn Mix", 0, 1, 1, 2),
};

// Matrix slot defaults (On, Source, Dest, Curve, Scale By, Scale Curve) for slots 1..6;
// slots 7..16 are off with every list at index 0.
constexpr float kMatrixDefaults[6][6] = {
    {1, 2, 19, 0, 0, 0},   // LFO 2 → Global Pitch
    {1, 11, 22, 0, 0, 0},  // Voice Rand → LFO 2 Phase
    {1, 7, 5, 1, 0, 0},    // Velocity → Op 2 Level, Exp
    {1, 5, 20, 0, 0, 0},   // Mod Wheel → LFO 1 Rate
    {1, 10, 3, 0, 0, 0},   // Voice Spread → Op 1 Pan
    {1, 10, 9, 0, 0, 0},   // Voice Spread → Op 3 Pan
};

// Maps a table index in the hidden block to its record. For matrix rows, the offset from
// kMatrixFirst splits into slot and field. For example, offset 13 gives slot 2 ("Mtx 3") and field
// 1 (Source), so its default is kMatrixDefaults[2][1] = 7.
constexpr ParamSpec hidden_row(std::size_t i) {
    const std::string_view name = kHiddenNamePool[i - engine::idx::kMatrixFirst];
    if (i < engine::idx::kUpperDepthFirst) {
        const std::size_t slot = (i - engine::idx::kMatrixFirst) / 6;
        const std::size_t field = (i - engine::idx::kMatrixFirst) % 6;
        // Only the first six slots have defaults. Later slots get 0 in every field, which means
        // off with each list at its first label.
        const float def = slot < 6 ? kMatrixDefaults[slot][field] : 0.0f;
        switch (static_cast<engine::MatrixField>(field)) {
            case engine::MatrixField::On:
                return toggle(name, def);
            case engine::MatrixField::Dest:
                return list(name, engine::kMatrixDestLabels, def);
            case engine::MatrixField::Source:
            case engine::MatrixField::ScaleBy:
                return list(name, engine::kMatrixSourceLabels, def);
            // Curve and Scale Curve both use the matrix curve labels.
            default:
                return list(name, engine::kMatrixCurveLabels, def);
        }
    }
    // Depths of slots 9..16 take the same form as the global depth rows (-1..1, two decimals) but
    // always default to 0.
    if (i < engine::idx::kKsCurveFirst) return bipolar(name, -1, 1, 0, 2);
    if (i < engine::idx::kEgCurveFirst) {
        // Key-scaling curve rows alternate left, right, as the names do. Left defaults to curve
        // index 0 and right to index 2.
        const bool left = (i - engine::idx::kKsCurveFirst) % 2 == 0;
        return list(name, engine::kKsCurveLabels, left ? 0.0f : 2.0f);
    }
    return list(name, engine::kEgCurveLabels, 0);
}

// Every slot of t starts default-constructed and is then written by one of the passes below. A
// later pass would overwrite an earlier one if their index ranges overlapped, so the index
// constants must keep them apart.
constexpr std::array<ParamSpec, kParamCount> build_params() {
    std::array<ParamSpec, kParamCount> t{};
    for (std::size_t op = 0; op < engine::kOperatorCount; ++op) {
        for (std::size_t f = 0; f < engine::kOperatorFieldCount; ++f) {
            t[engine::op_param(op, static_cast<engine::OpField>(f))] = operator_row(op, f);
        }
    }
    for (std::size_t g = 0; g < kGlobalRows.size(); ++g) t[engine::idx::kAlgo + g] = kGlobalRows[g];
    // The hidden block runs from kMatrixFirst up to, but not including, kQuality. Each of these
    // rows is hidden from host automation.
    for (std::size_t i = engine::idx::kMatrixFirst; i < engine::idx::kQuality; ++i) {
        t[i] = hidden_row(i);
        t[i].automatable = false;
    }
    // The rows after the hidden block are written one by one, each at its own index constant.
    t[engine::idx::kQuality] = list("Quality", engine::kQualityLabels, 0);
    t[engine::idx::kModEnvDelay] = skewed("Mod Env Delay", 100, 0, 4000, 0, 1, "ms");
    t[engine::idx::kModEnvHold] = skewed("Mod Env Hold", 100, 0, 4000, 0, 1, "ms");
    t[engine::idx::kDelayColour] = bipolar("Delay Colour", -1, 1, 0, 2);
    // Ids are assigned last so every record, whichever pass wrote it, carries its table position
    // as its CLAP id.
    for (std::size_t i = 0; i < kParamCount; ++i) t[i].clap_id = static_cast<std::uint32_t>(i);
    return t;
}

}  // namespace

// Evaluated entirely at compile time; the header declares this same object as extern const.
constexpr std::array<ParamSpec, kParamCount> PARAMS = build_params();

// The exported spans alias the constexpr views above, so editor code sees exactly the labels the
// list rows use.
const std::span<const std::string_view> kOneTo32Labels = kOneTo32;
const std::span<const std::string_view> kOneTo8Labels = kOneTo8;
const std::span<const std::string_view> kFineLabels = kFine;
const std::span<const std::string_view> kDetuneLabels = kDetune;
const std::span<const std::string_view> kZeroTo99Labels = kZeroTo99;
const std::span<const std::string_view> kZeroTo7Labels = kZeroTo7;
const std::span<const std::string_view> kZeroTo127Labels = kZeroTo127;
const std::span<const std::string_view> kPegLevelLabels = kPegLevel;

}  // namespace ostrel
