/*
 * Checks the LCD graphs' geometry and text without an editor. It covers operator envelope points,
 * the pitch envelope at rest, key-scaling curves in decibels and rows, which parameters each graph
 * reads and each handle moves, and the note and decibel labels. Each test starts from the
 * parameter table's defaults, changes the few values it needs through set, and reads a graph's
 * points, handles or drawn bitmap.
 */
#include "ostrel/src/graph.h"

#include <gtest/gtest.h>

#include <vector>

#include "ostrel/engine/param_index.h"
#include "ostrel/src/param_table.h"
#include "ostrel/src/readout_text.h"
#include "quillet-core/lcd_font.h"

namespace ostrel {
namespace {

using engine::op_param;
using engine::OpField;

// One value per PARAMS entry in table order, so each index lines up with its parameter id.
std::vector<float> defaults() {
    std::vector<float> v;
    for (const auto& s : PARAMS) v.push_back(s.default_value);
    return v;
}

void set(std::vector<float>& v, std::size_t i, float x) {
    v[i] = x;
}

TEST(Graph, EqualRatesGiveEqualSegmentsAndAFastRateTheNarrowestOne) {
    const Graph g = op_envelope_graph(2);
    const auto& s = std::get<Segments>(g.variant());
    auto v = defaults();
    for (float rate : {0.0f, 37.0f, 99.0f}) {
        for (int i = 0; i < 4; ++i) set(v, op_param(1, OpField::EgR1) + i, rate);
        const auto p = s.points(v);
        // The four segments share 152 dots, from x 6 to 158, so four equal rates of any value give
        // 38 each.
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(p[i + 1].x - p[i].x, 152.0f / 4, 1e-4) << rate;
    }
    set(v, op_param(1, OpField::EgR1), 99.0f);
    for (int i = 1; i < 4; ++i) set(v, op_param(1, OpField::EgR1) + i, 0.0f);
    const auto p = s.points(v);
    // With rate 99 first and the others at 0, the first segment takes 152 × 10 / 340, about 4.47
    // dots, and the end still lands on 158.
    EXPECT_NEAR(p[1].x - p[0].x, 152.0f * 10 / 340, 1e-4);
    EXPECT_EQ(p[4].x, 158.0f);
}

TEST(Graph, EnvelopeRisesFromTheBottomLeftToTheTopAndEndsOnTheBaseLine) {
    const Graph g = op_envelope_graph(1);
    auto v = defaults();
    set(v, op_param(0, OpField::EgL1), 99.0f);
    set(v, op_param(0, OpField::EgL4), 0.0f);
    const auto p = std::get<Segments>(g.variant()).points(v);
    EXPECT_EQ(p[0].x, 6.0f);
    EXPECT_EQ(p[0].y, 43.0f);
    // Level 99 puts the first point on row 10, the top. The start point and the end of release
    // both sit on row 43.
    EXPECT_EQ(p[1].y, 10.0f);
    EXPECT_EQ(p[4].x, 158.0f);
    EXPECT_EQ(p[4].y, 43.0f);
    quillet::LcdBitmap b(kOpLcdWidth, kOpLcdHeight);
    g.draw(b, v);
    EXPECT_TRUE(b.get(6, 43));    // the start of the curve on the base line
    EXPECT_TRUE(b.get(161, 43));  // the solid base line reaches width - 3
}

TEST(Graph, PitchEnvelopeAtLevelZeroIsFlatOnItsDottedCentreLine) {
    const Graph g = pitch_envelope_graph();
    auto v = defaults();
    for (int i = 0; i < 4; ++i) set(v, engine::idx::kPegL1 + i, 99.0f);  // table 99 is level 0
    const auto& s = std::get<Segments>(g.variant());
    for (const auto& p : s.points(v)) EXPECT_FLOAT_EQ(p.y, 21.5f);
    quillet::LcdBitmap b(kPegLcdWidth, kPegLcdHeight);
    g.draw(b, v);
    // Row 21.5 is drawn as row 22. Column 30 stays blank away from rows 20 to 23 around the line.
    for (int x = 3; x <= 59; ++x) EXPECT_TRUE(b.get(x, 22)) << x;  // 21.5 rounds to 22
    for (int y = 9; y < 36; ++y)
        if (y < 20 || y > 23) EXPECT_FALSE(b.get(30, y)) << y;
}

TEST(Graph, KeyScalingWithNoDepthLiesOnTheMiddleLine) {
    const Graph g = op_key_scaling_graph(3);
    const auto& k = std::get<KeyScale>(g.variant());
    auto v = defaults();
    set(v, op_param(2, OpField::KsLDepth), 0.0f);
    set(v, op_param(2, OpField::KsRDepth), 0.0f);
    for (int key : {0, 40, 60, 127}) EXPECT_EQ(k.db(v, key), 0.0f);
    const auto h = g.handles(v);
    ASSERT_EQ(h.size(), 3u);
    // With no depth on either side, both outer handles sit on the middle row, 26.5.
    EXPECT_FLOAT_EQ(h[1].y, 26.5f);
    EXPECT_FLOAT_EQ(h[2].y, 26.5f);
    EXPECT_EQ(db_text(k.db(v, 0)), "+0.0 dB");
    // Louder is higher; 48 dB fill the half height.
    EXPECT_FLOAT_EQ(k.row(48.0f), 9.0f);
    // -100 dB lands on row 44, as far below the middle as 48 dB is above it, so values past the
    // half height stop at the edge.
    EXPECT_FLOAT_EQ(k.row(-100.0f), 44.0f);
}

TEST(Graph, ParamsAndMovesNameTheRightParameters) {
    const Graph env = op_envelope_graph(2);
    const auto p = env.params();
    // An operator envelope reads nine parameters: the first is its first rate and the last is its
    // entry from kEgCurveFirst.
    ASSERT_EQ(p.size(), 9u);
    EXPECT_EQ(p[0], op_param(1, OpField::EgR1));
    EXPECT_EQ(p[8], engine::idx::kEgCurveFirst + 1);
    // Handle 2 moves the third rate and the third level together.
    EXPECT_EQ(env.moves(2),
              (std::vector<uint32_t>{static_cast<uint32_t>(op_param(1, OpField::EgR3)),
                                     static_cast<uint32_t>(op_param(1, OpField::EgL3))}));
    const Graph ks = op_key_scaling_graph(1);
    EXPECT_EQ(ks.moves(1),
              (std::vector<uint32_t>{static_cast<uint32_t>(op_param(0, OpField::KsLDepth)), 313u}));
    EXPECT_EQ(ks.moves(2).back(), 314u);
    EXPECT_EQ(pitch_envelope_graph().params().back(), engine::idx::kPegDepth);
}

TEST(Graph, NoteNamesAndDbTexts) {
    // Key 60 is C4, which makes key 0 C-1 and key 127 G9.
    EXPECT_EQ(note_name(60), "C4");
    EXPECT_EQ(note_name(0), "C-1");
    EXPECT_EQ(note_name(127), "G9");
    EXPECT_EQ(note_name(61), "C#4");
    EXPECT_EQ(db_text(1.5f), "+1.5 dB");
    EXPECT_EQ(db_text(-3.0f), "-3.0 dB");
    // -90 dB is shown as "off" rather than as a number.
    EXPECT_EQ(db_text(-90.0f), "off");
}

TEST(Graph, KeyScalingTextsShowTheBreakPointAndCurves) {
    const Graph g = op_key_scaling_graph(1);
    auto v = defaults();
    set(v, op_param(0, OpField::KsBreak), 60.0f);
    set(v, 313, 3.0f);  // +EXP on the left
    quillet::LcdBitmap b(kOpLcdWidth, kOpLcdHeight);
    g.draw(b, v);
    quillet::LcdBitmap want(kOpLcdWidth, kOpLcdHeight);
    want.text(quillet::FONT, 1, 47, "BP C4", true);
    want.text(quillet::FONT, 70, 47, "+EXP", true);
    // Only the text band is compared, rows 47 to 53 across the first 100 columns, against a bitmap
    // holding just the two labels.
    for (int y = 47; y < 54; ++y)
        for (int x = 0; x < 100; ++x) EXPECT_EQ(b.get(x, y), want.get(x, y)) << x << "," << y;
}

}  // namespace
}  // namespace ostrel
