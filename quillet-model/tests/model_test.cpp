/*
 * Exercises Model end to end over a five-parameter table that holds a continuous, a bipolar, a
 * choice, a toggle and a skewed parameter. Each test reads the model's state and log after edits.
 * An Edit from a Source makes the changes; every change is appended to a log that readers follow
 * with their own LogCursor. Editor gestures become undo entries, and undo and redo replay them as
 * Replay gestures. Host values and whole patches bypass undo, and forward_edits turns the log into
 * engine events.
 */
#include "quillet-model/model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quillet {
namespace {

using bridge::ParamKind;
using bridge::ParamSpec;
using bridge::Taper;

// Four labels for the Mode choice parameter, whose range 0 to 3 gives one position per label.
constexpr std::string_view kModes[] = {"LP", "HP", "BP", "Notch"};

// Indices into the spec table. kCount is the table size, so the tests also use it as the first
// index outside the table.
enum : uint32_t { kLevel, kPan, kMode, kOn, kCutoff, kCount };

// Built once and shared, so every Model in this file starts from the same table.
const std::vector<ParamSpec>& specs() {
    static const std::vector<ParamSpec> s = [] {
        std::vector<ParamSpec> v(kCount);
        v[kLevel] = {
            .name = "Level", .min = 0.0f, .max = 1.0f, .default_value = 0.2f, .clap_id = 0};
        // No default is given, so Pan starts at 0, the middle of its bipolar range.
        v[kPan] = {.taper = Taper::Bipolar, .name = "Pan", .min = -1.0f, .max = 1.0f, .clap_id = 1};
        v[kMode] = {.kind = ParamKind::Choices,
                    .labels = kModes,
                    .name = "Mode",
                    .max = 3.0f,
                    .default_value = 1.0f,
                    .clap_id = 2};
        v[kOn] = {.kind = ParamKind::Toggle, .name = "On", .clap_id = 3};
        // With the centre at the default of 1000, the default normalizes to exactly 0.5.
        v[kCutoff] = {.taper = Taper::Skewed,
                      .centre = 1000.0f,
                      .name = "Cutoff",
                      .unit = "Hz",
                      .min = 20.0f,
                      .max = 20000.0f,
                      .default_value = 1000.0f,
                      .clap_id = 4};
        return v;
    }();
    return s;
}

// EXPECT rather than ASSERT, because a helper returning a value cannot use ASSERT. A refused table
// is still reported as a failure.
Model make() {
    auto m = Model::create(specs());
    EXPECT_TRUE(m.has_value());
    return std::move(*m);
}

// Reading moves c past what it returned, so a second call sees only entries logged since the
// first.
std::vector<LogEntry> read_all(const Model& m, LogCursor& c) {
    const auto s = m.log().read(c);
    return {s.begin(), s.end()};
}

LogEntry value(Source s, uint32_t i, float v) {
    return {LogKind::Value, s, i, v};
}
// Begin and End entries carry a value of 0, so expected entries must use 0 to compare equal.
LogEntry begin(Source s, uint32_t i) {
    return {LogKind::Begin, s, i, 0.0f};
}
LogEntry end(Source s, uint32_t i) {
    return {LogKind::End, s, i, 0.0f};
}

// A drag as a knob binding makes it: begin, a few set_normalized, end.
void drag(Model& m, uint32_t i, std::initializer_list<float> positions) {
    // Uses one Edit for the whole gesture so begin, every set_normalized and end share the Editor
    // source, as the undo tests rely on.
    Edit e = m.edit(Source::Editor);
    e.begin(i);
    for (float n : positions) e.set_normalized(i, n);
    e.end(i);
}

// Normalized values follow the tapers. Mode 1 out of 0 to 3 gives 1/3, and the skewed Cutoff at
// its centre gives 0.5. The origin is where a display's arc starts: the middle for the bipolar
// Pan, the bottom for Level.
TEST(Model, StartsAtTheDefaultsAndRefusesARangelessSpec) {
    const Model m = make();
    EXPECT_EQ(std::vector<float>(m.values().begin(), m.values().end()),
              (std::vector<float>{0.2f, 0.0f, 1.0f, 0.0f, 1000.0f}));
    EXPECT_FLOAT_EQ(m.get_normalized(kCutoff), 0.5f);
    EXPECT_FLOAT_EQ(m.get_normalized(kMode), 1.0f / 3.0f);
    EXPECT_EQ(m.origin(kPan), 0.5f);
    EXPECT_EQ(m.origin(kLevel), 0.0f);
    EXPECT_EQ(m.log().size(), 0u);

    // Each bad spec is checked along with its exact error text. A NaN bound is refused even though
    // no comparison with it is true.
    const std::pair<ParamSpec, const char*> bad[] = {
        {{.min = 2.0f, .max = 1.0f}, "min > max, or either was NaN. min = 2, max = 1"},
        {{.min = std::numeric_limits<float>::quiet_NaN(), .max = 1.0f},
         "min > max, or either was NaN. min = nan, max = 1"},
        {{.min = 0.0f, .max = std::numeric_limits<float>::quiet_NaN()},
         "min > max, or either was NaN. min = 0, max = nan"},
    };
    for (const auto& [param_spec, text] : bad) {
        // Appending to the valid table makes the one bad spec the only possible cause of refusal.
        std::vector<ParamSpec> table = specs();
        table.push_back(param_spec);
        const auto m2 = Model::create(table);
        ASSERT_FALSE(m2.has_value()) << text;
        EXPECT_EQ(m2.error(), text);
    }
}

TEST(Model, SetClampsRoundsAndLogsOnlyRealChanges) {
    struct Case {
        uint32_t index;
        float in;
        float stored;
    };
    // Continuous values clamp into range, and infinity clamps to the maximum. Choices round with
    // halves going up (2.5 to 3, 1.5 to 2) and then clamp. A toggle snaps to 0 or 1 (0.6 to 1, 0.4
    // to 0). Cutoff 5 clamps to its minimum of 20.
    const Case cases[] = {
        {kLevel, 0.55f, 0.55f},
        {kLevel, 1.5f, 1.0f},
        {kLevel, -3.0f, 0.0f},
        {kPan, -0.25f, -0.25f},
        {kMode, 2.4f, 2.0f},
        {kMode, 2.5f, 3.0f},
        {kMode, 1.5f, 2.0f},
        {kMode, 9.0f, 3.0f},
        {kMode, -1.0f, 0.0f},
        {kOn, 0.6f, 1.0f},
        {kOn, 0.4f, 0.0f},
        {kCutoff, 5.0f, 20.0f},
        {kLevel, std::numeric_limits<float>::infinity(), 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "param " << c.index << " set " << c.in);
        Model m = make();
        // Starting at the end isolates this case's entries.
        LogCursor cursor = m.log().end();
        const float before = m.get(c.index);
        m.edit(Source::Editor).set(c.index, c.in);
        EXPECT_EQ(m.get(c.index), c.stored);
        const auto log = read_all(m, cursor);
        // A stored value equal to the old one, such as Toggle 0.4 becoming 0 when it already was
        // 0, logs nothing.
        if (c.stored == before) {
            EXPECT_TRUE(log.empty());
        } else {
            EXPECT_EQ(log, std::vector<LogEntry>{value(Source::Editor, c.index, c.stored)});
        }
        // Setting the same value again is neither stored nor logged.
        m.edit(Source::Editor).set(c.index, c.in);
        EXPECT_TRUE(read_all(m, cursor).empty());
    }
}

// The gesture records who owns it and the value it started from. Only one Value entry is logged
// for the repeated 0.5, and end closes the gesture exactly once.
TEST(Model, GestureRecordsStartOwnerAndOneUndoEntry) {
    Model m = make();
    LogCursor cursor = m.log().end();
    Edit e = m.edit(Source::Editor);
    e.begin(kLevel);
    EXPECT_TRUE(m.gesture(kLevel).active());
    EXPECT_EQ(m.gesture(kLevel).owner, Source::Editor);
    EXPECT_EQ(m.gesture(kLevel).start, 0.2f);
    EXPECT_TRUE(m.any_gesture());

    m.edit(Source::Replay).begin(kLevel);  // already owned: no second begin
    e.set(kLevel, 0.5f);
    e.set(kLevel, 0.5f);
    e.set(kLevel, 0.7f);
    e.end(kLevel);
    e.end(kLevel);  // idle: nothing
    EXPECT_FALSE(m.gesture(kLevel).active());
    EXPECT_FALSE(m.any_gesture());
    EXPECT_EQ(
        read_all(m, cursor),
        (std::vector<LogEntry>{begin(Source::Editor, kLevel), value(Source::Editor, kLevel, 0.5f),
                               value(Source::Editor, kLevel, 0.7f), end(Source::Editor, kLevel)}));
    // One undo entry spans the whole gesture, from its start of 0.2 to its final 0.7; the
    // intermediate 0.5 is not recorded.
    EXPECT_EQ(m.undo_stack().undo_entries(), (std::deque<UndoEntry>{{{kLevel, 0.2f, 0.7f}}}));
}

// Three gestures record no undo entry. An Editor drag that ends where it started has no net
// change. A Replay write is not the user's edit. A Host gesture is not the editor's.
TEST(Model, GesturesThatChangeNothingOrAreNotTheEditorsRecordNoUndo) {
    Model m = make();
    drag(m, kLevel, {0.5f, 0.2f});  // ends where it started
    m.replay(kLevel, 0.9f);
    Edit host = m.edit(Source::Host);
    host.begin(kPan);
    host.set(kPan, 0.5f);
    host.end(kPan);
    EXPECT_TRUE(m.undo_stack().undo_entries().empty());
    EXPECT_EQ(m.get(kLevel), 0.9f);
}

// The log keeps every entry that some cursor has not yet read. Compaction is limited by whichever
// reader lags furthest.
TEST(Model, LogWithTwoReadersIsCompactedByTheSlowest) {
    Model m = make();
    LogCursor engine = m.log().end();
    LogCursor view = m.log().end();
    Edit e = m.edit(Source::Editor);
    e.set(kLevel, 0.3f);
    e.set(kPan, 0.1f);

    EXPECT_EQ(read_all(m, engine).size(), 2u);
    m.log().compact(std::array{engine, view});
    // The engine has read both entries but the view has read none, so compaction keeps both.
    EXPECT_EQ(m.log().size(), 2u);  // the view has not read them yet

    e.set(kMode, 3.0f);
    EXPECT_EQ(read_all(m, view), (std::vector<LogEntry>{value(Source::Editor, kLevel, 0.3f),
                                                        value(Source::Editor, kPan, 0.1f),
                                                        value(Source::Editor, kMode, 3.0f)}));
    m.log().compact(std::array{engine, view});
    EXPECT_EQ(m.log().size(), 1u);  // the engine has not read the third
    // Positions are absolute: after dropping two entries, the first kept entry is at position 2,
    // not 0.
    EXPECT_EQ(m.log().first(), 2u);
    EXPECT_EQ(read_all(m, engine), (std::vector<LogEntry>{value(Source::Editor, kMode, 3.0f)}));
    m.log().compact(std::array{engine, view});
    EXPECT_EQ(m.log().size(), 0u);
    EXPECT_TRUE(read_all(m, engine).empty());
    EXPECT_TRUE(read_all(m, view).empty());

    // Positions stay absolute across compaction; a reader made now sees only what follows.
    e.set(kOn, 1.0f);
    LogCursor late = m.log().end();
    e.set(kOn, 0.0f);
    EXPECT_EQ(read_all(m, late), (std::vector<LogEntry>{value(Source::Editor, kOn, 0.0f)}));
    // The view had read up to the old end, so it sees both Toggle entries, including the one
    // logged before late was made.
    EXPECT_EQ(read_all(m, view).size(), 2u);
    EXPECT_EQ(view, m.log().end());
}

// Undo replays the inverse as a Replay gesture back to the start value, and redo replays it
// forward. Neither pushes new undo entries. Both are refused while any gesture is open, even on
// another parameter. A fresh edit drops what could be redone.
TEST(Model, UndoAndRedoReplayAGesture) {
    Model m = make();
    drag(m, kLevel, {0.45f, 0.7f});
    ASSERT_EQ(m.get(kLevel), 0.7f);

    LogCursor cursor = m.log().end();
    ASSERT_TRUE(m.undo());
    EXPECT_EQ(m.get(kLevel), 0.2f);
    EXPECT_EQ(read_all(m, cursor), (std::vector<LogEntry>{begin(Source::Replay, kLevel),
                                                          value(Source::Replay, kLevel, 0.2f),
                                                          end(Source::Replay, kLevel)}));
    EXPECT_FALSE(m.undo());  // nothing left
    EXPECT_TRUE(m.undo_stack().undo_entries().empty());

    ASSERT_TRUE(m.redo());
    EXPECT_EQ(m.get(kLevel), 0.7f);
    EXPECT_FALSE(m.redo());
    EXPECT_EQ(m.undo_stack().undo_entries().size(), 1u);  // replay itself recorded nothing more

    // Refused during a gesture, with nothing changed.
    Edit e = m.edit(Source::Editor);
    e.begin(kPan);
    EXPECT_FALSE(m.undo());
    EXPECT_EQ(m.get(kLevel), 0.7f);
    e.end(kPan);
    ASSERT_TRUE(m.undo());
    e.begin(kPan);
    EXPECT_FALSE(m.redo());
    EXPECT_EQ(m.get(kLevel), 0.2f);
    e.end(kPan);

    // A new edit after an undo clears redo.
    drag(m, kMode, {1.0f});
    EXPECT_FALSE(m.redo());
    EXPECT_EQ(m.get(kLevel), 0.2f);
}

// Gestures between begin_group and end_group collapse into one undo step. Undo applies the group's
// changes from last to first. Level goes 0.1 to 0.9 and then 0.9 to 0.2, so it ends at its
// original 0.2. Redo applies them from first to last.
TEST(Model, AGroupOfThreeEditsUndoesInOneStep) {
    Model m = make();
    Edit e = m.edit(Source::Editor);
    e.begin_group();
    for (auto [i, v] : {std::pair{kLevel, 0.9f}, std::pair{kMode, 3.0f}, std::pair{kLevel, 0.1f}}) {
        e.begin(i);
        e.set(i, v);
        e.end(i);
    }
    e.begin(kPan);
    e.set(kPan, -1.0f);
    e.end(kPan);
    e.end_group();
    ASSERT_EQ(m.undo_stack().undo_entries().size(), 1u);

    ASSERT_TRUE(m.undo());
    EXPECT_EQ(m.get(kLevel), 0.2f);  // the older change to the same parameter wins: last to first
    EXPECT_EQ(m.get(kMode), 1.0f);
    EXPECT_EQ(m.get(kPan), 0.0f);
    ASSERT_TRUE(m.redo());
    EXPECT_EQ(m.get(kLevel), 0.1f);
    EXPECT_EQ(m.get(kMode), 3.0f);
    EXPECT_EQ(m.get(kPan), -1.0f);
}

// Holds at most 100 undo steps: 101 drags leave 100 undoable. Undo stops at the value after drag
// 1, which is Cutoff at normalized 1/200, not at the default.
TEST(Model, AfterOneHundredAndOneEditsTheOldestCannotBeUndone) {
    Model m = make();
    for (int i = 1; i <= 101; ++i) drag(m, kCutoff, {static_cast<float>(i) / 200.0f});
    const float first = m.param_spec(kCutoff).denormalize(1.0f / 200.0f);
    int undone = 0;
    while (m.undo()) ++undone;
    EXPECT_EQ(undone, 100);
    EXPECT_EQ(m.get(kCutoff), first);  // back to after edit 1, not to the default
}

// Reset is one Editor gesture to the spec default. Its undo entry starts from the value the Host
// set, 3, even though that Host change itself is not undoable.
TEST(Model, ResetIsOneGestureToTheDefault) {
    Model m = make();
    m.edit(Source::Host).set(kMode, 3.0f);
    LogCursor cursor = m.log().end();
    m.edit(Source::Editor).reset(kMode);
    EXPECT_EQ(m.get(kMode), 1.0f);
    EXPECT_EQ(read_all(m, cursor), (std::vector<LogEntry>{begin(Source::Editor, kMode),
                                                          value(Source::Editor, kMode, 1.0f),
                                                          end(Source::Editor, kMode)}));
    EXPECT_EQ(m.undo_stack().undo_entries(), (std::deque<UndoEntry>{{{kMode, 3.0f, 1.0f}}}));
}

// Host values pass through the same clamping and rounding (2.6 becomes 3). NaN, infinite values
// and out-of-range indices are dropped. None of them reach the undo stack.
TEST(Model, HostValuesAreLoggedAsHostAndNeverRecordedOrForwarded) {
    Model m = make();
    LogCursor engine = m.log().end();
    m.handle_host_value(kLevel, 0.4f);
    m.handle_host_value(kMode, 2.6f);
    m.handle_host_value(kPan, std::numeric_limits<float>::quiet_NaN());  // skipped
    m.handle_host_value(kPan, -std::numeric_limits<float>::infinity());  // skipped
    m.handle_host_value(kCount, 1.0f);                                   // skipped
    EXPECT_EQ(m.get(kLevel), 0.4f);
    EXPECT_EQ(m.get(kMode), 3.0f);
    EXPECT_EQ(m.get(kPan), 0.0f);
    EXPECT_TRUE(m.undo_stack().undo_entries().empty());

    drag(m, kOn, {1.0f});
    m.undo();
    std::vector<bridge::EngineEvent> sent;
    // Only Editor and Replay entries become engine events; the two Host entries in the log are
    // skipped. values counts the Value events among them.
    const Forwarded f =
        forward_edits(m.log(), engine, [&](const bridge::EngineEvent& ev) { sent.push_back(ev); });
    ASSERT_EQ(sent.size(), 6u);  // editor begin, value, end; replay begin, value, end
    EXPECT_EQ(f.events, 6u);
    EXPECT_EQ(f.values, 2u);
    using bridge::EventKind;
    const EventKind kinds[] = {EventKind::GestureBegin, EventKind::Value, EventKind::GestureEnd,
                               EventKind::GestureBegin, EventKind::Value, EventKind::GestureEnd};
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].kind, kinds[i]);
        EXPECT_EQ(sent[i].index, kOn);
    }
    EXPECT_EQ(sent[1].value, 1.0f);
    EXPECT_EQ(sent[4].value, 0.0f);
    // Forwarding leaves the cursor at the log's end, so a second call has nothing to send.
    EXPECT_EQ(engine, m.log().end());
    EXPECT_EQ(forward_edits(m.log(), engine, [&](const bridge::EngineEvent&) { FAIL(); }).events,
              0u);
}

TEST(Model, AWholePatchStartsFromTheDefaultsAndClearsTheHistory) {
    Model m = make();
    drag(m, kLevel, {0.9f});
    drag(m, kMode, {0.0f});
    drag(m, kPan, {1.0f});
    m.undo();                               // something to redo as well
    m.edit(Source::Editor).begin(kCutoff);  // a drag in progress across the load
    m.edit(Source::Editor).set(kCutoff, 5000.0f);

    LogCursor cursor = m.log().end();
    // The patch holds duplicates, an out-of-range index and a NaN. Parameters not validly set
    // return to their defaults. Level drops from 0.9 to 0.2 because its NaN is skipped. Mode 2.2
    // rounds to 2, and the last Toggle entry, 1, wins.
    const std::pair<uint32_t, float> patch[] = {
        {kMode, 2.2f},     {kOn, 1.0f},
        {kCount, 1.0f},    {kLevel, std::numeric_limits<float>::quiet_NaN()},
        {kCutoff, 300.0f}, {kOn, 0.0f},
        {kOn, 1.0f}};
    m.handle_host_patch(patch);
    EXPECT_EQ(std::vector<float>(m.values().begin(), m.values().end()),
              (std::vector<float>{0.2f, 0.0f, 2.0f, 1.0f, 300.0f}));
    EXPECT_TRUE(m.undo_stack().undo_entries().empty());
    EXPECT_TRUE(m.undo_stack().redo_entries().empty());
    for (const LogEntry& e : read_all(m, cursor)) {
        EXPECT_EQ(e.kind, LogKind::Value);
        EXPECT_EQ(e.source, Source::Host);
    }

    // The drag continues from the loaded value; ending it unchanged records nothing.
    EXPECT_EQ(m.gesture(kCutoff).start, 300.0f);
    m.edit(Source::Editor).end(kCutoff);
    EXPECT_TRUE(m.undo_stack().undo_entries().empty());
    EXPECT_FALSE(m.undo());
}

// Requests queue in the order made. take_requests hands them all over and empties the queue.
TEST(Model, RequestsWaitForTheViewInOrder) {
    Model m = make();
    Edit e = m.edit(Source::Editor);
    e.request(ViewRequest::open_dropdown(7, kMode));
    e.request(ViewRequest::step_preset(1));
    e.request(ViewRequest::match_level(2, kLevel, -12.0f));
    EXPECT_EQ(m.requests().size(), 3u);
    const auto taken = m.take_requests();
    EXPECT_TRUE(m.requests().empty());
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[0].kind, ViewRequestKind::OpenDropdown);
    EXPECT_EQ(taken[0].control, 7u);
    EXPECT_EQ(taken[0].param, kMode);
    EXPECT_EQ(taken[1].kind, ViewRequestKind::StepPreset);
    EXPECT_EQ(taken[1].direction, 1u);
    EXPECT_EQ(taken[2].meter, 2u);
    EXPECT_EQ(taken[2].level_db, -12.0f);
}

// Every edit path, and replay, ignores an index past the table without logging or opening a
// gesture.
TEST(Model, IndicesOutsideTheTableChangeNothing) {
    Model m = make();
    Edit e = m.edit(Source::Editor);
    e.begin(kCount);
    e.set(kCount, 1.0f);
    e.set_normalized(kCount, 1.0f);
    e.reset(kCount);
    e.end(kCount);
    m.replay(kCount, 1.0f);
    EXPECT_EQ(m.log().size(), 0u);
    EXPECT_FALSE(m.any_gesture());
}

}  // namespace
}  // namespace quillet
