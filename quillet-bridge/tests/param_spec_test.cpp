/*
 * Exercises ParamSpec, which clamps a parameter value, maps it to and from a 0..1 travel position,
 * and converts it to and from text. Helpers build three kinds of spec: choice lists over label
 * arrays, toggles over 0..1, and continuous ranges with a Linear, Bipolar or Skewed taper. The
 * tests check clamp first, then normalize and denormalize as inverses, then format and parse with
 * unit scaling. They end with a format-parse round trip.
 */
#include "quillet-bridge/param_spec.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace quillet::bridge {
namespace {

// The label arrays have static storage, so a ParamSpec built from their spans never outlives them.
constexpr std::array<std::string_view, 4> kModes{"LP", "HP", "BP", "Notch"};
constexpr std::array<std::string_view, 5> kCents{"-2 ct", "-1 ct", "0 ct", "1 ct", "2 ct"};
constexpr std::array<std::string_view, 1> kOneLabel{"Only"};

// Max is passed apart from the label count, so a test can build a range wider than its labels.
ParamSpec choices(std::span<const std::string_view> labels, float max) {
    ParamSpec p;
    p.kind = ParamKind::Choices;
    p.labels = labels;
    p.min = 0.0f;
    p.max = max;
    return p;
}

ParamSpec toggle() {
    ParamSpec p;
    p.kind = ParamKind::Toggle;
    p.min = 0.0f;
    p.max = 1.0f;
    return p;
}

ParamSpec continuous(Taper taper, float min, float max, float def, uint8_t decimals,
                     std::string_view unit, float centre = 0.0f) {
    ParamSpec p;
    p.kind = ParamKind::Continuous;
    p.taper = taper;
    p.centre = centre;
    p.unit = unit;
    p.min = min;
    p.max = max;
    p.default_value = def;
    p.decimals = decimals;
    return p;
}

const ParamSpec kMode = choices(kModes, 3);
const ParamSpec kDetune = choices(kCents, 4);
const ParamSpec kSwitch = toggle();
const ParamSpec kFixedHz = continuous(Taper::Skewed, 1, 9772, 440, 1, "Hz", 100);
const ParamSpec kCutoff = continuous(Taper::Skewed, 16.3516f, 20000, 20000, 1, "Hz", 1000);
const ParamSpec kDelayTime = continuous(Taper::Skewed, 1, 4000, 375, 1, "ms", 100);
const ParamSpec kGlide = continuous(Taper::Skewed, 0, 2000, 0, 1, "ms", 100);
const ParamSpec kStackDetune = continuous(Taper::Skewed, 0, 50, 8, 1, "ct", 10);
const ParamSpec kDecay = continuous(Taper::Skewed, 0.1f, 20, 2.4f, 3, "s", 2);
const ParamSpec kVolume = continuous(Taper::Linear, -60, 6, -20, 1, "dB");
const ParamSpec kPan = continuous(Taper::Bipolar, -1, 1, 0, 2, "");
const ParamSpec kStereo = continuous(Taper::Linear, 0, 180, 180, 0, "°");

TEST(ParamSpecClamp, ClampsAndRoundsHalvesAwayFromZeroForListsOnly) {
    struct Case {
        const ParamSpec* param_spec;
        float in;
        float out;
    };
    const Case cases[] = {
        {&kMode, 3.4f, 3.0f},
        {&kMode, 2.5f, 3.0f},
        {&kMode, 1.5f, 2.0f},
        {&kMode, 0.49f, 0.0f},
        {&kMode, -7.0f, 0.0f},
        {&kMode, 40.0f, 3.0f},
        {&kSwitch, 0.5f, 1.0f},
        {&kSwitch, 0.4f, 0.0f},
        {&kVolume, -20.25f, -20.25f},
        {&kVolume, 9.0f, 6.0f},
        {&kVolume, -1e30f, -60.0f},
        {&kVolume, std::numeric_limits<float>::infinity(), 6.0f},
        {&kVolume, std::numeric_limits<float>::quiet_NaN(), -20.0f},
    };
    for (const Case& c : cases) EXPECT_EQ(c.param_spec->clamp(c.in), c.out) << c.in;
}

TEST(ParamSpecNormalize, SkewedCentreSitsAtMidTravel) {
    EXPECT_EQ(kDelayTime.normalize(100.0f), 0.5f);
    EXPECT_EQ(kDelayTime.normalize(1.0f), 0.0f);
    EXPECT_EQ(kDelayTime.normalize(4000.0f), 1.0f);
    EXPECT_EQ(kGlide.normalize(100.0f), 0.5f);
    EXPECT_EQ(kGlide.normalize(0.0f), 0.0f);
    EXPECT_EQ(kGlide.normalize(2000.0f), 1.0f);
    EXPECT_EQ(kStackDetune.normalize(10.0f), 0.5f);
    EXPECT_EQ(kCutoff.normalize(1000.0f), 0.5f);
    EXPECT_EQ(kDecay.normalize(2.0f), 0.5f);
    // Two-segment form: a quarter of the travel is the geometric mean of min and centre.
    EXPECT_NEAR(kFixedHz.normalize(10.0f), 0.25f, 1e-6f);
    // Skew form between centre and max is logarithmic in (1 + v·(e − 1)/c): e = 19 for Glide.
    EXPECT_NEAR(kGlide.normalize(500.0f), std::log(1.0 + 500.0 * 18 / 100) / (2 * std::log(19.0)),
                1e-6);
}

// -27 dB is 33 of the 66 dB span, so it normalizes to 0.5; pan 0 sits at 0.5, and pan -3 clamps to
// the low end. Mode 1.4 rounds to 1 and then divides by 3. A single-label list has min and max
// both 0, and both directions return 0 for it.
TEST(ParamSpecNormalize, LinearListsAndDegenerateRanges) {
    EXPECT_EQ(kVolume.normalize(-60.0f), 0.0f);
    EXPECT_NEAR(kVolume.normalize(-27.0f), 0.5f, 1e-7f);
    EXPECT_EQ(kPan.normalize(0.0f), 0.5f);
    EXPECT_EQ(kPan.normalize(-3.0f), 0.0f);
    EXPECT_EQ(kMode.normalize(1.4f), 1.0f / 3.0f);  // rounded to 1 first
    EXPECT_EQ(kMode.normalize(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    const ParamSpec one = choices(kOneLabel, 0);
    EXPECT_EQ(one.normalize(0.0f), 0.0f);
    EXPECT_EQ(one.denormalize(0.7f), 0.0f);
}

// Samples 201 travel points for each continuous spec. Each denormalized value must stay inside
// min..max and must normalize back to within 2e-6 of its travel point.
TEST(ParamSpecDenormalize, InvertsNormalizeForContinuousAndRoundsLists) {
    for (const ParamSpec* param_spec :
         {&kFixedHz, &kCutoff, &kDelayTime, &kGlide, &kStackDetune, &kDecay, &kVolume, &kPan}) {
        for (int i = 0; i <= 200; ++i) {
            const float n = static_cast<float>(i) / 200.0f;
            const float v = param_spec->denormalize(n);
            ASSERT_GE(v, param_spec->min);
            ASSERT_LE(v, param_spec->max);
            EXPECT_NEAR(param_spec->normalize(v), n, 2e-6f)
                << param_spec->min << ".." << param_spec->max;
        }
    }
    EXPECT_EQ(kDelayTime.denormalize(0.5f), 100.0f);
    EXPECT_NEAR(kGlide.denormalize(0.5f), 100.0f, 1e-3f);
    EXPECT_EQ(kGlide.denormalize(-1.0f), 0.0f);
    EXPECT_EQ(kGlide.denormalize(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ(kGlide.denormalize(2.0f), 2000.0f);
    // Lists denormalize by scaling the travel by max and rounding: 0.4·3 = 1.2 gives 1, and 0.5·3
    // = 1.5 rounds away from zero to 2.
    for (int pos = 0; pos <= 3; ++pos) {
        EXPECT_EQ(kMode.denormalize(kMode.normalize(static_cast<float>(pos))), pos);
    }
    EXPECT_EQ(kMode.denormalize(0.4f), 1.0f);  // 1.2 rounds to 1
    EXPECT_EQ(kMode.denormalize(0.5f), 2.0f);  // 1.5 rounds away from zero
}

// Lists show the label at the rounded, clamped position: 3.4 goes to index 3, and 99 goes to index
// 4. Continuous values print in fixed notation with the spec's decimals, plus a space and the unit
// when one is set. A tiny negative pan prints 0.00 with no sign.
TEST(ParamSpecFormat, LabelsAndFixedNotationWithUnit) {
    struct Case {
        const ParamSpec* param_spec;
        float in;
        std::string_view text;
    };
    const Case cases[] = {
        {&kDetune, 3.0f, "1 ct"},
        {&kDetune, 3.4f, "1 ct"},
        {&kDetune, 99.0f, "2 ct"},
        {&kMode, 3.0f, "Notch"},
        {&kSwitch, 1.0f, "On"},
        {&kSwitch, 0.0f, "Off"},
        {&kCutoff, 20000.0f, "20000.0 Hz"},
        {&kFixedHz, 440.0f, "440.0 Hz"},
        {&kVolume, -20.0f, "-20.0 dB"},
        {&kDecay, 2.4f, "2.400 s"},
        {&kStereo, 180.0f, "180 °"},
        {&kPan, 0.6f, "0.60"},
        {&kPan, -0.001f, "0.00"},
        {&kPan, -0.5f, "-0.50"},
        {&kVolume, std::numeric_limits<float>::quiet_NaN(), "-20.0 dB"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.param_spec->format(c.in), c.text) << c.in;
}

// Positions with no label, here 1..3 against a single label, print as the bare number.
TEST(ParamSpecFormat, ListValueBeyondItsLabelsFallsBackToTheNumber) {
    ParamSpec p = choices(kOneLabel, 3);  // a range wider than the label list
    EXPECT_EQ(p.format(0.0f), "Only");
    EXPECT_EQ(p.format(2.0f), "2");
}

// Parsing trims the text, accepts a sign and a trailing unit, and clamps the number, so -5 becomes
// 0.1 s. Text with no digits, a second decimal point, nan, inf or a value beyond float range gives
// nullopt. For lists a label is matched first, ignoring case and spaces; "1" is not the label "1
// ct", so it parses as position 1.
TEST(ParamSpecParse, LabelsNumbersAndFailures) {
    struct Case {
        const ParamSpec* param_spec;
        std::string_view in;
        std::optional<float> out;
    };
    const Case cases[] = {
        {&kFixedHz, "440 Hz", 440.0f},
        {&kFixedHz, "  +440.5Hz  ", 440.5f},
        {&kDecay, "3 s", 3.0f},
        {&kDecay, "-5", 0.1f},
        {&kDecay, "", std::nullopt},
        {&kDecay, "   ", std::nullopt},
        {&kDecay, "abc", std::nullopt},
        {&kDecay, "-", std::nullopt},
        {&kDecay, ".", std::nullopt},
        {&kDecay, "1.2.3", std::nullopt},
        {&kDecay, "nan", std::nullopt},
        {&kDecay, "inf", std::nullopt},
        {&kDecay, ".5", 0.5f},
        {&kVolume, "1e3", 6.0f},  // 1000, clamped
        {&kVolume, std::string_view("9999999999999999999999999999999999999999999"), std::nullopt},
        {&kMode, "notch", 3.0f},
        {&kMode, " bp ", 2.0f},
        {&kMode, "2", 2.0f},
        {&kMode, "2.6", 3.0f},
        {&kMode, "17", 3.0f},
        {&kDetune, "-1 CT", 1.0f},
        {&kDetune, "1", 1.0f},  // not a label: the number path
        {&kSwitch, "on", 1.0f},
        {&kSwitch, "OFF", 0.0f},
        {&kSwitch, "0.7", 1.0f},
    };
    for (const Case& c : cases) EXPECT_EQ(c.param_spec->parse(c.in), c.out) << "'" << c.in << "'";
}

// A matching unit converts the number: kHz multiplies by 1000 for Hz specs, s multiplies by 1000
// for ms specs, and ms divides by 1000 for s specs. Any other trailing word is ignored, including
// a bare e. The range check comes after scaling, so 1e36 kHz becomes 1e39 and fails, while 1e-999
// reads as 0 and clamps to the minimum.
TEST(ParamSpecParse, ExponentsAndScalingUnits) {
    struct Case {
        const ParamSpec* param_spec;
        std::string_view in;
        std::optional<float> out;
    };
    const Case cases[] = {
        {&kCutoff, "1e4", 10000.0f},
        {&kCutoff, "1E4", 10000.0f},
        {&kCutoff, "2.5e3 Hz", 2500.0f},
        {&kCutoff, "+2.5E+3Hz", 2500.0f},
        {&kCutoff, "25e-1 kHz", 2500.0f},
        {&kCutoff, "2.5 kHz", 2500.0f},
        {&kCutoff, "2.5kHz", 2500.0f},
        {&kCutoff, " 2.5 KHZ ", 2500.0f},
        {&kCutoff, "800 Hz", 800.0f},
        {&kCutoff, "30 kHz", 20000.0f},  // clamped after scaling
        {&kCutoff, "2.5 s", 16.3516f},   // a unit that does not convert is ignored
        {&kCutoff, "1e39", std::nullopt},
        {&kCutoff, "1e36 kHz", std::nullopt},  // beyond float range once scaled
        {&kCutoff, "1e-999", 16.3516f},        // reads as 0
        {&kDelayTime, "1.5 s", 1500.0f},
        {&kDelayTime, "1.5 S", 1500.0f},
        {&kDelayTime, "1.5 ms", 1.5f},
        {&kDelayTime, "2e2ms", 200.0f},
        {&kGlide, "0.25s", 250.0f},
        {&kDecay, "250 ms", 0.25f},
        {&kDecay, "2500 ms", 2.5f},
        {&kDecay, "3 s", 3.0f},
        {&kDecay, "2 kHz", 2.0f},
        {&kDecay, "2e", 2.0f},  // no exponent digits: the "e" is a trailing word
        {&kDecay, "2e+ s", 2.0f},
        {&kDecay, "2 seconds", 2.0f},  // only the unit itself scales
        {&kVolume, "-3 s", -3.0f},
        {&kStackDetune, "1 kHz", 1.0f},
        {&kMode, "1e0", 1.0f},
        {&kDecay, "1.2.3e1", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(c.param_spec->parse(c.in), c.out) << "'" << c.in << "'";
}

// Formatting rounds to the spec's decimals, so a parsed value may differ from the original, but
// formatting it again must give the same text. List positions come back exact.
TEST(ParamSpecParse, FormattedTextParsesBack) {
    for (const ParamSpec* param_spec : {&kFixedHz, &kDecay, &kVolume, &kPan, &kStereo}) {
        for (int i = 0; i <= 20; ++i) {
            const float v = param_spec->denormalize(static_cast<float>(i) / 20.0f);
            const auto back = param_spec->parse(param_spec->format(v));
            ASSERT_TRUE(back.has_value());
            EXPECT_EQ(param_spec->format(*back), param_spec->format(v));
        }
    }
    for (float v : {0.0f, 1.0f, 2.0f, 3.0f}) EXPECT_EQ(kMode.parse(kMode.format(v)), v);
}

}  // namespace
}  // namespace quillet::bridge
