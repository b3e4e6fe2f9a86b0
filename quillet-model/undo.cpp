/*
 * Maintains the undo queue, the redo stack and an optional open group. Together the undo and redo
 * entries never exceed kLimit: push clears redo before trimming, and take_undo and take_redo only
 * move one entry across.
 */
#include "quillet-model/undo.h"

#include <utility>

namespace quillet {

void UndoStack::push(UndoEntry entry) {
    redo_.clear();
    undo_.push_back(std::move(entry));
    while (undo_.size() > kLimit) undo_.pop_front();
}

void UndoStack::record(const Change& change) {
    // While a group is open, changes collect there and the redo stack is left alone until
    // end_group pushes them.
    if (group_)
        group_->push_back(change);
    else
        push(UndoEntry{change});
}

void UndoStack::begin_group() {
    if (!group_) group_.emplace();
}

void UndoStack::end_group() {
    if (!group_) return;
    UndoEntry entry = std::move(*group_);
    group_.reset();
    // An empty group is dropped without calling push, so the redo stack is kept.
    if (!entry.empty()) push(std::move(entry));
}

std::optional<UndoEntry> UndoStack::take_undo() {
    if (undo_.empty()) return std::nullopt;
    UndoEntry entry = std::move(undo_.back());
    undo_.pop_back();
    // A copy is kept for redo while the entry itself goes back to the caller.
    redo_.push_back(entry);
    return entry;
}

std::optional<UndoEntry> UndoStack::take_redo() {
    if (redo_.empty()) return std::nullopt;
    UndoEntry entry = std::move(redo_.back());
    redo_.pop_back();
    // No trim is needed here, because this entry came off the redo stack and the total stays
    // within kLimit.
    undo_.push_back(entry);
    return entry;
}

void UndoStack::clear() {
    undo_.clear();
    redo_.clear();
}

}  // namespace quillet
