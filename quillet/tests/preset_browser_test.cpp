// The preset browser and the Save As flow driven through the editor view's raw input, over a
// preset folder on disk.

#include "quillet/preset_browser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "quillet-bridge/null_link.h"
#include "quillet-core/embedded_raster.h"
#include "quillet-host-native/dir_store.h"
#include "quillet-model/button_bindings.h"
#include "quillet-model/memory_store.h"
#include "quillet/confirm.h"
#include "quillet/editor_view.h"
#include "quillet/list.h"
#include "quillet/preset_commands.h"
#include "quillet/preset_save_as.h"
#include "quillet/save_as.h"
#include "tests/support/probe.h"

namespace quillet {
namespace {

namespace fs = std::filesystem;

// Builds a spec with the given name and default and a max of 10, so values such as 9 and 7 set by
// the tests stay in range.
bridge::ParamSpec param_spec(std::string_view name, float def) {
    bridge::ParamSpec s;
    s.name = name;
    s.default_value = def;
    s.max = 10.0f;
    return s;
}
// Index 0 is written as p0 and index 1 as p1 in preset text, as the file checks below rely on.
const bridge::ParamSpec kTable[] = {param_spec("Level", 1.0f), param_spec("Tone", 2.0f)};

// Three factory presets in two categories, Bass and Keys. Each body sets p0, so loading Bell Jar
// gives parameter 0 the value 8.
const FactoryPreset kFactory[] = {
    {"Bass", "Deep", "name = Deep\np0 = 5\n"},
    {"Keys", "Glass", "name = Glass\np0 = 7\n"},
    {"Keys", "Bell Jar", "name = Bell Jar\np0 = 8\n"},
};

// The name box, and the Save and Save As buttons.
const SkinSet kFace{600, 360, {}};
// Tests click rect 0 to open the browser, rect 1 for Save and rect 2 for Save As.
const Control kControls[] = {
    {{200, 4, 200, 20}, "preset", nullptr, 6, 0, "", 0, std::nullopt},
    {{420, 4, 40, 20}, "save", nullptr, 7, 0, "", 1, std::nullopt},
    {{470, 4, 40, 20}, "save_as", nullptr, 7, 0, "", 2, std::nullopt},
};
// The layout is 600 by 360, the same size as the face and the frames rendered in the pictures
// test.
const Layout kLayout{kControls, {}, 600, 360};

// Records instead of touching files. Each export is kept as a (file name, bytes) pair and import
// requests are counted. Dropped files are refused, sharing is reported unavailable and no events
// are ever produced.
class RecordingIo final : public PresetIo {
  public:
    std::vector<std::pair<std::string, std::string>> exported;
    int imports = 0;
    void export_file(std::string_view name, std::string_view bytes) override {
        exported.emplace_back(name, bytes);
    }
    void import_file() override { ++imports; }
    bool import_dropped(std::span<const std::string>) override { return false; }
    bool can_share() const override { return false; }
    std::expected<void, std::string> share(std::string_view) override { return {}; }
    std::optional<IoEvent> take_event() override { return std::nullopt; }
};

class PresetBrowserTest : public ::testing::Test {
  protected:
    probe::TempDir temp_{"ostrel-browser"};  // goes after the store that uses it
    fs::path root;
    std::unique_ptr<EditorState> state;
    std::unique_ptr<EditorView> view;
    // The clock is in milliseconds, going by the 1.5 s wait below. input adds 10 and tick adds 20,
    // so every event carries a strictly later time.
    double now = 1000;

    // Writes three user presets: Mine at the top level, shown as Uncategorised, and Bellows and
    // Warm in the Pads folder. It then builds the state with a link that does nothing, the three
    // bindings and the editor view.
    void SetUp() override {
        ASSERT_FALSE(temp_.path().empty());
        root = temp_.path();
        write_file("Mine.preset", "name = Mine\np0 = 3\n");
        write_file("Pads/Bellows.preset", "name = Bellows\np0 = 4\n");
        write_file("Pads/Warm.preset", "name = Warm\np0 = 6\n");
        std::vector<std::unique_ptr<Binding>> b;
        b.push_back(std::make_unique<PresetButton>());
        b.push_back(std::make_unique<PresetCommand>(PresetCommandKind::Save));
        b.push_back(std::make_unique<PresetCommand>(PresetCommandKind::SaveAs));
        state = std::make_unique<EditorState>(std::make_unique<quillet::bridge::NullLink>(), kTable,
                                              "ostrel", "0.1.7", kLayout, std::move(b));
        // Presets come from a directory store rooted at the temporary folder, alongside the
        // factory table.
        state->set_presets(SharedStore(std::make_unique<native::DirStore>(root)), kFactory);
        state->set_commands(std::make_unique<PresetCommands>());
        view = std::make_unique<EditorView>(*state, std::make_unique<EmbeddedRaster>(kFace));
    }

    void write_file(const std::string& rel, const std::string& text) {
        fs::create_directories((root / rel).parent_path());
        // The stream is a temporary, so the file is closed and its text written before the next
        // statement.
        std::ofstream(root / rel) << text;
    }
    std::string file(const std::string& rel) const {
        std::ifstream in(root / rel);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // Every input advances the clock first, so timing-based behaviour in the view sees time pass
    // between events.
    void input(const RawInput& in) {
        now += 10;
        view->handle(*state, in, now);
    }
    // The move comes first, so the view sees the pointer over the target before the press and
    // release.
    void click(Point p) {
        input(RawInput::move(now, p.x, p.y));
        input(RawInput::down(now, p.x, p.y));
        input(RawInput::up(now, p.x, p.y));
    }
    void click(const Rect& r) { click(Point{r.x + r.w / 2.0f, r.y + r.h / 2.0f}); }
    void type(std::string_view text) {
        // Sends each character as a separate key press.
        for (char c : text) input(RawInput::key_input(now, Key::from_char(c), true));
    }
    void key(NamedKey k) { input(RawInput::key_input(now, Key::from_named(k), true)); }
    void tick() {
        now += 20;
        view->tick(*state, now);
    }
    // Returns the topmost panel cast to P. The result is null when no panel is open or when the
    // top panel is of another type.
    template <class P>
    std::shared_ptr<P> top() const {
        if (view->panels().empty()) return nullptr;
        return std::dynamic_pointer_cast<P>(view->panels().back());
    }
    std::shared_ptr<PresetBrowser> browse() {
        click(kControls[0].rect);
        return top<PresetBrowser>();
    }
    // Place rows under a header carry a three-space indent, so the match adds it. A miss records a
    // failure but returns row 0 so the test can go on.
    std::size_t place_index(const PresetBrowser& b, std::string_view label) const {
        for (std::size_t i = 0; i < b.places().size(); ++i)
            if (b.places()[i].label == "   " + std::string(label)) return i;
        ADD_FAILURE() << "no place " << label;
        return 0;
    }
    std::size_t preset_index(const PresetBrowser& b, std::string_view name) const {
        for (std::size_t i = 0; i < b.listed().size(); ++i)
            if (b.listed()[i].entry.name == name) return i;
        ADD_FAILURE() << "no preset " << name;
        return 0;
    }
    Rect button(const PresetBrowser& b, std::string_view label) const {
        for (const auto& bt : b.buttons())
            if (bt.label == label) return bt.rect;
        ADD_FAILURE() << "no button " << label;
        return {};
    }
    // Opens a row's "…" menu and chooses a row of it.
    void row_menu(const Rect& row, std::size_t choice) {
        // Puts the pointer over the row before its button is clicked. Menu rows are 18 high below
        // List::kInset, so choice n is clicked at its vertical centre, 9 + 18n.
        input(RawInput::move(now, row.x + 20, row.y + 9));
        click(PresetBrowser::row_button(row));
        auto menu = top<List>();
        ASSERT_TRUE(menu);
        const Rect m = menu->rect();
        click(Point{m.x + 20, m.y + List::kInset + 9 + 18.0f * static_cast<float>(choice)});
    }
    std::vector<std::string> labels(const PresetBrowser& b) const {
        std::vector<std::string> out;
        for (const auto& l : b.listed()) out.push_back(l.label);
        return out;
    }
    PresetSession& session() { return state->presets(); }
};

TEST_F(PresetBrowserTest, OpensFromTheNameBoxListsPlacesAndLoadsOnClick) {
    auto b = browse();
    ASSERT_TRUE(b);
    // The browser is centred in the 600 by 360 view: 40 + 520 + 40 across and 20 + 320 + 20 down.
    EXPECT_EQ(b->rect(), (Rect{40, 20, 520, 320}));
    std::vector<std::string> places;
    for (const PlaceRow& r : b->places()) places.push_back(r.label);
    EXPECT_EQ(places, (std::vector<std::string>{"FACTORY", "   Bass", "   Keys", "USER",
                                                "   Uncategorised", "   Pads", "+ New Folder"}));
    EXPECT_EQ(b->selected_place(), Place::factory("Bass"));  // no current preset yet
    click(b->place_row(place_index(*b, "Keys")));
    EXPECT_EQ(labels(*b), (std::vector<std::string>{"Glass", "Bell Jar"}));
    // Row 0 is the FACTORY header.
    click(b->place_row(0));  // a header selects nothing
    EXPECT_EQ(b->selected_place(), Place::factory("Keys"));
    click(b->preset_row(preset_index(*b, "Bell Jar")));
    EXPECT_EQ(session().name, "Bell Jar");
    EXPECT_EQ(session().place, Place::factory("Keys"));
    EXPECT_EQ(state->value(0), 8.0f);
    // Bell Jar is the second row listed under Keys, so the current row is 1.
    EXPECT_EQ(b->current_row(), 1u);

    // A preset whose file went away says so and leaves the sound alone.
    click(b->place_row(place_index(*b, "Pads")));
    // The file is removed after Pads has been listed, so Warm still shows as a row when it is
    // clicked.
    fs::remove(root / "Pads/Warm.preset");
    click(b->preset_row(preset_index(*b, "Warm")));
    EXPECT_EQ(b->status(), "\u201cWarm\u201d has gone");
    EXPECT_EQ(session().name, "Bell Jar");
}

TEST_F(PresetBrowserTest, SearchMatchesNamesInAnyCaseAndClearingReturnsToThePlace) {
    auto b = browse();
    ASSERT_TRUE(b);
    // With the browser open, typed characters go to its search. Matches come from both the factory
    // and user presets, and each label adds the source and place after a middle dot.
    type("BELL");
    EXPECT_EQ(labels(*b), (std::vector<std::string>{"Bell Jar  \u00b7  Factory \u00b7 Keys",
                                                    "Bellows  \u00b7  User \u00b7 Pads"}));
    click(b->preset_row(1));
    EXPECT_EQ(session().name, "Bellows");
    EXPECT_EQ(session().place, Place::folder("Pads"));
    // Four backspaces empty the search for "BELL". After a tick the browser returns to the place
    // of the loaded preset, Pads, and lists only its rows.
    for (int i = 0; i < 4; ++i) key(NamedKey::Backspace);
    tick();
    EXPECT_EQ(b->selected_place(), Place::folder("Pads"));
    EXPECT_EQ(labels(*b), (std::vector<std::string>{"Bellows", "Warm"}));
}

// The browser follows the editor: a new message shows in the status line and selects the
// current place; when the view clears the message 1.5 s later, the current place is selected
// once more and the status line keeps its text until something replaces it.
TEST_F(PresetBrowserTest, FollowsTheEditorsMessageAndItsClearing) {
    auto b = browse();
    ASSERT_TRUE(b);
    click(b->place_row(place_index(*b, "Pads")));
    click(b->preset_row(preset_index(*b, "Warm")));
    click(b->place_row(place_index(*b, "Keys")));  // the user looks elsewhere
    click(button(*b, "Save"));
    // The tick lets the browser pick up the editor's new message.
    tick();
    EXPECT_EQ(b->status(), "Saved \u201cWarm\u201d");
    EXPECT_EQ(b->selected_place(), Place::folder("Pads"));
    EXPECT_EQ(b->current_row(), 1u);

    click(b->place_row(place_index(*b, "Bass")));
    // The added 1500 plus the tick's own 20 passes the 1.5 s after which the view clears the
    // message.
    now += 1500;
    tick();
    EXPECT_EQ(state->message(), std::nullopt);
    EXPECT_EQ(b->selected_place(), Place::folder("Pads"));
    EXPECT_EQ(labels(*b), (std::vector<std::string>{"Bellows", "Warm"}));
    EXPECT_EQ(b->status(), "Saved \u201cWarm\u201d");

    // With no place (after Init) the browser stays where the user is.
    click(button(*b, "Init"));
    tick();
    EXPECT_EQ(b->status(), "");
    click(b->place_row(place_index(*b, "Keys")));
    state->set_message("Imported \u201cX\u201d");
    tick();
    EXPECT_EQ(b->status(), "Imported \u201cX\u201d");
    // With no current place, a later message leaves the user's chosen place selected.
    EXPECT_EQ(b->selected_place(), Place::factory("Keys"));
}

TEST_F(PresetBrowserTest, SaveAsWritesTheTypedNameIntoTheSelectedFolder) {
    auto b = browse();
    ASSERT_TRUE(b);
    click(b->place_row(place_index(*b, "Pads")));
    // The parameter is changed before Save As so the new file must carry p0 = 9.
    state->set_param(0, 9.0f);
    click(button(*b, "Save As\u2026"));
    auto dialog = top<SaveAs>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->name().text(), "New Preset");
    // The dialog's folder list follows the browser's selected place, Pads.
    EXPECT_EQ(dialog->folders().selected(), 1u);  // Uncategorised, Pads
    // A slash makes the name invalid.
    type("a/b");
    key(NamedKey::Enter);
    EXPECT_FALSE(dialog->error().empty());  // a bad name keeps the dialog
    EXPECT_EQ(top<SaveAs>(), dialog);
    // Ctrl+A selects the whole name, so the typed text replaces it.
    input(RawInput::key_input(now, Key::from_char('a'), true, {.control = true}));
    type("Lead One");
    key(NamedKey::Enter);
    // A successful save closes the dialog and leaves the browser on top.
    EXPECT_EQ(top<PresetBrowser>(), b);
    EXPECT_EQ(state->message(), "Saved \u201cLead One\u201d");
    ASSERT_TRUE(fs::exists(root / "Pads/Lead One.preset"));
    EXPECT_NE(file("Pads/Lead One.preset").find("p0 = 9"), std::string::npos);
    tick();
    EXPECT_EQ(b->status(), "Saved \u201cLead One\u201d");
    ASSERT_TRUE(b->current_row());
    EXPECT_EQ(b->listed()[*b->current_row()].entry.name, "Lead One");
}

TEST_F(PresetBrowserTest, SavingOverAUserPresetAsksFirst) {
    // Loads Warm directly without the browser, then changes a parameter so a save would change the
    // file.
    ASSERT_TRUE(load_entry(*state, {"Warm", Place::folder("Pads")}));
    state->set_param(0, 2.0f);
    const std::string before = file("Pads/Warm.preset");
    // The first pass cancels and the second confirms. The file stays unchanged until the confirm.
    for (const bool confirm : {false, true}) {
        click(kControls[2].rect);  // Save As
        ASSERT_TRUE(top<SaveAs>());
        // Enter accepts the offered name Warm in Pads, which clashes with the existing file.
        key(NamedKey::Enter);
        auto ask = top<Confirm>();
        ASSERT_TRUE(ask);
        EXPECT_EQ(ask->question(), "Replace \u201cWarm\u201d?");
        EXPECT_EQ(view->panels().size(), 1u);  // the question replaced the dialog
        EXPECT_EQ(file("Pads/Warm.preset"), before);
        click(confirm ? ask->confirm_button() : ask->cancel_button());
        // Either answer closes every panel.
        EXPECT_TRUE(view->panels().empty());
    }
    EXPECT_NE(file("Pads/Warm.preset"), before);
    EXPECT_NE(file("Pads/Warm.preset").find("p0 = 2"), std::string::npos);
    EXPECT_EQ(state->message(), "Saved \u201cWarm\u201d");
}

TEST_F(PresetBrowserTest, SaveNeedsSaveAsAfterInitAndForFactoryPresets) {
    // The folder last selected in the browser is offered after Init.
    auto b = browse();
    ASSERT_TRUE(b);
    click(b->place_row(place_index(*b, "Pads")));
    // Escape closes the browser, but its selected folder, Pads, is still offered later.
    key(NamedKey::Escape);
    ASSERT_TRUE(view->panels().empty());
    init_preset(*state);
    // After Init, Save has no target, so it opens Save As.
    click(kControls[1].rect);  // Save
    auto dialog = top<SaveAs>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->name().text(), "New Preset");
    ASSERT_TRUE(dialog->folders().selected());
    EXPECT_EQ(*dialog->folders().selected(), 1u);  // Uncategorised, Pads
    key(NamedKey::Escape);

    ASSERT_TRUE(load_entry(*state, {"Deep", Place::factory("Bass")}));
    click(kControls[1].rect);
    dialog = top<SaveAs>();
    ASSERT_TRUE(dialog);
    // For a factory preset, Save also opens Save As, prefilled with the factory preset's name.
    EXPECT_EQ(dialog->name().text(), "Deep");
    key(NamedKey::Escape);

    // A user preset saves in place.
    ASSERT_TRUE(load_entry(*state, {"Mine", Place::top_level()}));
    state->set_param(1, 7.0f);
    click(kControls[1].rect);
    EXPECT_TRUE(view->panels().empty());
    // Mine saved in place without a dialog, and the change to parameter 1 reached its file.
    EXPECT_NE(file("Mine.preset").find("p1 = 7"), std::string::npos);
}

TEST_F(PresetBrowserTest, RenameMovesTheFileAndTheCurrentNameFollows) {
    ASSERT_TRUE(load_entry(*state, {"Warm", Place::folder("Pads")}));
    auto b = browse();
    ASSERT_TRUE(b);
    EXPECT_EQ(b->selected_place(), Place::folder("Pads"));
    // Choice 0 of a preset row's menu is rename.
    row_menu(b->preset_row(preset_index(*b, "Warm")), 0);
    auto field = top<TextField>();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), "Warm");
    EXPECT_EQ(field->label(), "Preset Name");
    // Bellows already exists in Pads, so the rename is refused.
    type("Bellows");  // taken: the field stays with the error behind it
    key(NamedKey::Enter);
    EXPECT_EQ(top<TextField>(), field);
    EXPECT_FALSE(b->status().empty());
    input(RawInput::key_input(now, Key::from_char('a'), true, {.control = true}));
    // The surrounding spaces are trimmed, so the file becomes Warmer.preset.
    type("  Warmer ");
    key(NamedKey::Enter);
    EXPECT_EQ(top<PresetBrowser>(), b);
    tick();
    EXPECT_TRUE(fs::exists(root / "Pads/Warmer.preset"));
    EXPECT_FALSE(fs::exists(root / "Pads/Warm.preset"));
    EXPECT_EQ(session().name, "Warmer");
    EXPECT_EQ(labels(*b), (std::vector<std::string>{"Bellows", "Warmer"}));

    // A folder rename carries the current place and the selection.
    row_menu(b->place_row(place_index(*b, "Pads")), 0);
    field = top<TextField>();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->label(), "Folder Name");
    type("Soft");
    key(NamedKey::Enter);
    tick();
    EXPECT_TRUE(fs::exists(root / "Soft/Warmer.preset"));
    EXPECT_EQ(session().place, Place::folder("Soft"));
    EXPECT_EQ(b->selected_place(), Place::folder("Soft"));
}

TEST_F(PresetBrowserTest, DeletingAsksAndAFolderWithTheCurrentPresetLeavesNoPlace) {
    auto b = browse();
    ASSERT_TRUE(b);
    click(b->place_row(place_index(*b, "Uncategorised")));
    for (const bool confirm : {false, true}) {
        // Choice 2 of a preset row's menu is delete.
        row_menu(b->preset_row(preset_index(*b, "Mine")), 2);
        auto ask = top<Confirm>();
        ASSERT_TRUE(ask);
        EXPECT_EQ(ask->question(), "Delete \u201cMine\u201d?");
        EXPECT_TRUE(fs::exists(root / "Mine.preset"));
        click(confirm ? ask->confirm_button() : ask->cancel_button());
        tick();
    }
    EXPECT_FALSE(fs::exists(root / "Mine.preset"));
    EXPECT_EQ(b->status(), "Deleted \u201cMine\u201d");

    click(b->place_row(place_index(*b, "Pads")));
    click(b->preset_row(preset_index(*b, "Warm")));
    // Choice 1 of a folder row's menu is delete, and the question counts the folder's two presets.
    row_menu(b->place_row(place_index(*b, "Pads")), 1);
    auto ask = top<Confirm>();
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->question(), "Delete \u201cPads\u201d and its 2 presets?");
    click(ask->confirm_button());
    tick();
    EXPECT_FALSE(fs::exists(root / "Pads"));
    // The current preset keeps its name but loses its place, and the browser falls back to the top
    // level. Save therefore needs Save As again.
    EXPECT_EQ(session().name, "Warm");
    EXPECT_EQ(session().place, std::nullopt);
    EXPECT_EQ(b->selected_place(), Place::top_level());
    click(button(*b, "Save"));
    EXPECT_TRUE(top<SaveAs>());
}

TEST_F(PresetBrowserTest, NewFolderOpensItsNameFieldAndPresetsMoveByMenuAndDrag) {
    auto b = browse();
    ASSERT_TRUE(b);
    // The last place row is + New Folder.
    click(b->place_row(b->places().size() - 1));  // + New Folder
    auto field = top<TextField>();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), "New Folder");
    type("Strings");
    key(NamedKey::Enter);
    tick();
    EXPECT_TRUE(fs::is_directory(root / "Strings"));
    EXPECT_EQ(b->selected_place(), Place::folder("Strings"));

    click(b->place_row(place_index(*b, "Uncategorised")));
    // Choice 1 of a preset row's menu is move, which opens a list of target folders.
    row_menu(b->preset_row(preset_index(*b, "Mine")), 1);
    auto menu = top<List>();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->row_count(), 2u);  // Pads, Strings; not its own place
    const Rect m = menu->rect();
    // The second row, one row height below the first, is Strings.
    click(Point{m.x + 20, m.y + List::kInset + 9 + 18});
    tick();
    EXPECT_TRUE(fs::exists(root / "Strings/Mine.preset"));
    EXPECT_EQ(b->selected_place(), Place::folder("Strings"));

    // Dragging onto a factory row does nothing; onto a user folder moves it.
    const Rect from = b->preset_row(preset_index(*b, "Mine"));
    // Each drag presses on the Mine row, makes a small move and then a move over the target place,
    // and releases there. The Keys drop must leave the file where it is.
    for (const char* target : {"Keys", "Pads"}) {
        const Rect to = b->place_row(place_index(*b, target));
        input(RawInput::down(now, from.x + 20, from.y + 9));
        input(RawInput::move(now, from.x + 10, from.y + 30));
        input(RawInput::move(now, to.x + 30, to.y + 9));
        input(RawInput::up(now, to.x + 30, to.y + 9));
        tick();
    }
    EXPECT_TRUE(fs::exists(root / "Pads/Mine.preset"));
    EXPECT_EQ(b->selected_place(), Place::folder("Pads"));
    EXPECT_EQ(b->status(), "");
    // A move never replaces a preset of the same name in the target folder.
    write_file("Strings/Warm.preset", "name = Warm\np0 = 1\n");
    tick();
    row_menu(b->preset_row(preset_index(*b, "Warm")), 1);
    menu = top<List>();
    ASSERT_TRUE(menu);
    click(Point{menu->rect().x + 20, menu->rect().y + List::kInset + 9 + 18});  // Strings
    tick();
    EXPECT_NE(b->status().find("already exists"), std::string::npos) << b->status();
    EXPECT_EQ(file("Strings/Warm.preset"), "name = Warm\np0 = 1\n");
    EXPECT_EQ(file("Pads/Warm.preset"), "name = Warm\np0 = 6\n");
}

TEST_F(PresetBrowserTest, ExportMenuOffersThePresetAndTheLibrary) {
    auto io = std::make_shared<RecordingIo>();
    // Exports and imports now go to the recorder instead of real files.
    session().io = io;
    auto b = browse();
    ASSERT_TRUE(b);
    std::vector<std::string> names;
    for (const auto& bt : b->buttons()) names.push_back(bt.label);
    EXPECT_EQ(names, (std::vector<std::string>{"Export", "Import", "Random", "Init", "Save",
                                               "Save As\u2026"}));
    const auto export_choice = [&](std::size_t row) {
        click(button(*b, "Export"));
        auto menu = top<List>();
        ASSERT_TRUE(menu);
        // The export menu opens inside the browser, above the Export button.
        EXPECT_TRUE(b->rect().contains({menu->rect().x, menu->rect().y}));
        EXPECT_LE(menu->rect().bottom(), button(*b, "Export").y);
        click(Point{menu->rect().x + 20, menu->rect().y + List::kInset + 9 + 18.0f * float(row)});
        tick();
    };
    export_choice(0);
    export_choice(1);
    ASSERT_EQ(io->exported.size(), 2u);
    // With no preset loaded, row 0 exports the current sound as Init.preset. Row 1 exports all
    // user presets as one bank.
    EXPECT_EQ(io->exported[0].first, "Init.preset");
    EXPECT_EQ(io->exported[1].first, "User presets.presetbank");
    EXPECT_NE(io->exported[1].second.find("Bellows"), std::string::npos);
    click(button(*b, "Import"));
    EXPECT_EQ(io->imports, 1);

    // No user presets: nothing to export.
    state->set_presets(SharedStore(std::make_unique<MemoryStore>()), kFactory);
    tick();
    export_choice(1);
    EXPECT_EQ(io->exported.size(), 2u);
    EXPECT_EQ(b->status(), "No user presets to export");
}

TEST_F(PresetBrowserTest, SaveAsOffersTheSuggestedFolderCreatingItWhenNew) {
    // The suggested folder matches a folder whose name differs only in case, as "pads" selects
    // Pads. A suggestion naming no existing folder is added to the rows and selected, as Bells is
    // here.
    const struct {
        std::optional<std::string> suggested;
        std::vector<std::string> rows;
        std::size_t selected;
    } cases[] = {
        {std::nullopt, {"Uncategorised", "Pads"}, 0},
        {"pads", {"Uncategorised", "Pads"}, 1},
        {"Bells", {"Uncategorised", "Bells", "Pads"}, 1},
    };
    for (const auto& c : cases) {
        init_preset(*state);
        session().suggested_folder = c.suggested;
        const SaveAsFolders f = save_as_folders(session(), std::nullopt);
        EXPECT_EQ(f.rows, c.rows);
        EXPECT_EQ(f.selected, c.selected);
    }
    // The Bells suggestion from the last case still holds. Typing replaces the dialog's offered
    // name, and saving creates the new Bells folder.
    click(kControls[2].rect);
    type("Chime");
    key(NamedKey::Enter);
    EXPECT_TRUE(fs::exists(root / "Bells/Chime.preset"));
}

// With QUILLET_PANEL_PICTURES set to a folder, the browser (with a search and a row menu open)
// and the Save As dialog are written there as PNGs at scales 1 and 2 for a person to look at.
TEST_F(PresetBrowserTest, PicturesOfTheBrowserAndSaveAs) {
    // Extra folders lengthen the place list in the pictures. Their files have no name line.
    for (const char* f : {"Leads", "Strings", "Drums"})
        write_file(std::string(f) + "/Sample.preset", "p0 = 1\n");
    ASSERT_TRUE(load_entry(*state, {"Warm", Place::folder("Pads")}));
    auto b = browse();
    ASSERT_TRUE(b);
    const auto snap = [&](const std::string& name) {
        for (const float scale : {1.0f, 2.0f}) {
            view->set_scale(scale);
            // The frame's pixel size follows the scale, so 600 by 360 becomes 1200 by 720 at scale
            // 2.
            Pixmap frame(static_cast<int32_t>(600 * scale), static_cast<int32_t>(360 * scale));
            view->render(*state, frame);
            // Without the variable the views are still rendered, but nothing is written.
            if (const char* dir = std::getenv("QUILLET_PANEL_PICTURES")) {
                const std::string path =
                    std::string(dir) + "/" + name + "@" + std::to_string(int(scale)) + ".png";
                // Cairo requires a flush before the surface's pixels are read for the PNG.
                cairo_surface_flush(frame.surface());
                cairo_surface_write_to_png(frame.surface(), path.c_str());
            }
        }
    };
    const Rect row = b->preset_row(preset_index(*b, "Bellows"));
    input(RawInput::move(now, row.x + 20, row.y + 9));
    snap("browser");
    click(PresetBrowser::row_button(row));
    ASSERT_TRUE(top<List>());
    snap("browser_menu");
    key(NamedKey::Escape);
    const Rect leads = b->place_row(place_index(*b, "Leads"));
    // The press on Bellows and the move over Leads show a drag in progress when the picture is
    // taken.
    input(RawInput::down(now, row.x + 20, row.y + 9));
    input(RawInput::move(now, leads.x + 40, leads.y + 9));
    snap("browser_drag");
    input(RawInput::up(now, row.x + 20, row.y + 9));  // dropped on no place: nothing moves
    EXPECT_TRUE(fs::exists(root / "Pads/Bellows.preset"));
    // Typing "e" starts a search before the next picture.
    type("e");
    snap("browser_search");
    click(button(*b, "Save As\u2026"));
    ASSERT_TRUE(top<SaveAs>());
    snap("save_as");
}

}  // namespace
}  // namespace quillet
