/*
 * Unit tests for UndoStack. They cover the kLimit bound, how entries move between undo and redo,
 * clearing redo on a new push, grouping changes into one entry, and clear. The entry helper builds
 * a one-change entry whose index and new value both equal i, so entries compare by number.
 */
#include "quillet-model/undo.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

UndoEntry entry(uint32_t i) {
    return {Change{i, 0.0f, static_cast<float>(i)}};
}

TEST(UndoStack, KeepsTheNewestHundredEntries) {
    UndoStack u;
    // 101 pushes against a limit of 100 drop entry 0, leaving 1 through 100.
    for (uint32_t i = 0; i < 101; ++i) u.push(entry(i));
    ASSERT_EQ(u.undo_entries().size(), UndoStack::kLimit);
    EXPECT_EQ(u.undo_entries().front(), entry(1));
    EXPECT_EQ(u.undo_entries().back(), entry(100));
    // Undo hands entries back newest first; the loop stops when i wraps to 0.
    for (uint32_t i = 100; i >= 1; --i) EXPECT_EQ(u.take_undo(), entry(i));
    EXPECT_FALSE(u.take_undo().has_value());
}

TEST(UndoStack, UndoMovesToRedoAndRedoMovesBackWithoutDisturbingTheRest) {
    UndoStack u;
    for (uint32_t i = 0; i < 3; ++i) u.push(entry(i));
    EXPECT_EQ(u.take_undo(), entry(2));
    EXPECT_EQ(u.take_undo(), entry(1));
    ASSERT_EQ(u.redo_entries().size(), 2u);
    EXPECT_EQ(u.take_redo(), entry(1));
    EXPECT_EQ(u.redo_entries(), std::vector<UndoEntry>{entry(2)});
    EXPECT_EQ(u.undo_entries().back(), entry(1));
    // A new entry after an undo clears what could be redone.
    u.push(entry(7));
    EXPECT_TRUE(u.redo_entries().empty());
    EXPECT_FALSE(u.take_redo().has_value());
}

TEST(UndoStack, RedoAppendsWithoutTrimming) {
    UndoStack u;
    for (uint32_t i = 0; i < 100; ++i) u.push(entry(i));
    // Undo first takes the count down to 99, so redo brings it back to exactly 100 and nothing is
    // trimmed from the front.
    u.take_undo();
    u.take_redo();
    EXPECT_EQ(u.undo_entries().size(), 100u);
    EXPECT_EQ(u.undo_entries().front(), entry(0));
}

TEST(UndoStack, GroupsCollectChangesIntoOneEntry) {
    UndoStack u;
    u.record({9, 1.0f, 2.0f});  // no group: an entry of its own
    u.begin_group();
    u.record({1, 0.0f, 1.0f});
    // A nested begin_group neither starts a new group nor closes the open one.
    u.begin_group();  // already open: the same group continues
    u.record({2, 0.0f, 2.0f});
    EXPECT_TRUE(u.group_open());
    // While the group is open, only the ungrouped change is on the undo queue.
    EXPECT_EQ(u.undo_entries().size(), 1u);
    u.end_group();
    EXPECT_FALSE(u.group_open());
    ASSERT_EQ(u.undo_entries().size(), 2u);
    EXPECT_EQ(u.undo_entries().back(), (UndoEntry{{1, 0.0f, 1.0f}, {2, 0.0f, 2.0f}}));

    u.take_undo();
    u.begin_group();
    u.end_group();  // empty: discarded, and the redo stack stays
    EXPECT_EQ(u.undo_entries().size(), 1u);
    EXPECT_EQ(u.redo_entries().size(), 1u);
    u.end_group();  // nothing open: nothing happens
    EXPECT_EQ(u.undo_entries().size(), 1u);
}

TEST(UndoStack, ClearForgetsBothDirections) {
    UndoStack u;
    u.push(entry(1));
    u.push(entry(2));
    u.take_undo();
    u.clear();
    EXPECT_TRUE(u.undo_entries().empty());
    EXPECT_TRUE(u.redo_entries().empty());
}

}  // namespace
}  // namespace quillet
