/*
 * Checks the live readouts that follow the audio side and the current parameters. These are the
 * output meter and gain-reduction bar in a rendered view, the gain-reduction meter's rise and
 * fall, operator role tags per algorithm, the operator ratio or frequency readout, and the scope
 * trace. Telemetry is written into the shared link words the editor reads. Each readout's update
 * returns true only when its picture changed, and the tests rely on that to show nothing is
 * repainted needlessly.
 */
#include "ostrel/src/live_readouts.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "ostrel/engine/param_index.h"
#include "ostrel/src/tests/readout_fixture.h"
#include "quillet-core/embedded_raster.h"
#include "quillet/editor_view.h"

namespace ostrel {
namespace {

using engine::op_param;
using engine::OpField;

struct LiveTest : ::testing::Test {
    test::Editor ed;
    std::unique_ptr<quillet::EditorView> view;
    quillet::Pixmap frame{1120, 546};
    // The view must be built and rendered once before meters are read or ticked.
    void open_view() {
        view = std::make_unique<quillet::EditorView>(
            *ed.state, std::make_unique<quillet::EmbeddedRaster>(test::kFaceplate));
        view->render(*ed.state, frame);
    }
    // The audio side's telemetry after one block of a sine of the given amplitude, with the
    // limiter reducing the gain by `gr_db`.
    void play_block(float amplitude, float gr_db) {
        std::vector<float> l(512), r(512);
        for (std::size_t i = 0; i < l.size(); ++i)
            l[i] = r[i] = amplitude * std::sin(0.05f * static_cast<float>(i));
        const std::span<const float> ch[2] = {l, r};
        quillet::bridge::TelemetryTap tap(ed.link->words);
        tap.write_block(ch, nullptr);
        (*ed.link->words)[12].store(std::bit_cast<uint32_t>(-gr_db));
    }
};

TEST_F(LiveTest, TheOutputMeterAndGainReductionFollowTheTelemetry) {
    open_view();
    const quillet::MeterRecord* rec = ed.state->live().meter(94);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(ed.state->live().meter_config.segments, 22);
    EXPECT_EQ(ed.state->live().meter_config.floor_db, -60.0f);
    play_block(0.5f, 12.0f);
    view->tick(*ed.state, 1000);
    EXPECT_EQ(rec->display.channels, 2u);
    // A 0.5 peak is 20·log10(0.5), about -6.02 dB.
    EXPECT_NEAR(rec->display.level[0], -6.02f, 0.1f);
    // The gain-reduction bar hangs 60 % of the way down.
    view->render(*ed.state, frame);
    auto red_at = [&](float y) {
        const quillet::Rgba8 px = frame.pixel(1080, static_cast<int32_t>(y));
        return px.r == 217 && px.g == 71 && px.b == 43;
    };
    // The bar spans 92 rows from row 427. Here 12 dB of reduction fills it to 60 %, so the pixel
    // at 55 % is red and the one at 65 % is not.
    EXPECT_TRUE(red_at(427 + 0.55f * 92));
    EXPECT_FALSE(red_at(427 + 0.65f * 92));
    // The limiter lets go: the bar empties within 0.2 s.
    play_block(0.5f, 0.0f);
    // Two ticks at 100 ms spacing cover 0.2 s, enough at 60 dB per second to drain 12 dB.
    view->tick(*ed.state, 1100);
    view->tick(*ed.state, 1200);
    view->render(*ed.state, frame);
    EXPECT_FALSE(red_at(428));
}

TEST_F(LiveTest, GainReductionRisesAtOnceAndFallsAtSixtyDbPerSecond) {
    GrMeter gr;
    ed.state->live().engine_values[0] = -12.0f;
    ed.state->set_last_input_ms(0);
    EXPECT_TRUE(gr.update(*ed.state));
    EXPECT_EQ(gr.shown_db(), 12.0f);
    ed.state->live().engine_values[0] = 0.0f;
    ed.state->set_last_input_ms(100);
    EXPECT_TRUE(gr.update(*ed.state));
    // After 100 ms at 60 dB per second, the shown 12 dB has fallen by 6.
    EXPECT_NEAR(gr.shown_db(), 6.0f, 1e-4);
    ed.state->set_last_input_ms(100.5);  // 0.03 dB: too little to repaint
    EXPECT_FALSE(gr.update(*ed.state));
    ed.state->set_last_input_ms(200);
    EXPECT_TRUE(gr.update(*ed.state));
    // Another 100 ms takes off the remaining 6 dB, and the reading stops at 0.
    EXPECT_EQ(gr.shown_db(), 0.0f);
    ed.state->live().engine_values[0] = NAN;
    ed.state->set_last_input_ms(300);
    // A NaN from the engine is ignored and causes no repaint.
    EXPECT_FALSE(gr.update(*ed.state));
}

TEST_F(LiveTest, RoleTagsFollowTheAlgorithm) {
    Role op2(2), op1(1);
    ed.state->set_param(engine::idx::kAlgo, 0.0f);  // algorithm 1: 2 modulates 1
    EXPECT_TRUE(op2.update(*ed.state));
    EXPECT_EQ(op2.role(), Role::Kind::Modulator);
    EXPECT_TRUE(op1.update(*ed.state));
    EXPECT_EQ(op1.role(), Role::Kind::Carrier);
    // The algorithm is unchanged, so there is nothing to repaint.
    EXPECT_FALSE(op2.update(*ed.state));
    ed.state->set_param(engine::idx::kAlgo, 31.0f);  // algorithm 32: all carriers
    EXPECT_TRUE(op2.update(*ed.state));
    EXPECT_EQ(op2.role(), Role::Kind::Carrier);
    // Operator 1 stays a carrier, so its tag does not repaint.
    EXPECT_FALSE(op1.update(*ed.state));
}

TEST_F(LiveTest, OperatorReadoutShowsTheRatioOrTheFixedFrequency) {
    const uint32_t num = op_param(2, OpField::Num), den = op_param(2, OpField::Denom);
    const uint32_t fine = op_param(2, OpField::Fine), det = op_param(2, OpField::Detune);
    ed.state->set_param(num, 2.0f);     // 3
    ed.state->set_param(den, 1.0f);     // 2
    ed.state->set_param(fine, 125.0f);  // +25
    ed.state->set_param(det, 93.0f);    // -7
    EXPECT_EQ(op_readout(ed.model().values(), 3),
              (std::pair<std::string, std::string>{"3/2 +0.25", "-7c"}));
    Readout r(3);
    EXPECT_TRUE(r.update(*ed.state));
    EXPECT_FALSE(r.update(*ed.state));
    ed.state->set_param(op_param(2, OpField::RatioMode), 1.0f);
    const auto fixed = op_readout(ed.model().values(), 3);
    // In fixed mode the left text starts with "FIXED " followed by the frequency, and the right
    // text is empty.
    EXPECT_EQ(fixed.first.rfind("FIXED ", 0), 0u) << fixed.first;
    EXPECT_GT(fixed.first.size(), 6u);
    EXPECT_EQ(fixed.second, "");
    EXPECT_TRUE(r.update(*ed.state));
    // The right text ends at the right edge.
    ed.state->set_param(op_param(2, OpField::RatioMode), 0.0f);
    EXPECT_TRUE(r.update(*ed.state));
    EXPECT_TRUE(r.bitmap().get(114, 6));  // the "c" ends one blank column before the edge
}

TEST_F(LiveTest, ScopeTraceOfSilenceIsAStraightLineOnRowSixteen) {
    ScopeLcd scope;
    EXPECT_TRUE(scope.update(*ed.state));
    EXPECT_FALSE(scope.update(*ed.state));
    for (int x = 0; x < 84; ++x) {
        // Silence lights exactly one dot per column, all on row 16.
        for (int y = 0; y < 32; ++y) EXPECT_EQ(scope.bitmap().get(x, y), y == 16) << x << "," << y;
    }
    // More silence (a host playing nothing) traces the same picture: nothing to repaint.
    ++ed.state->live().scope_captures;
    EXPECT_FALSE(scope.update(*ed.state));
    // New samples arrive: a rising sine is traced from its first rising zero crossing.
    std::array<float, 4096> h{};
    for (std::size_t i = 0; i < h.size(); ++i)
        h[i] = std::sin(0.01f * static_cast<float>(i) + 1.0f);
    ed.state->live().scope_history = h;
    ++ed.state->live().scope_captures;
    EXPECT_TRUE(scope.update(*ed.state));
    int lit = 0;
    for (uint8_t d : scope.bitmap().dots()) lit += d;
    // A traced wave lights more than the 84 dots of a flat line.
    EXPECT_GT(lit, 84);
}

}  // namespace
}  // namespace ostrel
