#pragma once
// The editor's bounded undo history. Main thread only.
//
// Each entry is the list of parameter changes one user action made (one gesture, or one group
// of edits). The undo queue keeps the newest entry at the back and at most kLimit entries;
// redo is a stack.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace quillet {

// One parameter change: table index and the table values before and after.
struct Change {
    uint32_t index = 0;
    float old_value = 0.0f;
    float new_value = 0.0f;
    bool operator==(const Change&) const = default;
};

using UndoEntry = std::vector<Change>;

class UndoStack {
  public:
    static constexpr std::size_t kLimit = 100;

    // Clears the redo stack, appends the entry and drops the oldest entries beyond kLimit.
    void push(UndoEntry entry);
    // Adds a change to the open group, or pushes it as an entry of its own.
    void record(const Change& change);

    // Opens an empty group unless one is open.
    void begin_group();
    // Closes the group and pushes it if it holds any change; an empty group is discarded.
    void end_group();
    bool group_open() const { return group_.has_value(); }

    // Takes the newest undo entry and puts a copy on the redo stack; none when empty.
    std::optional<UndoEntry> take_undo();
    // Takes the top redo entry and appends a copy to the undo queue, without trimming it and
    // without touching the rest of the redo stack; none when empty.
    std::optional<UndoEntry> take_redo();

    // Forgets the undo queue and the redo stack (an open group is kept).
    void clear();

    const std::deque<UndoEntry>& undo_entries() const { return undo_; }
    const std::vector<UndoEntry>& redo_entries() const { return redo_; }

  private:
    std::deque<UndoEntry> undo_;      // oldest first
    std::vector<UndoEntry> redo_;     // top at the back
    std::optional<UndoEntry> group_;  // changes collected for one entry
};

}  // namespace quillet
