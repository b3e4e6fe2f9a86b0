/*
 * Checks EditorState against a RecordingLink whose Log belongs to the fixture. Events, whole-patch
 * loads and queued host values therefore stay readable after the link moves into a state. The
 * table holds three parameters with defaults 0, 1 and 2 and a maximum of 10 each, so the clamp
 * results below follow from it. Edits reach the link wrapped in gesture begin and end events. Host
 * values come in through pump or handle_host without being echoed back. Whole patches and host
 * presets reset to defaults and then load the link. The last two tests run over the real bridge
 * pair and check EditorHandle's borrow rules.
 */
#include "quillet/editor_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <stdexcept>

#include "quillet-bridge/bridge.h"
#include "quillet-model/memory_store.h"

namespace quillet {
namespace {

using bridge::EngineEvent;
using bridge::EventKind;

// Only the default and the maximum are set; every other field keeps its ParamSpec default.
bridge::ParamSpec param_spec(float def, float max = 10.0f) {
    bridge::ParamSpec s;
    s.default_value = def;
    s.max = max;
    return s;
}

// Three params with defaults 0, 1 and 2, each capped at 10, which is why 12 becomes 10 and 40
// becomes 10 below.
const bridge::ParamSpec kTable[3] = {param_spec(0.0f), param_spec(1.0f), param_spec(2.0f)};

// An engine link that records what the editor sends and loads, and hands out host values the
// test queues.
class RecordingLink final : public bridge::EngineLink {
  public:
    struct Log {
        std::vector<EngineEvent> sent;
        std::vector<std::vector<float>> loads;
        std::deque<std::pair<uint32_t, float>> host;  // pending host values
    };
    explicit RecordingLink(Log& log) : log_(log) {}
    void send(const EngineEvent& e) override { log_.sent.push_back(e); }
    // Drains every queued pair in order before returning, so a single pump sees the whole queue.
    void poll_host(bridge::FnRef<void(uint32_t, float)> callback) override {
        while (!log_.host.empty()) {
            const auto [i, v] = log_.host.front();
            log_.host.pop_front();
            callback(i, v);
        }
    }
    void load(std::span<const float> values) override {
        log_.loads.emplace_back(values.begin(), values.end());
    }
    // No test in this group reads telemetry through this link, so abort ends the run if anything
    // does.
    bridge::TelemetryReader& telemetry() override { std::abort(); }

  private:
    // Refers to the fixture's log, which outlives every state that make() creates inside a test
    // body.
    Log& log_;
};

class EditorStateTest : public ::testing::Test {
  protected:
    // Each call makes a fresh state over a new link, and every link writes into the same log.
    std::unique_ptr<EditorState> make(std::vector<PageGroup> groups = {}) {
        auto state = std::make_unique<EditorState>(std::make_unique<RecordingLink>(log), kTable,
                                                   "ostrel", "0.1.7", std::move(groups));
        return state;
    }
    // What was sent since the last call, as (kind, index) with values for value events.
    std::vector<std::tuple<EventKind, uint32_t, float>> take_sent() {
        std::vector<std::tuple<EventKind, uint32_t, float>> out;
        for (const auto& e : log.sent) out.emplace_back(e.kind, e.index, e.value);
        // Clearing the log means the next call returns only the events sent after this one.
        log.sent.clear();
        return out;
    }
    RecordingLink::Log log;
};

using Sent = std::vector<std::tuple<EventKind, uint32_t, float>>;

TEST_F(EditorStateTest, EditsGoToTheLinkAsGestureBeginValueEnd) {
    auto state = make();
    EXPECT_FALSE(state->host_flush_needed());
    state->set_param(1, 12.0f);  // clamped to the range
    // Gesture events appear with 0 in the value slot; only the Value event's number is meaningful.
    EXPECT_EQ(take_sent(), (Sent{{EventKind::GestureBegin, 1, 0.0f},
                                 {EventKind::Value, 1, 10.0f},
                                 {EventKind::GestureEnd, 1, 0.0f}}));
    EXPECT_EQ(state->value(1), 10.0f);
    EXPECT_TRUE(state->take_host_flush_needed());
    EXPECT_TRUE(state->presets().modified);

    // The same value again sends the gesture but no value, and marks nothing modified.
    state->presets().modified = false;
    state->set_param(1, 10.0f);
    EXPECT_EQ(take_sent(),
              (Sent{{EventKind::GestureBegin, 1, 0.0f}, {EventKind::GestureEnd, 1, 0.0f}}));
    // Even an unchanged value still asks for a host flush.
    EXPECT_TRUE(state->take_host_flush_needed());
    EXPECT_FALSE(state->presets().modified);

    // A drag: one begin, the values, one end; undo replays the change back to the link.
    state->begin_gesture(0);
    state->edit_group([](Edit& e) { e.set(0, 3.0f); });
    state->edit_group([](Edit& e) { e.set(0, 4.0f); });
    state->end_gesture(0);
    EXPECT_EQ(take_sent(), (Sent{{EventKind::GestureBegin, 0, 0.0f},
                                 {EventKind::Value, 0, 3.0f},
                                 {EventKind::Value, 0, 4.0f},
                                 {EventKind::GestureEnd, 0, 0.0f}}));
    // Undo restores 0 and is sent as a full gesture of its own, so the engine follows it.
    ASSERT_TRUE(state->undo());
    EXPECT_EQ(state->value(0), 0.0f);
    EXPECT_EQ(take_sent(), (Sent{{EventKind::GestureBegin, 0, 0.0f},
                                 {EventKind::Value, 0, 0.0f},
                                 {EventKind::GestureEnd, 0, 0.0f}}));

    // A preset being loaded does not mark the sound modified.
    state->presets().modified = false;
    state->presets().loading = true;
    // Returns param 1 to its default, 1.
    state->reset_param(1);
    EXPECT_EQ(state->value(1), 1.0f);
    EXPECT_FALSE(state->presets().modified);
}

TEST_F(EditorStateTest, PumpTakesInHostValuesWithoutSendingThemBack) {
    auto state = make();
    EXPECT_EQ(state->pump(), 0u);
    // Four pairs: 7.5 in range, 40 above the maximum, a NaN, and index 9 past the three-param
    // table. pump returns 4, the number of pairs it took, including the two it does not apply.
    log.host = {{2, 7.5f}, {0, 40.0f}, {1, std::nanf("")}, {9, 1.0f}};
    EXPECT_EQ(state->pump(), 4u);
    EXPECT_EQ(state->value(0), 10.0f);  // clamped
    EXPECT_EQ(state->value(1), 1.0f);   // not finite: skipped
    EXPECT_EQ(state->value(2), 7.5f);
    EXPECT_TRUE(take_sent().empty());
    EXPECT_FALSE(state->host_flush_needed());
    EXPECT_FALSE(state->presets().modified);
    // Host values leave no undo entry, just as they send nothing and mark nothing modified.
    EXPECT_TRUE(state->model().undo_stack().undo_entries().empty());
    EXPECT_EQ(state->pump(), 0u);
}

TEST_F(EditorStateTest, WholePatchStartsFromDefaultsAndLoadsTheLink) {
    auto state = make();
    state->set_param(0, 5.0f);
    state->set_param(2, 9.0f);
    state->take_host_flush_needed();
    take_sent();
    // Index 7 is past the table, INFINITY is not finite, and param 1 appears twice.
    const std::pair<uint32_t, float> patch[] = {{1, 6.0f}, {7, 3.0f}, {2, INFINITY}, {1, 4.0f}};
    state->handle_host(patch);
    EXPECT_EQ(state->value(0), 0.0f);  // back to its default
    EXPECT_EQ(state->value(1), 4.0f);  // the later pair wins
    EXPECT_EQ(state->value(2), 2.0f);  // not finite: the default
    EXPECT_TRUE(take_sent().empty());  // no value events: the load carries them
    ASSERT_EQ(log.loads.size(), 1u);
    // The load carries the full patch in table order: the default for param 0, the later value for
    // param 1, and the default for the non-finite param 2.
    EXPECT_EQ(log.loads[0], (std::vector<float>{0.0f, 4.0f, 2.0f}));
    EXPECT_TRUE(state->host_flush_needed());
    EXPECT_FALSE(state->undo());  // history cleared
}

TEST_F(EditorStateTest, APresetFromTheHostLoadsAsAWholePatchAndBecomesCurrent) {
    auto state = make();
    state->set_param(0, 5.0f);
    state->presets().modified = true;
    take_sent();
    Preset preset;
    preset.name = "Glass";
    preset.comment = "bright";
    // Param 1 appears twice, and here the first entry, 7, wins, unlike the host patch above where
    // the later pair won. 99 is clamped to 10.
    preset.values = {{1, 7.0f}, {2, 99.0f}, {1, 3.0f}};
    state->load_preset_from_host(preset, Place::folder("Keys"));
    // values_for: first entry wins, clamped; unlisted parameters take their defaults.
    EXPECT_EQ(state->value(0), 0.0f);
    EXPECT_EQ(state->value(1), 7.0f);
    EXPECT_EQ(state->value(2), 10.0f);
    EXPECT_TRUE(take_sent().empty());  // the link's load carries the values to the engine
    ASSERT_EQ(log.loads.size(), 1u);
    EXPECT_EQ(log.loads[0], (std::vector<float>{0.0f, 7.0f, 10.0f}));
    EXPECT_FALSE(state->undo());
    const PresetSession& session = state->presets();
    EXPECT_EQ(session.name, "Glass");
    EXPECT_EQ(session.comment, "bright");
    EXPECT_EQ(session.place, Place::folder("Keys"));
    EXPECT_FALSE(session.modified);

    preset.comment.reset();
    // Loading with no place and no comment clears both fields in the session.
    state->load_preset_from_host(preset, std::nullopt);
    EXPECT_EQ(state->presets().comment, std::nullopt);
    EXPECT_EQ(state->presets().place, std::nullopt);
}

TEST_F(EditorStateTest, PagesStartAtZeroAndTellTheEngineWhenShown) {
    // Two groups, fx with 4 pages and op with 6; construction sends one PageShown for each group.
    auto state = make({{"fx", 4}, {"op", 6}});
    EXPECT_EQ(take_sent(),
              (Sent{{EventKind::PageShown, 0, 0.0f}, {EventKind::PageShown, 0, 0.0f}}));
    ASSERT_EQ(state->page_group("op"), 1);
    EXPECT_EQ(state->page_group("show"), std::nullopt);
    EXPECT_FALSE(state->pages_changed());

    state->show_page(1, 3);
    ASSERT_EQ(log.sent.size(), 1u);
    EXPECT_EQ(log.sent[0].kind, EventKind::PageShown);
    EXPECT_EQ(log.sent[0].group, 1);
    // page() reads the shown page number back from the event.
    EXPECT_EQ(log.sent[0].page(), 3);
    EXPECT_TRUE(state->pages_changed());
    EXPECT_EQ(state->shown_page(1), 3);
    log.sent.clear();
    state->clear_pages_changed();
    state->show_page(1, 3);  // already shown
    EXPECT_TRUE(log.sent.empty());
    EXPECT_FALSE(state->pages_changed());
    EXPECT_FALSE(state->host_flush_needed());  // pages are nothing the host collects

    try {
        // Group 1 has 6 pages, numbered 0 to 5, so page 6 is out of range.
        state->show_page(1, 6);
        FAIL() << "no throw";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "page group 1 has no page 6");
    }
}

// Place::factory in the cases below is matched against the first fields, Bass and Keys, which is
// why Pads is unknown.
constexpr FactoryPreset kFactory[] = {
    {"Bass", "Deep", "# quillet preset\n"},
    {"Keys", "Tine", "# quillet preset\n"},
};

TEST_F(EditorStateTest, UiStateRoundTripAndRestoreRules) {
    auto state = make({{"fx", 4}, {"op", 6}});
    state->set_presets(SharedStore(std::make_unique<MemoryStore>()), kFactory);
    ASSERT_TRUE(state->presets().store.has_value());
    EXPECT_EQ(state->presets().factory.size(), 2u);

    // A fresh state reports each group at page 0, in group order, with no preset fields set.
    EXPECT_EQ(state->ui_state(), (UiState{{{"fx", 0}, {"op", 0}}, {}, {}, {}, false}));

    struct Case {
        const char* what;
        UiState in;
        UiState want;
    };
    // The cases run one after another on the same state, so pages not named in a case keep earlier
    // values. The second case still shows fx 2 and op 5 from the first.
    const Case cases[] = {
        {"everything",
         {{{"op", 5}, {"fx", 2}}, "Tine", "warm", Place::factory("Keys"), true},
         {{{"fx", 2}, {"op", 5}}, "Tine", "warm", Place::factory("Keys"), true}},
        {"unknown factory category",
         {{}, "X", {}, Place::factory("Pads"), false},
         {{{"fx", 2}, {"op", 5}}, "X", {}, {}, false}},
        {"user folder, no check it exists",
         {{}, {}, {}, Place::folder("Mine"), false},
         {{{"fx", 2}, {"op", 5}}, {}, {}, Place::folder("Mine"), false}},
        {"top level; pages past the end or of no group ignored, in order",
         {{{"op", 6}, {"show", 1}, {"fx", 3}, {"fx", 1}}, {}, {}, Place::top_level(), false},
         {{{"fx", 1}, {"op", 5}}, {}, {}, Place::top_level(), false}},
        {"empty clears the preset", {}, {{{"fx", 1}, {"op", 5}}, {}, {}, {}, false}},
    };
    // In the fourth case, op 6 is past op's last page, 5, and show names no group, so both are
    // skipped. fx 3 and then fx 1 leave fx at 1, because entries apply in order.
    for (const Case& c : cases) {
        state->restore_ui_state(c.in);
        EXPECT_EQ(state->ui_state(), c.want) << c.what;
    }
}

TEST_F(EditorStateTest, LogIsKeptOnlyForReadersThatExist) {
    auto state = make();
    // Fifty edits and one host value arrive while no view reader is open.
    for (int i = 0; i < 50; ++i) state->set_param(0, static_cast<float>(i % 10));
    log.host = {{1, 3.0f}};
    state->pump();
    EXPECT_EQ(state->model().log().size(), 0u);  // no view: the engine reader was the only one

    // Once a view reader is open, the log keeps entries until that reader has read them.
    state->open_view_reader();
    state->set_param(0, 7.5f);
    state->handle_host_value(2, 4.0f);
    const auto entries = state->read_view_log();
    ASSERT_EQ(entries.size(), 4u);  // begin, value, end, host value
    EXPECT_EQ(entries[1].value, 7.5f);
    EXPECT_EQ(entries[3].source, Source::Host);
    // The view has read everything, so compaction empties the log.
    state->compact_log();
    EXPECT_EQ(state->model().log().size(), 0u);
    state->set_param(0, 1.0f);
    EXPECT_EQ(state->model().log().size(), 3u);  // the view has not read these yet
    state->close_view_reader();
    state->compact_log();
    // With the view reader closed, compaction empties the log again.
    EXPECT_EQ(state->model().log().size(), 0u);
}

TEST_F(EditorStateTest, BadTableStopsTheEditor) {
    // The maximum, -1, is below the default, 0, and the constructor is expected to throw
    // invalid_argument.
    const bridge::ParamSpec bad[] = {param_spec(0.0f, -1.0f)};
    EXPECT_THROW(EditorState(std::make_unique<RecordingLink>(log), bad, "x", "1"),
                 std::invalid_argument);
}

TEST(EditorStateBridge, PumpTakesInHostValuesFromTheAudioSide) {
    const float defaults[3] = {0.0f, 1.0f, 2.0f};
    // Builds a connected ui and engine pair over the three defaults; the ui half becomes the
    // state's link.
    auto pair = bridge::bridge_with_frame(defaults, 3, 16, 0);
    ASSERT_TRUE(pair.has_value());
    EditorState state(std::make_unique<bridge::UiLink>(std::move(pair->ui)), kTable, "ostrel",
                      "0.1.7");
    EXPECT_EQ(state.display_name(), "ostrel");
    EXPECT_EQ(state.version(), "0.1.7");
    // Nothing has been published from the engine side yet, so there are no peaks.
    EXPECT_EQ(state.engine_link().telemetry().take_peaks().count, 0u);
    // Published on the engine side, in this order; a single pump then takes in both values.
    pair->engine.publish_host(2, 7.5f);
    pair->engine.publish_host(0, 4.0f);
    EXPECT_EQ(state.pump(), 2u);
    EXPECT_EQ(state.value(0), 4.0f);
    EXPECT_EQ(state.value(1), 1.0f);
    EXPECT_EQ(state.value(2), 7.5f);
    EXPECT_EQ(state.pump(), 0u);

    // An edit is on the audio side's ring, and a whole patch raises the load flag.
    state.set_param(1, 3.0f);
    EXPECT_EQ(pair->engine.editor_value(1), 3.0f);
    const std::pair<uint32_t, float> patch[] = {{0, 9.0f}};
    state.handle_host(patch);
    EXPECT_EQ(pair->engine.seed(0), 9.0f);  // a pending load seeds from the editor's values
    // Param 1 seeds from its default, 1, rather than the earlier edit to 3, because a whole patch
    // resets params it does not list.
    EXPECT_EQ(pair->engine.seed(1), 1.0f);
    EXPECT_TRUE(pair->engine.take_load());
}

TEST(EditorHandle, HoldsNeverWaitAndExcludeModification) {
    const float defaults[3] = {0.0f, 1.0f, 2.0f};
    auto pair = bridge::bridge_with_frame(defaults, 3, 16, 0);
    ASSERT_TRUE(pair.has_value());
    EditorHandle handle(std::make_unique<EditorState>(
        std::make_unique<bridge::UiLink>(std::move(pair->ui)), kTable, "ostrel", "0.1.7"));
    ASSERT_TRUE(handle);
    EXPECT_FALSE(handle.in_use());
    {
        // Two shared borrows can be held at once, and a mutable borrow fails while either is held.
        auto a = handle.try_borrow();
        auto b = handle.try_borrow();
        ASSERT_TRUE(a && b);  // readers overlap
        EXPECT_TRUE(handle.in_use());
        EXPECT_FALSE(handle.try_borrow_mut());
        EXPECT_EQ((*a)->display_name(), "ostrel");
    }
    {
        auto m = handle.try_borrow_mut();
        ASSERT_TRUE(m);
        EXPECT_TRUE(handle.held_for_modification());
        EXPECT_FALSE(handle.try_borrow());
        EXPECT_FALSE(handle.try_borrow_mut());
        // A moved-from hold releases nothing twice.
        auto moved = std::move(*m);
        m.reset();
        // The hold now lives in moved, so the handle stays held until the block ends.
        EXPECT_TRUE(handle.held_for_modification());
    }
    // Leaving the block drops every hold, so a mutable borrow succeeds again.
    EXPECT_FALSE(handle.in_use());
    EXPECT_TRUE(handle.try_borrow_mut());

    // A default-constructed handle gives no borrow.
    EditorHandle empty;
    EXPECT_FALSE(empty.try_borrow());
}

}  // namespace
}  // namespace quillet
