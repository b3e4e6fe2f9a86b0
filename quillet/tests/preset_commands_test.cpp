/*
 * Tests the commands that step, load, save and import presets on an EditorState, and which of them
 * set the state-changed mark. SetUp builds the editor over a recording Link and a two-parameter
 * table, with a MemoryStore holding two user presets plus the two factory presets. The fixture
 * keeps raw pointers to the Link and the store after their ownership moves, so tests can read sent
 * events and stored text directly.
 */
#include "quillet/preset_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "quillet-model/memory_store.h"
#include "tests/support/probe.h"

namespace quillet {
namespace {

using bridge::EngineEvent;
using bridge::EventKind;

// A parameter with the given name and default and a maximum of 10, above every value the tests
// use.
bridge::ParamSpec param_spec(std::string_view name, float def) {
    bridge::ParamSpec s;
    s.name = name;
    s.default_value = def;
    s.max = 10.0f;
    return s;
}
// Defaults are 1 and 2; preset lines "p0" and "p1" set these by index, and a parameter a preset
// leaves out takes its default, as the "Mine" load shows.
const bridge::ParamSpec kTable[] = {param_spec("Level", 1.0f), param_spec("Tone", 2.0f)};

// Folder, name and text; this order, followed by the user presets, is the stepping order the first
// test walks.
const FactoryPreset kFactory[] = {
    {"Bass", "Deep", "name = Deep\np0 = 5\np1 = 5\n"},
    {"Keys", "Glass", "name = Glass\ncomment = bright\np0 = 7\n"},
};

class Link final : public bridge::EngineLink {
  public:
    std::vector<EngineEvent> sent;
    std::shared_ptr<bridge::TelemetryWords> words = std::make_shared<bridge::TelemetryWords>(0);
    bridge::TelemetryReader reader = bridge::TelemetryReader::over(words, 0);
    void send(const EngineEvent& e) override { sent.push_back(e); }
    void poll_host(bridge::FnRef<void(uint32_t, float)>) override {}
    void load(std::span<const float>) override {}
    bridge::TelemetryReader& telemetry() override { return reader; }
};

class PresetCommandsTest : public ::testing::Test {
  protected:
    Link* link = nullptr;
    std::unique_ptr<EditorState> state;
    MemoryStore* store = nullptr;

    void SetUp() override {
        auto l = std::make_unique<Link>();
        // Taken before the move below, since l is empty afterwards; s and store follow the same
        // order.
        link = l.get();
        state = std::make_unique<EditorState>(std::move(l), kTable, "ostrel", "0.1.7");
        auto s = std::make_unique<MemoryStore>();
        store = s.get();
        // The file name "Mine" differs from its name line, and a loaded user preset takes the file
        // name.
        ASSERT_TRUE(s->write({"Mine", std::nullopt}, "name = Something Else\np0 = 3\n"));
        ASSERT_TRUE(s->write({"Pad", "Pads"}, "name = Pad\np1 = 9\n"));
        state->set_presets(SharedStore(std::move(s)), kFactory);
    }
    PresetSession& session() { return state->presets(); }
    // For example "factory:Bass/Deep". The top-level user preset gives "user:/Mine" because its
    // place name is empty, no place gives "none", and a session without a name shows "Init".
    std::string where() const {
        const auto& s = state->presets();
        return (s.place
                    ? (s.place->kind == Place::Kind::Factory ? "factory:" : "user:") + s.place->name
                    : std::string("none")) +
               "/" + s.name.value_or("Init");
    }
};

// Forward runs through the factory presets in kFactory order, then the top-level user preset, then
// the folder one, and wraps to the first factory preset. Backward walks the same ring in reverse.
TEST_F(PresetCommandsTest, SteppingWrapsFromUserPresetsToFactoryAndBack) {
    const std::vector<std::pair<bool, std::string>> steps = {
        {true, "factory:Bass/Deep"}, {true, "factory:Keys/Glass"}, {true, "user:/Mine"},
        {true, "user:Pads/Pad"},     {true, "factory:Bass/Deep"},  {false, "user:Pads/Pad"},
        {false, "user:/Mine"},
    };
    for (const auto& [forward, want] : steps) {
        ASSERT_TRUE(step_preset(*state, forward));
        EXPECT_EQ(where(), want);
    }
    // With no current preset, stepping backward lands on the last entry, "Pads/Pad".
    init_preset(*state);
    ASSERT_TRUE(step_preset(*state, false));
    EXPECT_EQ(where(), "user:Pads/Pad");
}

TEST_F(PresetCommandsTest, AUserPresetLoadsUnderItsFileName) {
    ASSERT_TRUE(load_entry(*state, {"Mine", Place::top_level()}));
    EXPECT_EQ(session().name, "Mine");
    EXPECT_EQ(state->value(0), 3.0f);
    EXPECT_EQ(state->value(1), 2.0f);  // not listed: its default
    EXPECT_EQ(load_entry(*state, {"Gone", Place::top_level()}).error(),
              "\u201cGone\u201d has gone");
}

// A load sends PatchLoaded first, leaves the session unmodified and replaces the comment. One undo
// restores both of Deep's values (5 and 5), so a load is a single undo step.
TEST_F(PresetCommandsTest, ALoadChangesPatchCleanlyAndUndoesAsOneStep) {
    ASSERT_TRUE(load_entry(*state, {"Deep", Place::factory("Bass")}));
    ASSERT_FALSE(link->sent.empty());
    EXPECT_EQ(link->sent.front().kind, EventKind::PatchLoaded);
    EXPECT_FALSE(session().modified);
    EXPECT_EQ(session().comment, std::nullopt);
    ASSERT_TRUE(load_entry(*state, {"Glass", Place::factory("Keys")}));
    EXPECT_EQ(session().comment, "bright");
    EXPECT_EQ(state->value(0), 7.0f);
    EXPECT_TRUE(state->undo());
    EXPECT_EQ(state->value(0), 5.0f);
    EXPECT_EQ(state->value(1), 5.0f);
    state->set_param(0, 4.0f);
    EXPECT_TRUE(session().modified);
}

// Only a preset loaded from the user store is saved in place; Init and factory presets give
// NeedsSaveAs.
TEST_F(PresetCommandsTest, SaveInPlaceOnlyForUserPresets) {
    EXPECT_EQ(save_preset_in_place(*state), SaveOutcome::NeedsSaveAs);  // Init
    ASSERT_TRUE(load_entry(*state, {"Deep", Place::factory("Bass")}));
    EXPECT_EQ(save_preset_in_place(*state), SaveOutcome::NeedsSaveAs);
    ASSERT_TRUE(load_entry(*state, {"Pad", Place::folder("Pads")}));
    state->set_param(0, 6.0f);
    PresetCommands commands;
    commands.save_preset(*state);
    EXPECT_EQ(state->message(), "Saved \u201cPad\u201d");
    EXPECT_FALSE(session().modified);
    // The saved text parses back with the edited value 6 and the product string the editor was
    // built with.
    const auto saved = parse(*store->read({"Pad", "Pads"}));
    ASSERT_TRUE(saved);
    EXPECT_EQ(values_for(*saved, kTable)[0], 6.0f);
    EXPECT_EQ(saved->product, "ostrel");

    // Surrounding spaces are trimmed and the session moves to the new preset in "Pads"; a name
    // with a slash is refused.
    ASSERT_TRUE(write_user_preset(*state, "  New One ", std::string("Pads")));
    EXPECT_EQ(where(), "user:Pads/New One");
    EXPECT_FALSE(write_user_preset(*state, "a/b", std::nullopt));
}

// What the host keeps in its project beyond parameter values (the preset's name, place and
// modified mark) changes with a load or a save; plain edits reach the host as parameter events.
TEST_F(PresetCommandsTest, LoadsAndSavesMarkTheStateChangedAndEditsDoNot) {
    const struct {
        const char* what;
        std::function<void(EditorState&)> act;
        bool marks;
    } cases[] = {
        {"load",
         [](EditorState& s) {
             ASSERT_TRUE(load_entry(s, {"Pad", Place::folder("Pads")}));
         },
         true},
        {"step", [](EditorState& s) { ASSERT_TRUE(step_preset(s, true)); }, true},
        {"init", [](EditorState& s) { init_preset(s); }, true},
        {"import", [](EditorState& s) { import_and_flash(s, "name = Dropped\np0 = 1\n"); }, true},
        {"edit", [](EditorState& s) { s.set_param(1, 8.0f); }, false},
        {"save as",
         [](EditorState& s) { ASSERT_TRUE(write_user_preset(s, "Other", std::nullopt)); }, true},
        {"save over the unmodified current preset",
         [](EditorState& s) { ASSERT_TRUE(save_preset_in_place(s)); }, false},
        {"save after an edit",
         [](EditorState& s) {
             s.set_param(0, 2.0f);
             ASSERT_TRUE(save_preset_in_place(s));
         },
         true},
        {"a failed save", [](EditorState& s) { ASSERT_FALSE(write_user_preset(s, "a/b", {})); },
         false},
    };
    // The cases share one editor and run in order. So the unmodified save acts on "Other", which
    // the save-as case just made current.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Discards any mark left by SetUp or the previous case, so the next call reports only this
        // action.
        state->take_state_changed();
        c.act(*state);
        EXPECT_EQ(state->take_state_changed(), c.marks);
    }
}

// Each message is checked by prefix, since rfind at 0 matches only at the start. A same-product
// preset of an older version imports, and another product's preset or plain text is refused. The
// library imports one section, and library version 9 is refused with a line number.
TEST_F(PresetCommandsTest, ImportsGiveMessages) {
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"name = Outside\nproduct = ostrel\nversion = 0.1.2\np0 = 8\n",
         "Imported \u201cOutside\u201d"},
        {"name = Other\nproduct = vexa\n", "Couldn't import: "},
        {"not a preset at all\n", "Couldn't import: "},
        {"# quillet preset library\nlibrary = 1\n[Leads/Saw]\nname = Saw\n", "Imported 1 preset"},
        {"# quillet preset library\nlibrary = 9\n", "Couldn't import: line 2: "},
    };
    for (const auto& c : cases) {
        state->set_message(std::nullopt);
        import_and_flash(*state, c.text);
        ASSERT_TRUE(state->message()) << c.text;
        EXPECT_EQ(state->message()->rfind(c.message, 0), 0u) << *state->message();
    }
    EXPECT_TRUE(store->read({"Saw", "Leads"}));
}

// A ".wav" file is declined with no message. A ".preset" file applies its values without giving
// the session a store place. A missing ".preset" file is still taken but reports a failure.
TEST_F(PresetCommandsTest, DropsTakeOnlyPresetAndLibraryFiles) {
    const probe::TempDir temp("ostrel-drop");
    ASSERT_FALSE(temp.path().empty());
    const std::filesystem::path& dir = temp.path();
    std::ofstream(dir / "Dropped.preset") << "name = Dropped\np1 = 4\n";
    std::ofstream(dir / "song.wav") << "RIFF";
    PresetCommands commands;
    const auto drop = [&](std::string path) {
        return commands.import_drop(*state, RawInput::drop_paths(0, 1, 1, {std::move(path)}));
    };
    EXPECT_FALSE(drop((dir / "song.wav").string()));
    EXPECT_EQ(state->message(), std::nullopt);
    EXPECT_TRUE(drop((dir / "Dropped.preset").string()));
    EXPECT_EQ(state->message(), "Imported \u201cDropped\u201d");
    EXPECT_EQ(state->value(1), 4.0f);
    EXPECT_EQ(session().place, std::nullopt);
    EXPECT_TRUE(drop((dir / "missing.preset").string()));
    EXPECT_EQ(state->message()->rfind("Couldn't import: ", 0), 0u);
}

}  // namespace
}  // namespace quillet
