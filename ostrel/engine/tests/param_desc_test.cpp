/*
 * Tests the parameter description table. Each entry must have a unique, non-empty id and a default
 * inside min..max. Lookups by table index and by id must agree, with holes at the unused indices.
 * Integer kinds must turn raw table values into engine values, and values must map to a 0..1
 * position and to display text. Every test reaches entries through the desc helper, which records
 * a failure naming any index that has no description.
 */
#include "ostrel/engine/param_desc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "ostrel/engine/param_index.h"

namespace ostrel::engine {
namespace {

// Fetches a description the test expects to exist, streaming the index into the failure message so
// that a missing entry identifies itself.
const ParamDesc& desc(std::size_t table_index) {
    const ParamDesc* d = param_desc(table_index);
    EXPECT_NE(d, nullptr) << table_index;
    return *d;
}

TEST(ParamDesc, IdsCoverTheStoreAndTheLateBlock) {
    std::set<std::string_view> ids;
    // Checks every entry in the table. A repeated id makes set::insert return false in its second
    // member, which the EXPECT_TRUE catches.
    for (const ParamDesc& d : PARAM_DESCS) {
        EXPECT_FALSE(d.id.empty());
        EXPECT_TRUE(ids.insert(d.id).second) << d.id;
        EXPECT_LE(d.min, d.default_value) << d.id;
        EXPECT_GE(d.max, d.default_value) << d.id;
    }
    struct Case {
        std::size_t index;
        std::string_view id, name;
    };
    // Spot checks across the table. Op 1 starts at 0 and Op 2 at 22, so each operator block is 22
    // wide: Op 3 EG R1 is 44 + 7 = 51 and Op 6 Phase is 110 + 21 = 131. Global parameters follow
    // from 132 up to 208, then a separate block runs from 332 to 334.
    for (const Case& c : std::initializer_list<Case>{{0, "op1-num", "Op 1 Num"},
                                                     {15, "op1-ks-break-pt", "Op 1 KS Break"},
                                                     {22, "op2-num", "Op 2 Num"},
                                                     {51, "op3-eg-r1", "Op 3 EG R1"},
                                                     {131, "op6-phase", "Op 6 Phase"},
                                                     {132, "algo", "Algorithm"},
                                                     {177, "delay-pingpong", "Ping-Pong"},
                                                     {192, "filter-cutoff-tuned", "Cutoff Tuned"},
                                                     {208, "dyn-mix", "Dyn Mix"},
                                                     {332, "mod-env-delay", "Mod Env Delay"},
                                                     {333, "mod-env-hold", "Mod Env Hold"},
                                                     {334, "delay-colour", "Delay Colour"}}) {
        EXPECT_EQ(desc(c.index).id, c.id);
        EXPECT_EQ(desc(c.index).name, c.name);
        // Reverse lookup: the id must lead back to the same index.
        EXPECT_EQ(param_index_of(c.id), c.index);
    }
    // These indices have no description: the gap after 208, both sides of the late block, and one
    // far past the end. param_desc returns null for each.
    for (std::size_t i : {209u, 250u, 330u, 331u, 335u, 100000u}) {
        EXPECT_EQ(param_desc(i), nullptr) << i;
    }
    // An unknown id gives the largest size_t, which callers treat as "not found".
    EXPECT_EQ(param_index_of("quality"), std::numeric_limits<std::size_t>::max());
    // Round-trips every described index, so any two entries sharing an id would break here.
    for (std::size_t i = 0; i < kTableParamCount; ++i) {
        if (const ParamDesc* d = param_desc(i)) {
            EXPECT_EQ(param_index_of(d->id), i);
        }
    }
}

// For integer kinds, engine value = table value + min. Index 0 (min 1) maps 31 to 32, index 3 (min
// -100) maps 200 to 100, and index 4 maps 102 to 2. Entries such as the Log kind at 2 pass the
// value through unchanged, as in 440 to 440.
TEST(ParamDesc, IntegerKindsOffsetTableValuesByTheirMinimum) {
    struct Case {
        std::size_t index;
        float table, engine;
    };
    for (const Case& c : std::initializer_list<Case>{{0, 0, 1},
                                                     {0, 31, 32},
                                                     {3, 0, -100},
                                                     {3, 200, 100},
                                                     {4, 102, 2},
                                                     {143, 0, -99},
                                                     {132, 31, 32},
                                                     {156, 0, 1},
                                                     {5, 99, 99},
                                                     {2, 440, 440},
                                                     {134, 3, 3}}) {
        EXPECT_EQ(desc(c.index).from_table(c.table), c.engine) << c.index;
    }
    EXPECT_EQ(desc(0).kind, DescKind::Integer);
    EXPECT_EQ(desc(2).kind, DescKind::Log);
    EXPECT_EQ(desc(20).kind, DescKind::Choice);
    EXPECT_EQ(desc(138).kind, DescKind::Switch);
    EXPECT_EQ(desc(133).kind, DescKind::Linear);
}

// Out-of-range values clamp to the ends: 1000 gives 1, while -3 and NaN give 0. Index 184 is
// linear over -60..6, so -27 gives (-27 + 60) / 66 = 0.5. Index 155 uses the skew form with its
// centre at 100, which therefore maps to 0.5.
TEST(ParamDesc, ToNormalised) {
    struct Case {
        std::size_t index;
        float v, n;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case& c : std::initializer_list<Case>{{170, 0.01f, 0.0f},
                                                     {170, 2.0f, 0.5f},
                                                     {170, 50.0f, 1.0f},  // two segments
                                                     {170, 1000.0f, 1.0f},
                                                     {170, -3.0f, 0.0f},
                                                     {170, nan, 0.0f},
                                                     {173, 100.0f, 0.5f},
                                                     {155, 100.0f, 0.5f},
                                                     {155, 0.0f, 0.0f},  // skew form
                                                     {155, 2000.0f, 1.0f},
                                                     {157, 10.0f, 0.5f},
                                                     {184, -27.0f, 0.5f},  // linear
                                                     {0, 1.0f, 0.0f},
                                                     {0, 32.0f, 1.0f},
                                                     {138, 1.0f, 1.0f}}) {
        EXPECT_NEAR(desc(c.index).to_normalised(c.v), c.n, 1e-6f) << c.index << " " << c.v;
    }
    // Skew form between centre and max: ln(1 + v·(e − 1)/c) / (2·ln e) with e = 19.
    EXPECT_NEAR(desc(155).to_normalised(500.0f),
                std::log(1.0 + 500.0 * 18.0 / 100.0) / (2.0 * std::log(19.0)), 1e-6);
    // A default description with min equal to max yields 0 instead of dividing by a zero span.
    ParamDesc flat;
    flat.min = 1.0f;
    flat.max = 1.0f;
    EXPECT_EQ(flat.to_normalised(1.0f), 0.0f);
    ParamDesc centred_at_half;  // max = 2·centre: the skew form degenerates, linear is used
    centred_at_half.kind = DescKind::Log;
    centred_at_half.min = 0.0f;
    centred_at_half.max = 200.0f;
    centred_at_half.centre = 100.0f;
    // Falls back to a plain linear map: 50 on 0..200 gives 0.25.
    EXPECT_NEAR(centred_at_half.to_normalised(50.0f), 0.25f, 1e-6f);
}

// Display cases cover rounding and edge handling. The integer 31.6 shows as "32", and -0.4 ct
// shows as "0 ct" with no "-0". The switch turns On at exactly 0.5. Out-of-range choice indices 9
// and -1 show "S&H" and "Sine". A tiny negative such as -0.0001 prints as "0.000" with no sign.
TEST(ParamDesc, Display) {
    struct Case {
        std::size_t index;
        float v;
        std::string_view text;
    };
    for (const Case& c : std::initializer_list<Case>{{170, 5.1f, "5.10 Hz"},
                                                     {150, 0.6f, "0.600"},
                                                     {4, -5.0f, "-5 ct"},
                                                     {4, -0.4f, "0 ct"},
                                                     {0, 31.6f, "32"},
                                                     {138, 0.5f, "On"},
                                                     {138, 0.49f, "Off"},
                                                     {134, 2.0f, "Saw+"},
                                                     {134, 9.0f, "S&H"},
                                                     {134, -1.0f, "Sine"},
                                                     {188, 2.5f, "Notch"},
                                                     {19, -0.0001f, "0.000"},
                                                     {184, -20.0f, "-20.00 dB"}}) {
        EXPECT_EQ(desc(c.index).display(c.v), c.text) << c.index;
    }
}

}  // namespace
}  // namespace ostrel::engine
