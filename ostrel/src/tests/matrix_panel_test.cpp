/*
 * Exercises the mod matrix editor through a test editor: slot parameter ids, route notes, the
 * summary text, source picking, slot clearing, and the MatrixPanel's drawing, clicks, source menu
 * and depth drags. The fixture clears all slots and then empties the undo stack, so each test
 * starts from an empty matrix and the undo checks see only the test's own steps. Routes are made
 * by writing a slot's source, dest and on parameters directly, and the label helpers turn list
 * texts into the list indexes those parameters hold.
 */
#include "ostrel/src/matrix_panel.h"

#include <gtest/gtest.h>

#include "ostrel/src/tests/readout_fixture.h"

namespace ostrel {
namespace {

// Source and destination list values by label.
int source(std::string_view label) {
    // Exact-match scan of the source labels. An unknown label records a non-fatal failure and
    // returns 0, so the test carries on.
    for (std::size_t i = 0; i < engine::kMatrixSourceLabels.size(); ++i)
        if (engine::kMatrixSourceLabels[i] == label) return static_cast<int>(i);
    ADD_FAILURE() << label;
    return 0;
}
// Same lookup over the destination labels, with the same fallback to 0.
int dest(std::string_view label) {
    for (std::size_t i = 0; i < engine::kMatrixDestLabels.size(); ++i)
        if (engine::kMatrixDestLabels[i] == label) return static_cast<int>(i);
    ADD_FAILURE() << label;
    return 0;
}

// Each test gets a fresh editor, and the work in SetUp runs before every test.
struct MatrixTest : ::testing::Test {
    test::Editor ed;
    // The default patch has routes of its own; the tests start from an empty matrix.
    void SetUp() override {
        for (int s = 0; s < kMatrixSlots; ++s) clear_slot(*ed.state, s);
        // Clearing the slots leaves undo entries. Emptying the stack afterwards keeps the cleanup
        // from being undoable, which lets the gesture test expect a second undo to fail.
        ed.model().undo_stack().clear();
    }
    // Writes the three parameters one after another as float list indexes; depth is left as it is.
    void route(int slot, std::string_view src, std::string_view dst, bool on = true) {
        const SlotParams p = slot_params(slot);
        ed.state->set_param(p.source, static_cast<float>(source(src)));
        ed.state->set_param(p.dest, static_cast<float>(dest(dst)));
        ed.state->set_param(p.on, on ? 1.0f : 0.0f);
    }
};

TEST_F(MatrixTest, SlotParametersFollowTheTable) {
    EXPECT_EQ(slot_params(0).on, 209u);
    EXPECT_EQ(slot_params(0).depth, 161u);
    // 209 + 90 + 5 = 304 is the sixth and last field of slot 16, the final slot row.
    EXPECT_EQ(slot_params(15).scale_curve, 209u + 6 * 15 + 5);
    // Slots 1 to 8 keep their depths at 161 to 168, while slots 9 to 16 continue at 305.
    EXPECT_EQ(slot_params(8).depth, 305u);
    EXPECT_EQ(ed.model().param_spec(slot_params(11).depth).name, "Mtx 12 Depth");
    EXPECT_EQ(ed.model().param_spec(slot_params(11).dest).name, "Mtx 12 Dest");
    EXPECT_EQ(watched_slot_params()[47], slot_params(15).dest);
}

// An empty note marks a coherent route; the other notes name the reason a route is flagged.
TEST_F(MatrixTest, NotesForCoherentAndIncoherentRoutes) {
    const struct {
        std::string_view src, dst, note;
    } cases[] = {{"Voice Idx", "Delay Mix", "no effect"},
                 {"LFO 2", "LFO 2 Rate", "own rate"},
                 {"Voice Spread", "Delay Mix", "one lane"},
                 {"LFO 1", "Op 1 Pitch", ""},
                 {"Velocity", "Cutoff", ""},
                 {"Key", "Reverb Mix", "one lane"}};
    for (const auto& c : cases) {
        // Every case reuses slot 0, so each route replaces the one before it.
        route(0, c.src, c.dst);
        EXPECT_EQ(verdict_text(verdict(ed.model(), 0)), c.note) << c.src << " on " << c.dst;
    }
}

TEST_F(MatrixTest, PickingASourceForAnEmptySlotSwitchesItOn) {
    const SlotParams p = slot_params(3);
    pick_source(*ed.state, 3, source("LFO 1"));
    // Source index 1 is "LFO 1" because index 0 is the empty dash.
    EXPECT_EQ(ed.model().get(p.source), 1.0f);
    EXPECT_EQ(ed.model().get(p.on), 1.0f);
    // A slot that already has a source keeps its switch.
    ed.state->set_param(p.on, 0.0f);
    pick_source(*ed.state, 3, source("LFO 2"));
    EXPECT_EQ(ed.model().get(p.on), 0.0f);
}

TEST_F(MatrixTest, TheButtonTooltipCountsRoutesAndIncoherentOnes) {
    EXPECT_EQ(matrix_summary(ed.model()), "Mod Matrix  0 routes");
    route(0, "LFO 1", "Op 1 Pitch");
    // The control's description gives the same text as matrix_summary, with "route" in the
    // singular for a count of 1.
    EXPECT_EQ(ed.state->describe(kMatrixControl), "Mod Matrix  1 route");
    route(1, "Voice Idx", "Cutoff");
    route(2, "Mod Wheel", "Cutoff", false);  // off: not counted
    // Only switched-on slots are counted, so the Mod Wheel route is left out. Voice Idx on Cutoff
    // is the one route counted as incoherent.
    EXPECT_EQ(matrix_summary(ed.model()), "Mod Matrix  2 routes, 1 incoherent");
    EXPECT_TRUE(ed.state->controller().binding(kMatrixControl).display(ed.model()).value > 0.5f);
}

TEST_F(MatrixTest, ClearingASlotIsOneUndoStep) {
    route(5, "LFO 2", "Op 3 Level");
    ed.state->set_param(slot_params(5).depth, 0.5f);
    clear_slot(*ed.state, 5);
    const SlotParams p = slot_params(5);
    // After clear_slot, on, source, dest and depth all read 0.
    for (uint32_t id : {p.on, p.source, p.dest, p.depth}) EXPECT_EQ(ed.model().get(id), 0.0f);
    // A single undo brings back both the depth and the source, so the whole clear is recorded as
    // one step.
    EXPECT_TRUE(ed.state->undo());
    EXPECT_EQ(ed.model().get(p.depth), 0.5f);
    EXPECT_EQ(ed.model().get(p.source), static_cast<float>(source("LFO 2")));
}

TEST_F(MatrixTest, APanelFullOfIncoherentRoutesDrawsAndWorks) {
    // All 16 slots get the same route, which the notes test flags as having no effect.
    for (int s = 0; s < kMatrixSlots; ++s) route(s, "Voice Idx", "Delay Mix");
    EXPECT_EQ(matrix_summary(ed.model()), "Mod Matrix  16 routes, 16 incoherent");
    MatrixPanel panel(*ed.state);
    EXPECT_EQ(panel.rect(), (quillet::Rect{160, 102, 800, 342}));
    quillet::Pixmap target(1120, 546);
    {
        quillet::Canvas canvas(target);
        // Drawing at two scales only has to finish; nothing is read back from the pixmap.
        for (float scale : {1.0f, 2.0f})
            panel.draw(canvas, quillet::Transform::scale_translate(scale, 0, 0));
    }
    // The On switch of slot 16 turns it off; the "x" of slot 1 clears it.
    const quillet::Rect on16 = panel.cell_rect(15, 0);
    panel.input(quillet::RawInput::down(0, on16.x + 10, on16.y + 10), *ed.state);
    EXPECT_EQ(ed.model().get(slot_params(15).on), 0.0f);
    const quillet::Rect x1 = panel.cell_rect(0, 9);
    panel.input(quillet::RawInput::down(0, x1.x + 10, x1.y + 10), *ed.state);
    EXPECT_EQ(ed.model().get(slot_params(0).source), 0.0f);
    // The parameter changes made by the clicks make update ask for a redraw.
    EXPECT_TRUE(panel.update(*ed.state, 1.0f).is<quillet::Reply::Redraw>());
    // 16 - 1 switched off - 1 cleared = 14, and all 14 are still incoherent.
    EXPECT_EQ(matrix_summary(ed.model()), "Mod Matrix  14 routes, 14 incoherent");
}

TEST_F(MatrixTest, ChoosingFromASourceMenuPicksTheSource) {
    MatrixPanel panel(*ed.state);
    // Clicking the cell in row 3, column 2 opens a menu instead of changing a value.
    const quillet::Rect cell = panel.cell_rect(2, 2);
    const auto reply = panel.input(quillet::RawInput::down(0, cell.x + 10, cell.y + 10), *ed.state);
    ASSERT_TRUE(reply.is<quillet::Reply::Open>());
    // The Open reply carries the new panel, which this click makes a ChoiceMenu.
    auto& menu = static_cast<ChoiceMenu&>(*std::get<quillet::Reply::Open>(reply.kind).panel);
    const quillet::Rect r = menu.rect();
    // Row 1 is "LFO 1".
    const auto chosen =
        menu.input(quillet::RawInput::down(0, r.x + 10, r.y + 3 + 18 + 9), *ed.state);
    EXPECT_TRUE(chosen.is<quillet::Reply::Close>());
    EXPECT_EQ(ed.model().get(slot_params(2).source), 1.0f);
    // The slot was empty, so picking from the menu switches it on, the same as pick_source.
    EXPECT_EQ(ed.model().get(slot_params(2).on), 1.0f);
}

TEST_F(MatrixTest, DraggingADepthCellIsOneGesture) {
    MatrixPanel panel(*ed.state);
    const quillet::Rect d = panel.cell_rect(0, 4);
    panel.input(quillet::RawInput::down(0, d.x + 50, d.y + 10), *ed.state);
    // Ten moves of 30 units each add up to 300 units of travel to the right.
    for (int i = 1; i <= 10; ++i)
        panel.input(quillet::RawInput::move(i, d.x + 50 + 30.0f * i, d.y + 10), *ed.state);
    panel.input(quillet::RawInput::up(20, d.x + 350, d.y + 10), *ed.state);
    EXPECT_EQ(ed.model().get(slot_params(0).depth), 1.0f);  // 300 units is the whole range
    // Down, moves and up form one gesture, so a single undo returns depth to 0. The second undo
    // fails because the fixture left the stack empty.
    EXPECT_TRUE(ed.state->undo());
    EXPECT_EQ(ed.model().get(slot_params(0).depth), 0.0f);
    EXPECT_FALSE(ed.state->undo());
}

TEST_F(MatrixTest, ClosingThePanelInTheMiddleOfADepthDragEndsTheGesture) {
    {
        // The panel lives only inside this block, so the drag is still held when it is destroyed.
        MatrixPanel panel(*ed.state);
        const quillet::Rect d = panel.cell_rect(1, 4);
        panel.input(quillet::RawInput::down(0, d.x + 50, d.y + 10), *ed.state);
        // 30 units of a 300-unit span across -1 to 1 gives 30 × 2 / 300 = 0.2. By the same rate,
        // the earlier 300-unit drag would reach 2.0 and is held at the maximum of 1.0.
        panel.input(quillet::RawInput::move(1, d.x + 80, d.y + 10), *ed.state);
        EXPECT_TRUE(ed.model().any_gesture());
    }
    // Destroying the panel ended the open gesture, and the 0.2 it reached is kept as one undoable
    // step.
    EXPECT_FALSE(ed.model().any_gesture());
    EXPECT_NEAR(ed.model().get(slot_params(1).depth), 0.2f, 1e-5);
    EXPECT_TRUE(ed.state->undo());
    EXPECT_EQ(ed.model().get(slot_params(1).depth), 0.0f);
}

TEST_F(MatrixTest, TheCountKeyRedrawsWhenTheCountChanges) {
    CountKey key;
    // The first update reports a change from the key's initial state. A repeat with nothing
    // changed reports none.
    EXPECT_TRUE(key.update(*ed.state));
    EXPECT_FALSE(key.update(*ed.state));
    route(0, "LFO 1", "Cutoff");
    // Adding one routed slot changes the count to 1, which is reported once.
    EXPECT_TRUE(key.update(*ed.state));
    EXPECT_EQ(key.count(), 1);
}

}  // namespace
}  // namespace ostrel
