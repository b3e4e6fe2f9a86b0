/*
 * Checks the lookup tables and small mapping functions the matrix uses: source and destination
 * labels against their index constants, the split of a curve list value into family and shape,
 * per-destination depth scaling, the remap of a scale curve's family, and the scale factor that
 * curve yields. Labels are indexed by list value, so a MatrixSourceIndex or MatrixDestRow constant
 * is the list value minus one. Index 0 belongs to list value 0, which the slot tests treat as no
 * source or no destination. The numbers pinned here, such as 24 semitones and factors of 4 and 7,
 * are the ones the route tests rely on.
 */
#include "ostrel/engine/matrix/matrix_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <string_view>

#include "ostrel/engine/matrix/tests/matrix_test_support.h"

namespace ostrel::engine {
namespace {

using namespace test;

TEST(MatrixTables, BipolarSourcesByLabel) {
    // source_is_bipolar takes the list value s, the same index as the label, so only the four
    // bipolar labels may return true.
    for (int s = 0; s < 12; ++s) {
        const std::string_view label = kMatrixSourceLabels[static_cast<std::size_t>(s)];
        const bool bipolar =
            label == "LFO 1" || label == "LFO 2" || label == "Pitch EG" || label == "Voice Spread";
        EXPECT_EQ(source_is_bipolar(s), bipolar) << label;
    }
    // Values past either end of the list return false instead of being looked up.
    EXPECT_FALSE(source_is_bipolar(12));
    EXPECT_FALSE(source_is_bipolar(-1));
    // The source index constants name the same sources as the list.
    EXPECT_EQ(kMatrixSourceLabels[1 + MatrixSourceIndex::lfo1], "LFO 1");
    EXPECT_EQ(kMatrixSourceLabels[1 + MatrixSourceIndex::pitch_eg], "Pitch EG");
    EXPECT_EQ(kMatrixSourceLabels[1 + MatrixSourceIndex::mod_wheel], "Mod Wheel");
    EXPECT_EQ(kMatrixSourceLabels[1 + MatrixSourceIndex::key], "Key");
    EXPECT_EQ(kMatrixSourceLabels[1 + MatrixSourceIndex::voice_spread], "Voice Spread");
    EXPECT_EQ(kMatrixSourceLabels[1 + MatrixSourceIndex::voice_rand], "Voice Rand");
}

TEST(MatrixTables, DestinationLabelsAndRowConstantsAgree) {
    // There is one label per row plus one for list value 0, so row r's label sits at index r + 1.
    ASSERT_EQ(kMatrixDestLabels.size(), static_cast<std::size_t>(MatrixConfig::dest_rows + 1));
    auto label_of_row = [](int row) {
        return kMatrixDestLabels[static_cast<std::size_t>(row + 1)];
    };
    // Each operator k has six rows whose labels all start with "Op k". The row helpers take the
    // zero-based operator.
    for (int op = 0; op < 6; ++op) {
        const int k = op + 1;
        EXPECT_EQ(label_of_row(MatrixDestRow::op_pitch(op)), "Op " + std::to_string(k) + " Pitch");
        EXPECT_EQ(label_of_row(MatrixDestRow::op_level(op)), "Op " + std::to_string(k) + " Level");
        EXPECT_EQ(label_of_row(MatrixDestRow::op_pan(op)), "Op " + std::to_string(k) + " Pan");
        EXPECT_EQ(label_of_row(MatrixDestRow::op_stack_pitch(op)),
                  "Op " + std::to_string(k) + " Stack Pitch");
        EXPECT_EQ(label_of_row(MatrixDestRow::op_phase(op)), "Op " + std::to_string(k) + " Phase");
        EXPECT_EQ(label_of_row(MatrixDestRow::op_eg_rate(op)),
                  "Op " + std::to_string(k) + " EG Rate");
    }
    const std::pair<int, std::string_view> singles[] = {
        {MatrixDestRow::global_pitch, "Global Pitch"},
        {MatrixDestRow::lfo1_rate, "LFO 1 Rate"},
        {MatrixDestRow::lfo2_rate, "LFO 2 Rate"},
        {MatrixDestRow::lfo2_phase, "LFO 2 Phase"},
        {MatrixDestRow::stack_detune, "Stack Detune"},
        {MatrixDestRow::stack_spread, "Stack Spread"},
        {MatrixDestRow::delay_mix, "Delay Mix"},
        {MatrixDestRow::reverb_mix, "Reverb Mix"},
        {MatrixDestRow::feedback, "Feedback"},
        {MatrixDestRow::cutoff, "Cutoff"},
        {MatrixDestRow::resonance, "Resonance"},
        {MatrixDestRow::filter_drive, "Filter Drive"},
        {MatrixDestRow::global_eg_rate, "Global EG Rate"},
        {MatrixDestRow::pitch_eg_rate, "Pitch EG Rate"},
        {MatrixDestRow::mod_env_rate, "Mod Env Rate"},
    };
    for (const auto& [row, label] : singles) EXPECT_EQ(label_of_row(row), label) << row;
}

TEST(MatrixTables, CurvesSplitIntoFamilyAndShape) {
    // Family 0 has no name, so its labels are the bare shape, e.g. v = 1 gives "Exp". Other
    // families append the shape unless it is Lin, e.g. v = 4 is family 1, shape 1, giving "Bipolar
    // Exp", and v = 3 gives just "Bipolar".
    const std::string_view families[4] = {"", "Bipolar", "Abs", "Unipolar"};
    const std::string_view shapes[3] = {"Lin", "Exp", "Log"};
    for (int v = 0; v < 12; ++v) {
        const int f = curve_family(v);
        const int sh = curve_shape(v);
        // ASSERT rather than EXPECT, because out-of-range results would index past families or
        // shapes below.
        ASSERT_TRUE(f >= 0 && f < 4 && sh >= 0 && sh < 3) << v;
        std::string want;
        if (f == 0) {
            want = std::string(shapes[sh]);
        } else {
            want = std::string(families[f]);
            if (sh != 0) {
                want += ' ';
                want += shapes[sh];
            }
        }
        EXPECT_EQ(kMatrixCurveLabels[static_cast<std::size_t>(v)], want) << v;
    }
}

TEST(MatrixTables, DepthScaleByDestination) {
    // These are the six op pitches, Global Pitch and the six stack pitches. A depth of 0.5 becomes
    // 0.125 * 24 = 3, which fits 24 * d cubed.
    std::set<int> semitones{1, 4, 7, 10, 13, 16, 19, 30, 31, 32, 33, 34, 35};
    // LFO rates, Cutoff, Filter Drive and the EG rates scale linearly by 4, so 0.5 gives 2.
    std::set<int> octaves{20, 21, 28, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51};
    for (int d = 1; d <= 51; ++d) {
        const float got = scaled_depth(d, 0.5f);
        float want = 0.5f;
        if (semitones.contains(d)) want = 0.125f * 24.0f;
        if (octaves.contains(d)) want = 2.0f;
        // Feedback multiplies by 7, and every row outside the three sets passes the depth through
        // unchanged.
        if (d == dst::feedback) want = 3.5f;
        EXPECT_FLOAT_EQ(got, want) << kMatrixDestLabels[static_cast<std::size_t>(d)];
    }
    struct Case {
        int dest;
        float depth;
        float want;
    };
    // Signs survive the scaling: -0.5 on Op 1 Pitch gives 24 * -0.125 = -3, and -0.25 on Cutoff
    // gives -1.
    const Case cases[] = {
        {dst::op1_pitch, 1.0f, 24.0f},      {dst::op1_pitch, -0.5f, -3.0f},
        {dst::global_pitch, 0.25f, 0.375f}, {dst::op6_stack_pitch, -1.0f, -24.0f},
        {dst::cutoff, -0.25f, -1.0f},       {dst::feedback, -1.0f, -7.0f},
        {dst::op1_level, -0.3f, -0.3f},     {dst::mod_env_rate, 1.0f, 4.0f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(scaled_depth(c.dest, c.depth), c.want) << c.dest;
    // NaN is not filtered here; it propagates through the scaling.
    EXPECT_TRUE(std::isnan(scaled_depth(dst::op1_pitch, std::nanf(""))));
}

TEST(MatrixTables, ScaleFamilyRemapping) {
    struct Case {
        int family;
        int scale_by;
        int want;
    };
    // Without a scale source, families 1 and 3 swap while 0 and 2 stay. In scale_factor's cases,
    // family 1 computes (z + 1) / 2 and family 3 computes a clamped 2z - 1, so the swap makes a
    // scale curve labelled Bipolar or Unipolar act like the source curve of that name. With a
    // bipolar scale source, Lin becomes family 1, mapping -1..1 onto 0..1. For unipolar sources
    // Lin stays 0.
    const Case cases[] = {
        // Without a scale source.
        {0, 0, 0},
        {1, 0, 3},
        {2, 0, 2},
        {3, 0, 1},
        // With a scale source: "Lin" depends on the source's polarity.
        {0, src::lfo1, 1},
        {0, src::lfo2, 1},
        {0, src::pitch_eg, 1},
        {0, src::voice_spread, 1},
        {0, src::velocity, 0},
        {0, src::mod_wheel, 0},
        {0, src::voice_rand, 0},
        {1, src::velocity, 3},
        {2, src::velocity, 2},
        {3, src::velocity, 1},
        {1, src::lfo1, 3},
        {2, src::lfo1, 2},
        {3, src::lfo1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(remap_scale_family(c.family, c.scale_by), c.want)
            << "family " << c.family << " scale_by " << c.scale_by;
    }
}

TEST(MatrixTables, ScaleFactorClampsAndShapes) {
    struct Case {
        int family;
        int shape;
        float z;
        float want;
    };
    // Family 0 clamps z to 0..1. Family 1 maps (z + 1) / 2, family 2 takes |z| and family 3 maps
    // 2z - 1, each then clamped to 0..1, so 3 gives 1, -2 gives 1 and 0.5 gives 0. Shape 1 squares
    // that clamped value and shape 2 takes its root, so (3, 1, 0.75) gives (1.5 - 1) squared =
    // 0.25. NaN comes out as 0.
    const Case cases[] = {
        {0, 0, -0.5f, 0.0f},  {0, 0, 0.25f, 0.25f},        {0, 0, 1.5f, 1.0f},
        {1, 0, -1.0f, 0.0f},  {1, 0, 0.0f, 0.5f},          {1, 0, 1.0f, 1.0f},
        {1, 0, 3.0f, 1.0f},   {2, 0, -0.75f, 0.75f},       {2, 0, -2.0f, 1.0f},
        {3, 0, -0.5f, 0.0f},  {3, 0, 0.5f, 0.0f},          {3, 0, 0.75f, 0.5f},
        {3, 0, 1.0f, 1.0f},   {0, 1, 0.5f, 0.25f},         {0, 2, 0.25f, 0.5f},
        {3, 1, 0.75f, 0.25f}, {0, 0, std::nanf(""), 0.0f}, {1, 2, std::nanf(""), 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(scale_factor(c.family, c.shape, c.z), c.want)
            << "family " << c.family << " shape " << c.shape << " z " << c.z;
    }
}

}  // namespace
}  // namespace ostrel::engine
