/*
 * Holds one value per parameter table entry, logs every change and records editor gestures for
 * undo. Edit clamps values, drops unchanged ones and pushes Begin, Value and End entries tagged
 * with its source; end records an undo change when an editor gesture left the value changed.
 * Readers take entries through a LogCursor, forward_edits sends every non-host entry to the
 * engine, and compact drops the entries that all cursors have passed. undo and redo replay through
 * an edit of source Replay and refuse to run while any gesture is active.
 */
#include "quillet-model/model.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace quillet {

namespace {

// Thirty-two characters is more than any float's shortest to_chars form needs.
std::string number_text(float v) {
    char buf[32];
    const auto result = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, result.ptr);
}

}  // namespace

// ---- EventLog ----

std::span<const LogEntry> EventLog::read(LogCursor& cursor) const {
    // A cursor older than the oldest held entry can only come from a reader that was left out
    // of compaction; it resumes at the oldest entry still held.
    const uint64_t from = std::clamp(cursor.position, first_, first_ + entries_.size());
    // The cursor moves to the end, so each entry is returned once per cursor.
    cursor = end();
    // The span views entries_, so it lasts only until the next push or compact.
    return std::span<const LogEntry>(entries_).subspan(static_cast<std::size_t>(from - first_));
}

void EventLog::compact(std::span<const LogCursor> cursors) {
    // Entries are kept from the oldest cursor position; with no cursors, everything is dropped.
    // With first_ 10 and cursors at 14 and 12, entries 10 and 11 go and first_ becomes 12.
    uint64_t keep_from = end().position;
    for (const LogCursor& c : cursors) keep_from = std::min(keep_from, c.position);
    if (keep_from <= first_) return;
    entries_.erase(entries_.begin(),
                   entries_.begin() + static_cast<std::ptrdiff_t>(keep_from - first_));
    first_ = keep_from;
}

// ---- Edit ----

void Edit::begin(uint32_t index) {
    if (!model_.contains(index)) return;
    Gesture& g = model_.gestures_[index];
    // A second begin while a gesture is active keeps the first start and owner.
    if (g.active()) return;
    g.start = model_.values_[index];
    g.owner = source_;
    ++model_.active_gestures_;
    model_.log_.push({LogKind::Begin, source_, index, 0.0f});
}

void Edit::set(uint32_t index, float value) {
    if (!model_.contains(index)) return;
    // Clamping before the comparison means a value beyond the range that clamps to the current
    // value logs nothing.
    const float v = model_.specs_[index].clamp(value);
    if (v == model_.values_[index]) return;
    model_.values_[index] = v;
    model_.log_.push({LogKind::Value, source_, index, v});
}

void Edit::set_normalized(uint32_t index, float n) {
    if (!model_.contains(index)) return;
    set(index, model_.specs_[index].denormalize(n));
}

void Edit::end(uint32_t index) {
    if (!model_.contains(index)) return;
    Gesture& g = model_.gestures_[index];
    if (!g.active()) return;
    // The owner from begin, not the ending edit's source, decides undo; the End entry carries the
    // ending source.
    const Source owner = *g.owner;
    g.owner.reset();
    --model_.active_gestures_;
    model_.log_.push({LogKind::End, source_, index, 0.0f});
    const float now = model_.values_[index];
    // Only editor gestures that changed the value become undo entries. Host and Replay gestures
    // never do, so replaying an undo does not record it again.
    if (owner == Source::Editor && now != g.start) model_.undo_.record({index, g.start, now});
}

void Edit::reset(uint32_t index) {
    if (!model_.contains(index)) return;
    // Wrapped in a gesture so that a reset records undo. If a gesture is already active, begin
    // does nothing and end closes that gesture.
    begin(index);
    set(index, model_.specs_[index].default_value);
    end(index);
}

void Edit::request(const ViewRequest& r) {
    model_.requests_.push_back(r);
}

void Edit::begin_group() {
    model_.undo_.begin_group();
}

void Edit::end_group() {
    model_.undo_.end_group();
}

// ---- Model ----

Model::Model(std::span<const bridge::ParamSpec> specs)
    : specs_(specs), values_(specs.size()), gestures_(specs.size()) {
    // Defaults are clamped, so values start in range even when a default lies outside min..max.
    for (std::size_t i = 0; i < specs.size(); ++i)
        values_[i] = specs[i].clamp(specs[i].default_value);
}

std::expected<Model, std::string> Model::create(std::span<const bridge::ParamSpec> specs) {
    for (const bridge::ParamSpec& s : specs) {
        // Written as !(min <= max) so that a NaN in either bound fails as well.
        if (!(s.min <= s.max))
            return std::unexpected("min > max, or either was NaN. min = " + number_text(s.min) +
                                   ", max = " + number_text(s.max));
    }
    return Model(specs);
}

float Model::origin(uint32_t index) const {
    return specs_[index].taper == bridge::Taper::Bipolar ? 0.5f : 0.0f;
}

bool Model::undo() {
    // Refused while any gesture is active, so a replay never cuts into a live gesture.
    if (any_gesture()) return false;
    const std::optional<UndoEntry> entry = undo_.take_undo();
    if (!entry) return false;
    // Changes are undone in reverse order, so a parameter changed twice in one group ends on its
    // oldest value.
    for (auto it = entry->rbegin(); it != entry->rend(); ++it) replay(it->index, it->old_value);
    return true;
}

bool Model::redo() {
    if (any_gesture()) return false;
    const std::optional<UndoEntry> entry = undo_.take_redo();
    if (!entry) return false;
    for (const Change& c : *entry) replay(c.index, c.new_value);
    return true;
}

void Model::replay(uint32_t index, float value) {
    Edit e(*this, Source::Replay);
    e.begin(index);
    e.set(index, value);
    e.end(index);
}

void Model::handle_host_value(uint32_t index, float value) {
    // Out-of-range indexes and NaN or infinite values are dropped; finite values are then clamped
    // by set.
    if (!contains(index) || !std::isfinite(value)) return;
    Edit(*this, Source::Host).set(index, value);
}

void Model::handle_host_patch(std::span<const std::pair<uint32_t, float>> pairs) {
    // Starts from every default, so unlisted parameters are reset. A later pair for the same index
    // overrides an earlier one.
    std::vector<float> patch(specs_.size());
    for (std::size_t i = 0; i < specs_.size(); ++i) patch[i] = specs_[i].default_value;
    for (const auto& [index, value] : pairs) {
        if (contains(index) && std::isfinite(value)) patch[index] = value;
    }
    Edit host(*this, Source::Host);
    // Set with source Host, so forward_edits sends nothing back to the engine, and unchanged
    // values log nothing.
    for (uint32_t i = 0; i < patch.size(); ++i) host.set(i, patch[i]);
    // The undo history is dropped once the patch is in.
    undo_.clear();
    for (uint32_t i = 0; i < gestures_.size(); ++i) {
        // Active gestures restart from the patched value, so when they end, undo compares against
        // the patch and not the value before it.
        if (gestures_[i].active()) gestures_[i].start = values_[i];
    }
}

// ---- forwarding ----

Forwarded forward_edits(const EventLog& log, LogCursor& cursor,
                        bridge::FnRef<void(const bridge::EngineEvent&)> send) {
    Forwarded sent;
    for (const LogEntry& e : log.read(cursor)) {
        // Host entries are skipped, so values that came from the host are not sent back to it.
        if (e.source == Source::Host) continue;
        switch (e.kind) {
            case LogKind::Value:
                send(bridge::EngineEvent::param_value(e.index, e.value));
                ++sent.values;
                break;
            case LogKind::Begin:
                send(bridge::EngineEvent::gesture_begin(e.index));
                break;
            case LogKind::End:
                send(bridge::EngineEvent::gesture_end(e.index));
                break;
        }
        // events counts every sent entry; values counts only Value entries.
        ++sent.events;
    }
    return sent;
}

}  // namespace quillet
