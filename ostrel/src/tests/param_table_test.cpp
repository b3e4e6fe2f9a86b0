/*
 * Checks the shipped parameter table PARAMS row by row: ids, unique names, kinds, ranges,
 * defaults, label lists, text formatting and parsing, and the normalise round trip. The rows
 * follow a fixed layout: six operator blocks of 22 rows from 0, a global block from 132 to 208,
 * sixteen matrix slots of six rows from 209, slot depths 9 to 16 at 305 to 312, curve rows at 313
 * to 330, and late rows from 331. Rows 209 to 330 are not automatable. Rows from 0 to 208 and from
 * 332 are compared against engine::param_desc. Seeding an engine::SharedParams with every default
 * must reproduce its initial state.
 */
#include "ostrel/src/param_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "ostrel/engine/param_desc.h"
#include "ostrel/engine/shared_params.h"

namespace ostrel {
namespace {

using quillet::bridge::ParamKind;
using quillet::bridge::ParamSpec;
using quillet::bridge::Taper;

// Formats value v with the row's own format, which gives the label text for list rows.
std::string label(std::size_t index, float v) {
    return PARAMS[index].format(v);
}

TEST(ParamTable, IdsFlagsAndRangesAreConsistent) {
    std::set<std::string_view> names;
    for (std::size_t i = 0; i < kParamCount; ++i) {
        const ParamSpec& p = PARAMS[i];
        SCOPED_TRACE(i);
        // A row's clap id is its index, so the index can be used as the id everywhere.
        EXPECT_EQ(p.clap_id, i);
        EXPECT_FALSE(p.name.empty());
        // insert returns false in .second when the name was already seen.
        EXPECT_TRUE(names.insert(p.name).second) << "duplicate name " << p.name;
        // The hidden range takes in the matrix slot rows, the upper slot depths and the curve
        // rows.
        const bool hidden = i >= 209 && i <= 330;
        EXPECT_EQ(p.automatable, !hidden);
        EXPECT_LT(p.min, p.max);
        // A default that clamp leaves unchanged lies within min and max.
        EXPECT_EQ(p.clamp(p.default_value), p.default_value) << "default outside range";
        switch (p.kind) {
            case ParamKind::Choices:
                EXPECT_EQ(p.min, 0.0f);
                // List rows run from 0 to labels.size() - 1, so a value is an index into labels.
                EXPECT_EQ(p.max, static_cast<float>(p.labels.size() - 1));
                break;
            case ParamKind::Toggle:
                EXPECT_EQ(p.min, 0.0f);
                EXPECT_EQ(p.max, 1.0f);
                EXPECT_TRUE(p.labels.empty());
                break;
            case ParamKind::Continuous:
                EXPECT_TRUE(p.labels.empty());
                // A skewed taper needs its centre strictly between min and max.
                if (p.taper == Taper::Skewed) {
                    EXPECT_GT(p.centre, p.min);
                    EXPECT_LT(p.centre, p.max);
                }
                break;
        }
    }
    // The set holds one entry per row only if no name was repeated.
    EXPECT_EQ(names.size(), kParamCount);
}

TEST(ParamTable, LabelLists) {
    EXPECT_EQ(kMatrixSourceLabels.size(), 12u);
    EXPECT_EQ(kMatrixDestLabels.size(), 52u);
    EXPECT_EQ(kMatrixCurveLabels.size(), 12u);
    EXPECT_EQ(kLfoShapeLabels.size(), 6u);
    // Index 0 is the dash that an empty slot shows.
    EXPECT_EQ(kMatrixSourceLabels[0], "—");
    EXPECT_EQ(kMatrixSourceLabels[11], "Voice Rand");
    struct Dest {
        std::size_t index;
        std::string_view text;
    };
    // These spot checks sit at the edges of the destination groups: per-operator targets, global
    // targets, stack targets and EG rates.
    for (const Dest& d : std::initializer_list<Dest>{{0, "—"},
                                                     {1, "Op 1 Pitch"},
                                                     {5, "Op 2 Level"},
                                                     {18, "Op 6 Pan"},
                                                     {19, "Global Pitch"},
                                                     {28, "Cutoff"},
                                                     {29, "Resonance"},
                                                     {30, "Op 1 Stack Pitch"},
                                                     {41, "Op 6 Phase"},
                                                     {42, "Filter Drive"},
                                                     {43, "Global EG Rate"},
                                                     {49, "Op 6 EG Rate"},
                                                     {50, "Pitch EG Rate"},
                                                     {51, "Mod Env Rate"}}) {
        EXPECT_EQ(kMatrixDestLabels[d.index], d.text);
    }
    EXPECT_EQ(kMatrixCurveLabels[4], "Bipolar Exp");
    EXPECT_EQ(kMatrixCurveLabels[11], "Unipolar Log");
    struct Numbers {
        std::span<const std::string_view> labels;
        std::size_t size;
        std::string_view first, last;
    };
    for (const Numbers& n :
         std::initializer_list<Numbers>{{kOneTo32Labels, 32, "1", "32"},
                                        {kOneTo8Labels, 8, "1", "8"},
                                        {kFineLabels, 201, "-100", "100"},
                                        {kDetuneLabels, 201, "-100 ct", "100 ct"},
                                        {kZeroTo99Labels, 100, "0", "99"},
                                        {kZeroTo7Labels, 8, "0", "7"},
                                        {kZeroTo127Labels, 128, "0", "127"},
                                        {kPegLevelLabels, 199, "-99", "99"}}) {
        // Stops the case before front() and back() are called when the size is wrong, including
        // when the span is empty.
        ASSERT_EQ(n.labels.size(), n.size);
        EXPECT_EQ(n.labels.front(), n.first);
        EXPECT_EQ(n.labels.back(), n.last);
    }
    // 102 - 100 = 2, so entry 102 reads "2 ct".
    EXPECT_EQ(kDetuneLabels[102], "2 ct");
    EXPECT_EQ(kFineLabels[100], "0");
    // 98 - 99 = -1.
    EXPECT_EQ(kPegLevelLabels[98], "-1");
}

// Operator block: names, kinds and the defaults of all six operators.
TEST(ParamTable, OperatorRows) {
    // A row's expected shape, with one default for each of the six operators.
    struct Field {
        std::string_view suffix;
        std::size_t labels;  // 0 for continuous
        float min, max;
        float defaults[6];
    };
    // The fields are listed in the same order as the rows inside each operator block.
    const Field fields[22] = {
        {"Num", 32, 0, 31, {0, 13, 0, 0, 0, 0}},
        {"Denom", 8, 0, 7, {0, 0, 0, 0, 0, 0}},
        {"Fixed Hz", 0, 1, 9772, {440, 440, 440, 440, 440, 440}},
        {"Fine", 201, 0, 200, {100, 100, 100, 100, 100, 100}},
        {"Detune", 201, 0, 200, {102, 100, 100, 100, 95, 105}},
        {"Level", 100, 0, 99, {99, 17, 99, 64, 99, 42}},
        {"Vel Sens", 8, 0, 7, {2, 7, 2, 6, 0, 6}},
        {"EG R1", 100, 0, 99, {96, 95, 95, 95, 95, 95}},
        {"EG R2", 100, 0, 99, {25, 50, 20, 29, 20, 29}},
        {"EG R3", 100, 0, 99, {25, 35, 20, 20, 20, 20}},
        {"EG R4", 100, 0, 99, {67, 78, 50, 50, 50, 50}},
        {"EG L1", 100, 0, 99, {99, 99, 99, 99, 99, 99}},
        {"EG L2", 100, 0, 99, {35, 35, 83, 83, 83, 83}},
        {"EG L3", 100, 0, 99, {0, 0, 0, 0, 0, 0}},
        {"EG L4", 100, 0, 99, {0, 0, 0, 0, 0, 0}},
        {"KS Break", 128, 0, 127, {60, 60, 60, 60, 60, 62}},
        {"KS L Depth", 100, 0, 99, {0, 0, 0, 0, 0, 0}},
        {"KS R Depth", 100, 0, 99, {0, 0, 0, 0, 0, 19}},
        {"KS Rate", 8, 0, 7, {3, 3, 3, 3, 3, 3}},
        {"Pan", 0, -1, 1, {0, 0, 0, 0, 0, 0}},
        {"Ratio Mode", 2, 0, 1, {0, 0, 0, 0, 0, 0}},
        {"Phase", 0, 0, 1, {0, 0, 0, 0, 0, 0}},
    };
    for (std::size_t k = 0; k < 6; ++k) {
        for (std::size_t f = 0; f < 22; ++f) {
            // Operator k (0-based) field f sits at 22k + f. For example, Op 3 EG R1 is 22 × 2 + 7
            // = 51.
            const ParamSpec& p = PARAMS[22 * k + f];
            SCOPED_TRACE(22 * k + f);
            EXPECT_EQ(p.name, "Op " + std::to_string(k + 1) + " " + std::string(fields[f].suffix));
            // A row is continuous exactly when it has no label list.
            EXPECT_EQ(p.kind == ParamKind::Continuous, fields[f].labels == 0);
            EXPECT_EQ(p.labels.size(), fields[f].labels);
            EXPECT_EQ(p.min, fields[f].min);
            EXPECT_EQ(p.max, fields[f].max);
            // Fine and Detune store list indexes, so a default of 100 reads "0" and 102 reads "2
            // ct".
            EXPECT_EQ(p.default_value, fields[f].defaults[k]);
        }
    }
    EXPECT_EQ(PARAMS[51].name, "Op 3 EG R1");
    // Row 2 is Op 1 Fixed Hz, whose skewed taper is centred on 100.
    const ParamSpec& hz = PARAMS[2];
    EXPECT_EQ(hz.taper, Taper::Skewed);
    EXPECT_EQ(hz.centre, 100.0f);
    EXPECT_EQ(hz.decimals, 1);
    EXPECT_EQ(hz.unit, "Hz");
    // Row 19 is Op 1 Pan and row 21 is Op 1 Phase.
    EXPECT_EQ(PARAMS[19].taper, Taper::Bipolar);
    EXPECT_EQ(PARAMS[19].decimals, 2);
    EXPECT_EQ(PARAMS[21].taper, Taper::Linear);
    // Op 1 Num labels run from 1 to 32, so value 31 reads "32".
    EXPECT_EQ(label(0, 31), "32");
    EXPECT_EQ(label(20, 1), "Fixed");
    // KS Break labels run from 0, so value 60 reads "60".
    EXPECT_EQ(label(15, 60), "60");
}

// Every row of the global block and the late block.
TEST(ParamTable, GlobalRows) {
    // Separates the two discrete kinds from the three tapers of continuous rows.
    enum class K { List, Toggle, Linear, Bipolar, Skewed };
    struct Row {
        std::size_t index;
        std::string_view name;
        K kind;
        float min, max, def;
        // Trailing members left out of a row are value-initialised: decimals 0, an empty unit and
        // centre 0.
        int decimals;  // continuous only
        std::string_view unit;
        float centre;
    };
    const Row rows[] = {
        {132, "Algorithm", K::List, 0, 31, 4},
        {133, "Feedback", K::Linear, 0, 7, 6, 2},
        {134, "LFO2 Shape", K::List, 0, 5, 0},
        {135, "LFO2 Rate", K::Skewed, 0.01f, 50, 5.6f, 1, "Hz", 2},
        {136, "LFO2 Delay", K::Skewed, 0, 4000, 400, 1, "ms", 100},
        {137, "LFO2 Fade", K::Skewed, 0, 4000, 320, 1, "ms", 100},
        {138, "LFO2 Sync", K::Toggle, 0, 1, 0},
        {139, "PEG R1", K::List, 0, 99, 94},
        {140, "PEG R2", K::List, 0, 99, 67},
        {141, "PEG R3", K::List, 0, 99, 95},
        {142, "PEG R4", K::List, 0, 99, 60},
        {143, "PEG L1", K::List, 0, 198, 99},
        {144, "PEG L2", K::List, 0, 198, 99},
        {145, "PEG L3", K::List, 0, 198, 99},
        {146, "PEG L4", K::List, 0, 198, 99},
        {147, "PEG Depth", K::Linear, 0, 48, 48, 2, "st"},
        {148, "Mod Env A", K::Skewed, 0, 4000, 2, 1, "ms", 50},
        {149, "Mod Env D", K::Skewed, 0, 4000, 320, 1, "ms", 100},
        {150, "Mod Env S", K::Linear, 0, 1, 0.6f, 2},
        {151, "Mod Env R", K::Skewed, 0, 4000, 180, 1, "ms", 100},
        {152, "Mod Env Shape", K::List, 0, 1, 0},
        {153, "Assign", K::List, 0, 1, 0},
        {154, "Legato", K::Toggle, 0, 1, 0},
        {155, "Glide", K::Skewed, 0, 2000, 0, 1, "ms", 100},
        {156, "Stack Density", K::List, 0, 7, 0},
        {157, "Stack Detune", K::Skewed, 0, 50, 8, 1, "ct", 10},
        {158, "Stack Spread", K::Linear, 0, 1, 0.6f, 2},
        {159, "Stack Phase", K::Linear, 0, 1, 0.5f, 2},
        {160, "Stack Distrib", K::List, 0, 2, 0},
        {161, "Mtx 1 Depth", K::Bipolar, -1, 1, 0, 2},
        {162, "Mtx 2 Depth", K::Bipolar, -1, 1, 1, 2},
        {163, "Mtx 3 Depth", K::Bipolar, -1, 1, 0, 2},
        {164, "Mtx 4 Depth", K::Bipolar, -1, 1, 0.6f, 2},
        {165, "Mtx 5 Depth", K::Bipolar, -1, 1, 1, 2},
        {166, "Mtx 6 Depth", K::Bipolar, -1, 1, 1, 2},
        {167, "Mtx 7 Depth", K::Bipolar, -1, 1, 0, 2},
        {168, "Mtx 8 Depth", K::Bipolar, -1, 1, 0, 2},
        {169, "LFO1 Shape", K::List, 0, 5, 0},
        {170, "LFO1 Rate", K::Skewed, 0.01f, 50, 2.4f, 1, "Hz", 2},
        {171, "LFO1 Sync", K::Toggle, 0, 1, 0},
        {172, "Delay On", K::Toggle, 0, 1, 0},
        {173, "Delay Time", K::Skewed, 1, 4000, 375, 1, "ms", 100},
        {174, "Delay Sync", K::Toggle, 0, 1, 1},
        {175, "Delay FB", K::Linear, 0, 0.95f, 0.45f, 2},
        {176, "Delay Mix", K::Linear, 0, 1, 0.25f, 2},
        {177, "Ping-Pong", K::Toggle, 0, 1, 0},
        {178, "Reverb On", K::Toggle, 0, 1, 0},
        {179, "Reverb Size", K::Linear, 0, 1, 0.55f, 2},
        {180, "Reverb Decay", K::Skewed, 0.1f, 20, 2.4f, 3, "s", 2},
        {181, "Reverb Damp", K::Linear, 0, 1, 0.5f, 2},
        {182, "Reverb Mix", K::Linear, 0, 1, 0.2f, 2},
        {183, "Master Tune", K::Bipolar, -100, 100, 0, 1, "ct"},
        {184, "Master Vol", K::Linear, -60, 6, -20, 1, "dB"},
        {185, "Filter Enable", K::Toggle, 0, 1, 0},
        {186, "Filter Cutoff", K::Skewed, 16.3516f, 20000, 20000, 1, "Hz", 1000},
        {187, "Filter Reso", K::Linear, 0, 1, 0, 2},
        {188, "Filter Mode", K::List, 0, 3, 0},
        {189, "Filter Slope", K::List, 0, 1, 1},
        {190, "Filter Drive", K::Skewed, 1, 64, 1, 2, "", 8},
        {191, "Filter KeyTrk", K::Linear, 0, 1, 0, 2},
        {192, "Cutoff Tuned", K::Toggle, 0, 1, 0},
        {193, "Limiter", K::Toggle, 0, 1, 0},
        {194, "HP Cutoff", K::Skewed, 20, 18000, 20, 1, "Hz", 1000},
        {195, "Phaser On", K::Toggle, 0, 1, 0},
        {196, "Phaser Rate", K::Skewed, 0.05f, 8, 0.4f, 1, "Hz", 1},
        {197, "Phaser Depth", K::Linear, 0, 1, 0.6f, 2},
        {198, "Phaser FB", K::Bipolar, -0.9f, 0.9f, 0.3f, 2},
        {199, "Phaser Mix", K::Linear, 0, 1, 0.5f, 2},
        {200, "Phaser Stereo", K::Linear, 0, 180, 180, 0, "°"},
        {201, "Dyn On", K::Toggle, 0, 1, 0},
        {202, "Dyn Thresh", K::Linear, -60, 0, -12, 1, "dB"},
        {203, "Dyn Ratio", K::Linear, 1, 20, 4, 2},
        {204, "Dyn Attack", K::Skewed, 0.1f, 200, 10, 1, "ms", 5},
        {205, "Dyn Release", K::Skewed, 5, 1000, 100, 1, "ms", 50},
        {206, "Dyn Makeup", K::Linear, 0, 24, 0, 1, "dB"},
        {207, "Dyn Drive", K::Linear, 0, 36, 0, 1, "dB"},
        {208, "Dyn Mix", K::Linear, 0, 1, 1, 2},
        {331, "Quality", K::List, 0, 1, 0},
        {332, "Mod Env Delay", K::Skewed, 0, 4000, 0, 1, "ms", 100},
        {333, "Mod Env Hold", K::Skewed, 0, 4000, 0, 1, "ms", 100},
        {334, "Delay Colour", K::Bipolar, -1, 1, 0, 2},
    };
    // Rows 0 to 131 and 209 to 330 are covered by the operator and matrix tests instead.
    for (const Row& r : rows) {
        const ParamSpec& p = PARAMS[r.index];
        SCOPED_TRACE(r.index);
        EXPECT_EQ(p.name, r.name);
        EXPECT_EQ(p.min, r.min);
        EXPECT_EQ(p.max, r.max);
        EXPECT_EQ(p.default_value, r.def);
        // Every row listed here, global or late, is automatable.
        EXPECT_TRUE(p.automatable);
        switch (r.kind) {
            case K::List:
                EXPECT_EQ(p.kind, ParamKind::Choices);
                break;
            case K::Toggle:
                EXPECT_EQ(p.kind, ParamKind::Toggle);
                break;
            case K::Linear:
            case K::Bipolar:
            case K::Skewed:
                EXPECT_EQ(p.kind, ParamKind::Continuous);
                // Linear, Bipolar and Skewed each map to the taper of the same name.
                EXPECT_EQ(p.taper, r.kind == K::Linear    ? Taper::Linear
                                   : r.kind == K::Bipolar ? Taper::Bipolar
                                                          : Taper::Skewed);
                EXPECT_EQ(p.decimals, r.decimals);
                EXPECT_EQ(p.unit, r.unit);
                // Centre is checked only for skewed rows; for the other kinds the row's 0 is not
                // compared.
                if (r.kind == K::Skewed) {
                    EXPECT_EQ(p.centre, r.centre);
                }
                break;
        }
    }
    EXPECT_EQ(label(134, 5), "S&H");
    // PEG level index 0 is the first label, "-99".
    EXPECT_EQ(label(143, 0), "-99");
    EXPECT_EQ(label(152, 1), "Exp");
    EXPECT_EQ(label(153, 1), "Solo");
    // Stack Density labels count from 1, so value 7 reads "8".
    EXPECT_EQ(label(156, 7), "8");
    EXPECT_EQ(label(160, 1), "Geometric");
    EXPECT_EQ(label(189, 0), "2-Pole");
    EXPECT_EQ(label(331, 1), "High");
}

// Matrix slots: names, kinds and defaults read back as label texts.
TEST(ParamTable, MatrixSlots) {
    // Expected label texts for each slot's six fields, plus the slot's depth value.
    struct Slot {
        std::string_view on, source, dest, curve, scale_by, scale_curve;
        float depth;
    };
    // Only slots 1 to 6 have defaults of their own. The loop below gives slots 7 to 16 the
    // off-slot defaults, not these empty entries.
    const Slot slots[16] = {
        {"On", "LFO 2", "Global Pitch", "Lin", "—", "Lin", 0},
        {"On", "Voice Rand", "LFO 2 Phase", "Lin", "—", "Lin", 1},
        {"On", "Velocity", "Op 2 Level", "Exp", "—", "Lin", 0},
        {"On", "Mod Wheel", "LFO 1 Rate", "Lin", "—", "Lin", 0.6f},
        {"On", "Voice Spread", "Op 1 Pan", "Lin", "—", "Lin", 1},
        {"On", "Voice Spread", "Op 3 Pan", "Lin", "—", "Lin", 1},
    };
    const std::string_view fields[6] = {"On", "Source", "Dest", "Curve", "Scale By", "Scale Curve"};
    // On is a toggle with no labels. Dest uses the 52 destination labels, and the other lists have
    // 12 labels each.
    const std::size_t label_counts[6] = {0, 12, 52, 12, 12, 12};
    for (std::size_t s = 0; s < 16; ++s) {
        SCOPED_TRACE(s + 1);
        const Slot expect = s < 6 ? slots[s] : Slot{"Off", "—", "—", "Lin", "—", "Lin", 0};
        const std::string_view texts[6] = {expect.on,    expect.source,   expect.dest,
                                           expect.curve, expect.scale_by, expect.scale_curve};
        for (std::size_t f = 0; f < 6; ++f) {
            // Slot s (0-based) field f sits at 209 + 6s + f. For example, slot 16 Scale Curve is
            // 209 + 90 + 5 = 304.
            const std::size_t i = 209 + 6 * s + f;
            const ParamSpec& p = PARAMS[i];
            EXPECT_EQ(p.name, "Mtx " + std::to_string(s + 1) + " " + std::string(fields[f]));
            EXPECT_EQ(p.kind, f == 0 ? ParamKind::Toggle : ParamKind::Choices);
            EXPECT_EQ(p.labels.size(), label_counts[f]);
            // Reading each default back through format checks both the default and its label list.
            EXPECT_EQ(p.format(p.default_value), texts[f]);
            EXPECT_FALSE(p.automatable);
        }
        // Depths of slots 1 to 8 sit in the global block at 161 + s, and the later slots continue
        // at 305. For example, s = 8 (slot 9) gives 305.
        const std::size_t depth = s < 8 ? 161 + s : 305 + (s - 8);
        EXPECT_EQ(PARAMS[depth].name, "Mtx " + std::to_string(s + 1) + " Depth");
        EXPECT_EQ(PARAMS[depth].default_value, expect.depth);
        EXPECT_EQ(PARAMS[depth].taper, Taper::Bipolar);
        EXPECT_EQ(PARAMS[depth].min, -1.0f);
        EXPECT_EQ(PARAMS[depth].max, 1.0f);
        EXPECT_EQ(PARAMS[depth].decimals, 2);
        // Only the depths in the global block are automatable.
        EXPECT_EQ(PARAMS[depth].automatable, s < 8);
    }
}

TEST(ParamTable, CurveBlock) {
    for (std::size_t k = 0; k < 6; ++k) {
        SCOPED_TRACE(k + 1);
        const std::string op = "Op " + std::to_string(k + 1);
        // Operator k (0-based) has its left and right KS curves at 313 + 2k and 314 + 2k and its
        // EG curve at 325 + k. Op 6 therefore uses 323, 324 and 330.
        const ParamSpec& left = PARAMS[313 + 2 * k];
        const ParamSpec& right = PARAMS[314 + 2 * k];
        const ParamSpec& eg = PARAMS[325 + k];
        EXPECT_EQ(left.name, op + " KS Left Curve");
        EXPECT_EQ(right.name, op + " KS Right Curve");
        EXPECT_EQ(eg.name, op + " EG Curve");
        EXPECT_EQ(left.format(left.default_value), "-Lin");
        EXPECT_EQ(right.format(right.default_value), "-Exp");
        EXPECT_EQ(eg.format(eg.default_value), "Exp");
        EXPECT_EQ(left.format(3), "+Exp");
        EXPECT_EQ(eg.format(1), "Lin");
        EXPECT_FALSE(left.automatable || right.automatable || eg.automatable);
    }
    // Quality at 331 is the first automatable row after the hidden block.
    EXPECT_TRUE(PARAMS[331].automatable);
}

TEST(ParamTable, OperationsOnShippedRows) {
    struct FormatCase {
        std::size_t index;
        float v;
        std::string_view text;
    };
    // These cases span list rows with units, skewed and linear rows at several decimal counts, a
    // toggle, and a unit with no decimals.
    for (const FormatCase& c : std::initializer_list<FormatCase>{{4, 102, "2 ct"},
                                                                 {186, 20000, "20000.0 Hz"},
                                                                 {200, 180, "180 °"},
                                                                 {172, 1, "On"},
                                                                 {2, 440, "440.0 Hz"},
                                                                 {184, -20, "-20.0 dB"},
                                                                 {180, 2.4f, "2.400 s"},
                                                                 {150, 0.6f, "0.60"}}) {
        EXPECT_EQ(PARAMS[c.index].format(c.v), c.text) << c.index;
    }
    struct ParseCase {
        std::size_t index;
        std::string_view text;
        std::optional<float> v;
    };
    // Parsing accepts labels without regard to case ("notch", "on"), plain numbers and numbers
    // with units. A unit with a prefix or a different scale is converted, so "1.5 s" on a
    // millisecond row gives 1500 and "500 ms" on a seconds row gives 0.5. A value out of range is
    // clamped, so "-5" on Reverb Decay gives its minimum of 0.1. Empty text or text that is not a
    // number gives nullopt.
    for (const ParseCase& c : std::initializer_list<ParseCase>{{180, "3 s", 3.0f},
                                                               {180, "-5", 0.1f},
                                                               {180, "", std::nullopt},
                                                               {188, "notch", 3.0f},
                                                               {188, "2", 2.0f},
                                                               {2, "440 Hz", 440.0f},
                                                               {172, "on", 1.0f},
                                                               {4, "2 ct", 102.0f},
                                                               {186, "2.5 kHz", 2500.0f},
                                                               {186, "1e4", 10000.0f},
                                                               {173, "1.5 s", 1500.0f},
                                                               {180, "500 ms", 0.5f},
                                                               {180, "abc", std::nullopt}}) {
        EXPECT_EQ(PARAMS[c.index].parse(c.text), c.v) << c.index << " '" << c.text << "'";
    }
    // Delay Time (1 to 4000) and Glide (0 to 2000) both have a skewed centre of 100, and the
    // centre normalises to 0.5.
    EXPECT_EQ(PARAMS[173].normalize(100.0f), 0.5f);
    EXPECT_EQ(PARAMS[155].normalize(100.0f), 0.5f);
    EXPECT_EQ(PARAMS[155].normalize(0.0f), 0.0f);
    EXPECT_EQ(PARAMS[155].normalize(2000.0f), 1.0f);
    // 3.4 is above Filter Mode's maximum of 3.
    EXPECT_EQ(PARAMS[188].clamp(3.4f), 3.0f);

    // Walks n = 0, 1/16, …, 1 for every row. Continuous rows must round-trip within 2e-6. Discrete
    // rows must land on whole numbers that survive normalize and then denormalize unchanged.
    for (std::size_t i = 0; i < kParamCount; ++i) {
        const ParamSpec& p = PARAMS[i];
        for (int step = 0; step <= 16; ++step) {
            const float n = static_cast<float>(step) / 16.0f;
            const float v = p.denormalize(n);
            if (p.kind == ParamKind::Continuous) {
                EXPECT_NEAR(p.normalize(v), n, 2e-6f) << i;
            } else {
                EXPECT_EQ(v, std::round(v)) << i;
                EXPECT_EQ(p.denormalize(p.normalize(v)), v) << i;
            }
        }
    }
}

// The engine descriptors describe the same parameters: same names, matching kinds and units,
// ranges related by the Integer offset, and defaults that convert into each other.
TEST(ParamTable, AgreesWithEngineDescriptors) {
    using engine::DescKind;
    for (std::size_t i = 0; i < kParamCount; ++i) {
        const engine::ParamDesc* d = engine::param_desc(i);
        // Rows 209 to 331 have no engine descriptor; every other row must have one.
        const bool has_desc = i <= 208 || i >= 332;
        ASSERT_EQ(d != nullptr, has_desc) << i;
        if (!d) continue;
        const ParamSpec& p = PARAMS[i];
        SCOPED_TRACE(d->id);
        EXPECT_EQ(d->name, p.name);
        // from_table converts a table value into the engine's value, so the default, min and max
        // must each convert to the descriptor's own.
        EXPECT_EQ(d->from_table(p.default_value), d->default_value);
        EXPECT_EQ(d->from_table(p.min), d->min);
        EXPECT_EQ(d->from_table(p.max), d->max);
        switch (d->kind) {
            case DescKind::Integer:
                EXPECT_EQ(p.kind, ParamKind::Choices);
                // Every label is the decimal text of the engine value.
                EXPECT_EQ(d->display(d->from_table(0)), p.labels.front());
                EXPECT_EQ(d->display(d->from_table(p.max)), p.labels.back());
                break;
            case DescKind::Choice:
                EXPECT_EQ(p.kind, ParamKind::Choices);
                // Comparing data pointers shows that both sides use the same label array, not just
                // equal texts.
                EXPECT_EQ(d->labels.data(), p.labels.data());
                EXPECT_EQ(d->labels.size(), p.labels.size());
                break;
            case DescKind::Switch:
                EXPECT_EQ(p.kind, ParamKind::Toggle);
                break;
            case DescKind::Linear:
                EXPECT_EQ(p.kind, ParamKind::Continuous);
                // An engine Linear row is a linear or bipolar continuous row, never a skewed one.
                EXPECT_NE(p.taper, Taper::Skewed);
                EXPECT_EQ(d->unit, p.unit);
                break;
            case DescKind::Log:
                EXPECT_EQ(p.kind, ParamKind::Continuous);
                EXPECT_EQ(p.taper, Taper::Skewed);
                EXPECT_EQ(d->centre, p.centre);
                EXPECT_EQ(d->unit, p.unit);
                break;
        }
    }
}

// The engine store's initial patch is the table's defaults: seeding a store with every default
// (as activation does) changes nothing.
TEST(ParamTable, DefaultsSeedTheEngineStoreUnchanged) {
    const engine::SharedParams fresh;
    engine::SharedParams seeded;
    // Every field is first set to a value other than its initial one, so the comparison fails if
    // set leaves any field untouched.
    seeded.values.fill(0.5f);
    seeded.matrix_rows.fill(0xFFFFFFFFu);
    seeded.upper_depths.fill(0.5f);
    seeded.ks_curves = 0xFFFFFFu;
    seeded.eg_curves = 0x3Fu;
    // Each row's default goes through set by its index, which reaches the values array, the matrix
    // rows, the upper depths and the curve fields.
    for (std::size_t i = 0; i < kParamCount; ++i) seeded.set(i, PARAMS[i].default_value);
    EXPECT_EQ(seeded.values, fresh.values);
    EXPECT_EQ(seeded.matrix_rows, fresh.matrix_rows);
    EXPECT_EQ(seeded.upper_depths, fresh.upper_depths);
    EXPECT_EQ(seeded.ks_curves, fresh.ks_curves);
    EXPECT_EQ(seeded.eg_curves, fresh.eg_curves);
}

}  // namespace
}  // namespace ostrel
