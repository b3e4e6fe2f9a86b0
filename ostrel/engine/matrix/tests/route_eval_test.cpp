/*
 * Runs the two route kernels, evaluate_routes and evaluate_routes_scalar, over compiled RouteLists
 * and checks the destination rows they write. Each case builds slots, compiles them with
 * RouteList::from_slots, sets source rows in a MatrixSources and calls each kernel through run,
 * which pre-fills the rows so that untouched rows show up. Table cases pin the curve formulas,
 * scale curves, depth scaling, summing of routes on one row and lane independence. A seeded random
 * comparison then demands that the vector kernel give the scalar kernel's value in every row and
 * lane, with NaN matching NaN.
 */
#include "ostrel/engine/matrix/route_eval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "ostrel/engine/matrix/matrix_tables.h"
#include "ostrel/engine/matrix/tests/matrix_test_support.h"

namespace ostrel::engine {
namespace {

using namespace test;

using Evaluator = void (*)(const RouteList&, const MatrixSources&, MatrixRows&) noexcept;

// Pairs a kernel with a name for failure messages. twins lists both kernels so that every table
// case runs through each.
struct Twin {
    const char* name;
    Evaluator eval;
};
const Twin twins[] = {{"vector", &evaluate_routes}, {"scalar", &evaluate_routes_scalar}};

// Fills every row with garbage first, so a kernel that fails to clear rows is caught.
MatrixRows run(Evaluator eval, const RouteList& list, const MatrixSources& sources) {
    MatrixRows rows;
    for (auto& r : rows.row) r.fill(123.0f);
    eval(list, sources, rows);
    return rows;
}

// Global source values given by source list value; every other source is 0.
struct SourceValue {
    int source;
    float value;
};

// Source list values start at 1, so v.source - 1 is the MatrixSourceIndex whose row is set in
// every lane.
MatrixSources uniform_sources(std::initializer_list<SourceValue> values) {
    MatrixSources s;
    for (const SourceValue& v : values) s.set_all(v.source - 1, v.value);
    return s;
}

// dest is a list value. check_case compares row dest - 1 within tol and requires every other row
// to be exactly 0.
struct Case {
    std::string name;
    std::vector<MatrixSlot> slots;
    std::vector<SourceValue> sources;
    int dest;    // list value of the destination that must carry `want`
    float want;  // in every lane
    float tol;
};

// Slots past c.slots stay value-initialised in the array handed to from_slots.
void check_case(const Case& c) {
    SlotArray a{};
    for (std::size_t i = 0; i < c.slots.size(); ++i) a[i] = c.slots[i];
    const RouteList list = RouteList::from_slots(a);
    MatrixSources sources;
    for (const SourceValue& v : c.sources) sources.set_all(v.source - 1, v.value);
    for (const Twin& t : twins) {
        const MatrixRows rows = run(t.eval, list, sources);
        for (int r = 0; r < MatrixConfig::dest_rows; ++r) {
            for (int j = 0; j < kLanes; ++j) {
                const float got = rows.row[r][j];
                // Rows are zero-based and list values one-based, hence c.dest - 1.
                if (r == c.dest - 1) {
                    EXPECT_NEAR(got, c.want, c.tol) << c.name << " " << t.name << " lane " << j;
                } else {
                    // Comparing against exactly 0 also catches a kernel that leaves run's 123
                    // prefill in a row.
                    EXPECT_EQ(got, 0.0f) << c.name << " " << t.name << " stray row " << r;
                }
            }
        }
    }
}

TEST(RouteEval, DocumentedCases) {
    const float v127 = 127.0f / 127.0f;
    // 64/127 is about 0.504, so Bipolar gives 2 * 0.504 - 1, about 0.008, inside the 0.01
    // tolerance of its case below.
    const float v64 = 64.0f / 127.0f;
    // Depths pass through scaled_depth first: 0.5 to Op 1 Pitch is 24 * 0.125 = 3 semitones, and
    // 0.5 to feedback is 3.5. The two-slot case sums 0.3 * 1 + 0.4 * 0.5 = 0.5. The idle-slot case
    // keeps only aftertouch at 0.25, which Cutoff's factor of 4 turns into 1.
    const std::vector<Case> cases = {
        {"depth 0.5 to Op 1 Pitch is 3 semitones",
         {slot(src::mod_wheel, dst::op1_pitch, crv::lin, 0.5f)},
         {{src::mod_wheel, 1.0f}},
         dst::op1_pitch,
         3.0f,
         1e-6f},
        {"depth 1 to Op 1 Pitch is 24 semitones",
         {slot(src::mod_wheel, dst::op1_pitch, crv::lin, 1.0f)},
         {{src::mod_wheel, 1.0f}},
         dst::op1_pitch,
         24.0f,
         1e-5f},
        {"negative depth bends down",
         {slot(src::mod_wheel, dst::global_pitch, crv::lin, -0.5f)},
         {{src::mod_wheel, 1.0f}},
         dst::global_pitch,
         -3.0f,
         1e-6f},
        {"Unipolar wheel at 0 gives +0.5",
         {slot(src::mod_wheel, dst::op1_level, crv::unipolar, 1.0f)},
         {{src::mod_wheel, 0.0f}},
         dst::op1_level,
         0.5f,
         1e-7f},
        {"Bipolar velocity 127 gives +1",
         {slot(src::velocity, dst::op2_pan, crv::bipolar, 1.0f)},
         {{src::velocity, v127}},
         dst::op2_pan,
         1.0f,
         1e-7f},
        {"Bipolar velocity 64 gives about 0",
         {slot(src::velocity, dst::op2_pan, crv::bipolar, 1.0f)},
         {{src::velocity, v64}},
         dst::op2_pan,
         0.0f,
         0.01f},
        {"Bipolar velocity 0 gives -1",
         {slot(src::velocity, dst::op2_pan, crv::bipolar, 1.0f)},
         {{src::velocity, 0.0f}},
         dst::op2_pan,
         -1.0f,
         1e-7f},
        {"scale by LFO 1 Lin at -1 scales to 0",
         {slot(src::mod_wheel, dst::op1_level, crv::lin, 1.0f, src::lfo1, crv::lin)},
         {{src::mod_wheel, 1.0f}, {src::lfo1, -1.0f}},
         dst::op1_level,
         0.0f,
         1e-7f},
        {"scale by LFO 1 Lin at 0 scales to 0.5",
         {slot(src::mod_wheel, dst::op1_level, crv::lin, 1.0f, src::lfo1, crv::lin)},
         {{src::mod_wheel, 1.0f}, {src::lfo1, 0.0f}},
         dst::op1_level,
         0.5f,
         1e-7f},
        {"scale by LFO 1 Lin at 1 scales to 1",
         {slot(src::mod_wheel, dst::op1_level, crv::lin, 1.0f, src::lfo1, crv::lin)},
         {{src::mod_wheel, 1.0f}, {src::lfo1, 1.0f}},
         dst::op1_level,
         1.0f,
         1e-7f},
        // A scale curve transforms the scale source as the same-named curve transforms a
        // source: "Bipolar" is 2z - 1 (clamped, so negative LFO values scale to 0) and
        // "Unipolar" is (z + 1) / 2.
        {"scale by LFO 1 Bipolar: negative LFO scales to 0",
         {slot(src::mod_wheel, dst::op1_level, crv::lin, 1.0f, src::lfo1, crv::bipolar)},
         {{src::mod_wheel, 1.0f}, {src::lfo1, -0.5f}},
         dst::op1_level,
         0.0f,
         1e-7f},
        {"scale by LFO 1 Bipolar at 0.75 scales to 0.5",
         {slot(src::mod_wheel, dst::op1_level, crv::lin, 1.0f, src::lfo1, crv::bipolar)},
         {{src::mod_wheel, 1.0f}, {src::lfo1, 0.75f}},
         dst::op1_level,
         0.5f,
         1e-7f},
        {"scale by LFO 1 Unipolar at -0.5 scales to 0.25",
         {slot(src::mod_wheel, dst::op1_level, crv::lin, 1.0f, src::lfo1, crv::unipolar)},
         {{src::mod_wheel, 1.0f}, {src::lfo1, -0.5f}},
         dst::op1_level,
         0.25f,
         1e-7f},
        {"scale by LFO 1 Unipolar Exp at 0 scales to 0.25",
         {slot(src::mod_wheel, dst::op1_level, crv::lin, 1.0f, src::lfo1, crv::unipolar_exp)},
         {{src::mod_wheel, 1.0f}, {src::lfo1, 0.0f}},
         dst::op1_level,
         0.25f,
         1e-7f},
        {"scale by velocity Lin passes velocity",
         {slot(src::mod_wheel, dst::op1_level, crv::lin, 1.0f, src::velocity, crv::lin)},
         {{src::mod_wheel, 1.0f}, {src::velocity, 0.3f}},
         dst::op1_level,
         0.3f,
         1e-7f},
        {"scale by velocity Exp squares it",
         {slot(src::mod_wheel, dst::op1_level, crv::lin, 1.0f, src::velocity, crv::exp)},
         {{src::mod_wheel, 1.0f}, {src::velocity, 0.5f}},
         dst::op1_level,
         0.25f,
         1e-7f},
        {"scale by velocity Log takes the root",
         {slot(src::mod_wheel, dst::op1_level, crv::lin, 1.0f, src::velocity, crv::log)},
         {{src::mod_wheel, 1.0f}, {src::velocity, 0.25f}},
         dst::op1_level,
         0.5f,
         1e-7f},
        {"scale by Abs of a negative LFO",
         {slot(src::mod_wheel, dst::op1_level, crv::lin, 1.0f, src::lfo2, crv::abs)},
         {{src::mod_wheel, 1.0f}, {src::lfo2, -0.5f}},
         dst::op1_level,
         0.5f,
         1e-7f},
        {"scale by velocity Bipolar uses 2z - 1",
         {slot(src::mod_wheel, dst::op1_level, crv::lin, 1.0f, src::velocity, crv::bipolar)},
         {{src::mod_wheel, 1.0f}, {src::velocity, 0.75f}},
         dst::op1_level,
         0.5f,
         1e-7f},
        {"two slots on one destination add",
         {slot(src::mod_wheel, dst::op2_pan, crv::lin, 0.3f),
          slot(src::velocity, dst::op2_pan, crv::lin, 0.4f)},
         {{src::mod_wheel, 1.0f}, {src::velocity, 0.5f}},
         dst::op2_pan,
         0.5f,
         1e-6f},
        {"idle slots contribute nothing",
         {make_matrix_slot(false, src::mod_wheel, dst::cutoff, 0, 0, 0, 1.0f),
          slot(0, dst::cutoff, 0, 1.0f), slot(src::mod_wheel, 0, 0, 1.0f),
          slot(src::mod_wheel, dst::cutoff, 0, 0.0f),
          slot(src::aftertouch, dst::cutoff, crv::lin, 0.25f)},
         {{src::mod_wheel, 1.0f}, {src::aftertouch, 1.0f}},
         dst::cutoff,
         1.0f,
         1e-7f},
        {"feedback scales by 7",
         {slot(src::mod_env, dst::feedback, crv::lin, 0.5f)},
         {{src::mod_env, 1.0f}},
         dst::feedback,
         3.5f,
         1e-6f},
        {"opposite slots cancel",
         {slot(src::key, dst::resonance, crv::lin, 0.5f),
          slot(src::key, dst::resonance, crv::lin, -0.5f)},
         {{src::key, 0.6f}},
         dst::resonance,
         0.0f,
         1e-7f},
    };
    for (const Case& c : cases) check_case(c);
}

TEST(RouteEval, EveryCurveAtAFewInputs) {
    const float inputs[] = {-1.0f, -0.5f, 0.0f, 0.25f, 1.0f};
    const float r2 = 0.70710678f;
    // Exp and Log keep the sign (-0.5 gives -0.25 and -r2), and source curves are not clamped.
    // Bipolar is 2z - 1, so -1 gives -3 and Bipolar Exp gives -9. Unipolar is (z + 1) / 2, so 0.25
    // gives 0.625, and its Log gives the square root of 0.625, about 0.7906.
    const float want[12][5] = {
        {-1.0f, -0.5f, 0.0f, 0.25f, 1.0f},             // Lin
        {-1.0f, -0.25f, 0.0f, 0.0625f, 1.0f},          // Exp
        {-1.0f, -r2, 0.0f, 0.5f, 1.0f},                // Log
        {-3.0f, -2.0f, -1.0f, -0.5f, 1.0f},            // Bipolar
        {-9.0f, -4.0f, -1.0f, -0.25f, 1.0f},           // Bipolar Exp
        {-1.7320508f, -1.4142136f, -1.0f, -r2, 1.0f},  // Bipolar Log
        {1.0f, 0.5f, 0.0f, 0.25f, 1.0f},               // Abs
        {1.0f, 0.25f, 0.0f, 0.0625f, 1.0f},            // Abs Exp
        {1.0f, r2, 0.0f, 0.5f, 1.0f},                  // Abs Log
        {0.0f, 0.25f, 0.5f, 0.625f, 1.0f},             // Unipolar
        {0.0f, 0.0625f, 0.25f, 0.390625f, 1.0f},       // Unipolar Exp
        {0.0f, 0.5f, r2, 0.79056942f, 1.0f},           // Unipolar Log
    };
    for (int curve = 0; curve < 12; ++curve) {
        // A depth of 1 on Op 1 Level passes unscaled, so the row shows the curve output directly.
        const RouteList list = compile({slot(src::lfo1, dst::op1_level, curve, 1.0f)});
        for (int i = 0; i < 5; ++i) {
            const MatrixSources sources = uniform_sources({{src::lfo1, inputs[i]}});
            for (const Twin& t : twins) {
                const MatrixRows rows = run(t.eval, list, sources);
                // uniform_sources sets every lane alike, so reading lane 3 is enough.
                EXPECT_NEAR(rows.row[MatrixDestRow::op_level(0)][3], want[curve][i], 1e-6f)
                    << kMatrixCurveLabels[curve] << " at " << inputs[i] << " (" << t.name << ")";
            }
        }
    }
}

TEST(RouteEval, PerLaneSourcesStayInTheirLanes) {
    MatrixSources sources;
    for (int j = 0; j < 8; ++j) {
        sources.lane[MatrixSourceIndex::voice_idx][j] = static_cast<float>(j) / 7.0f;
        sources.lane[MatrixSourceIndex::voice_spread][j] = -1.0f + 2.0f * j / 7.0f;
    }
    // Voice Idx is not bipolar, so its Lin scale curve keeps family 0 and only clamps idx into
    // 0..1, leaving it unchanged. Pan is therefore 0.5 * idx * spread, e.g. lane 7 gives 0.5 * 1 *
    // 1 = 0.5.
    const RouteList list = compile({
        slot(src::voice_idx, dst::op3_phase, crv::lin, 1.0f),
        slot(src::voice_spread, dst::op1_pan, crv::lin, 0.5f, src::voice_idx, crv::lin),
    });
    for (const Twin& t : twins) {
        const MatrixRows rows = run(t.eval, list, sources);
        for (int j = 0; j < 8; ++j) {
            const float idx = static_cast<float>(j) / 7.0f;
            const float spread = -1.0f + 2.0f * j / 7.0f;
            EXPECT_NEAR(rows.row[MatrixDestRow::op_phase(2)][j], idx, 1e-7f) << t.name << " " << j;
            EXPECT_NEAR(rows.row[MatrixDestRow::op_pan(0)][j], 0.5f * idx * spread, 1e-6f)
                << t.name << " " << j;
        }
    }
}

TEST(RouteEval, NanDepthSpoilsOnlyItsOwnRow) {
    // The NaN lands in Cutoff only. Resonance gets 0.5 * 0.5 = 0.25, and the unrouted Filter Drive
    // row stays 0.
    const RouteList list = compile({slot(src::key, dst::cutoff, crv::lin, std::nanf("")),
                                    slot(src::key, dst::resonance, crv::lin, 0.5f)});
    const MatrixSources sources = uniform_sources({{src::key, 0.5f}});
    for (const Twin& t : twins) {
        const MatrixRows rows = run(t.eval, list, sources);
        EXPECT_TRUE(std::isnan(rows.row[MatrixDestRow::cutoff][0])) << t.name;
        EXPECT_FLOAT_EQ(rows.row[MatrixDestRow::resonance][0], 0.25f) << t.name;
        EXPECT_EQ(rows.row[MatrixDestRow::filter_drive][0], 0.0f) << t.name;
    }
}

// Deterministic xorshift for the twin comparison.
struct Rng {
    // A fixed seed makes every run draw the same trials.
    std::uint64_t x = 0x9E3779B97F4A7C15ull;
    std::uint64_t next() {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    }
    // Returns 0..n-1, so n must be positive.
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    // Keeps the top 24 bits and scales them by 2^-24, giving a float in [0, 1) with no rounding.
    float unit() { return static_cast<float>(next() >> 40) * 0x1p-24f; }
};

// One draw in three takes a special value: signed zeros, subnormals, huge magnitudes, infinities,
// NaN and the neighbours of 1. Otherwise the value is uniform in [-1, 1), widened to [-4, 4) one
// time in four.
float odd_value(Rng& rng) {
    static const float specials[] = {
        0.0f,
        -0.0f,
        1.0f,
        -1.0f,
        0.5f,
        1e-40f,
        -1e-40f,
        1e-30f,
        3.0f,
        -7.5f,
        1e30f,
        -1e30f,
        std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN(),
        0.99999994f,
        1.0000001f,
    };
    if (rng.below(3) == 0) return specials[rng.below(static_cast<int>(std::size(specials)))];
    return (rng.unit() * 2.0f - 1.0f) * (rng.below(4) == 0 ? 4.0f : 1.0f);
}

// NaN counts as equal to NaN. Because 0.0f == -0.0f, the sign of a zero result is not compared.
bool same(float a, float b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

TEST(RouteEval, VectorMatchesScalarOnOddInputs) {
    Rng rng;
    for (int trial = 0; trial < 3000; ++trial) {
        SlotArray slots{};
        // Each trial uses 1 to 16 slots.
        const int n = 1 + rng.below(16);
        for (int i = 0; i < n; ++i) {
            // Few destinations so that routes pile up on the same rows.
            const int dest = 1 + rng.below(6) * 9;
            // Destinations come from 1, 10, 19, 28, 37 and 46. One slot in eight is off. Source,
            // curve, scale source and scale curve are drawn over 0..11, so 0 (none) and every
            // curve occur. One depth in ten is an odd value.
            slots[i] = make_matrix_slot(rng.below(8) != 0, rng.below(12), dest, rng.below(12),
                                        rng.below(12), rng.below(12),
                                        rng.below(10) == 0 ? odd_value(rng) : rng.unit() * 2 - 1);
        }
        const RouteList list = RouteList::from_slots(slots);
        MatrixSources sources;
        // Every lane of every source gets its own value, so per-lane handling is exercised too.
        for (auto& s : sources.lane) {
            for (float& v : s) v = odd_value(rng);
        }
        const MatrixRows vec = run(&evaluate_routes, list, sources);
        const MatrixRows sca = run(&evaluate_routes_scalar, list, sources);
        for (int r = 0; r < MatrixConfig::dest_rows; ++r) {
            for (int j = 0; j < kLanes; ++j) {
                // ASSERT stops the test at the first mismatch instead of reporting every lane of a
                // bad trial.
                ASSERT_TRUE(same(vec.row[r][j], sca.row[r][j]))
                    << "trial " << trial << " row " << r << " lane " << j << ": " << vec.row[r][j]
                    << " vs " << sca.row[r][j];
            }
        }
    }
}

}  // namespace
}  // namespace ostrel::engine
