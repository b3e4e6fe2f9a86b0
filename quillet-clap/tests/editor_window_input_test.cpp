// Input through the embedded editor window under Xvfb, with a framework-level definition whose
// layout has a knob and a control that opens a text-taking panel: a pointer drag made with
// XTest moves the knob's parameter and the host collects gesture begin, values and gesture end
// in the next flush; typed keys, in the user's keyboard layout, reach the panel.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "quillet-clap/clap.h"
#include "quillet-clap/tests/fake_plugin.h"
#include "quillet-model/param_knob.h"
#include "quillet/panel.h"
#include "tests/support/clap_test_host.h"
#include "tests/support/event_lists.h"
#include "tests/support/probe.h"
#include "tests/support/x_display.h"

namespace quillet::clap::testing {
namespace {

constexpr uint32_t kLevelId = 7;  // CLAP id of the knob's parameter (table index 0)

// The knob covers x 100–160 and y 40–100, the area the drag test presses in and knob_picture
// samples. The action control covers x 200–260 and y 40–70, where the typing test clicks at (230,
// 55).
const Control kControls[] = {
    {Rect{100, 40, 60, 60}, "level", nullptr, static_cast<uint16_t>(Kind::Knob), 0, {}, 0, {}},
    {Rect{200, 40, 60, 30}, "name", nullptr, static_cast<uint16_t>(Kind::Action), 0, {}, 1, {}},
};
// The layout is 400 by 200; the key test's pointer at (300, 150) lies inside it but on neither
// control.
const Layout kLayout{kControls, {}, 400.0f, 200.0f};

// Collects typed characters; takes every key while open.
class NamePanel final : public Panel {
  public:
    // Keeps a reference to the definition's typed string, so that string must outlive every panel
    // the maker creates; the fixture's def does.
    explicit NamePanel(std::string& typed) : typed_(typed) {}
    Rect rect() const override { return {20, 120, 300, 60}; }
    void draw(Canvas&, const Transform&) override {}
    // Only pressed character keys are recorded, encoded as UTF-8 by hand. Code points below 0x80
    // take one byte and those below 0x800 take two. For example, U+00E4 becomes
    // 0xC0|(0xE4>>6)=0xC3 and 0x80|(0xE4&0x3F)=0xA4, the bytes the typing test expects. Every
    // input returns an empty Reply.
    Reply input(const RawInput& in, EditorState&) override {
        if (in.kind == RawKind::Key && in.pressed && in.key.type == Key::Type::Character) {
            char32_t c = in.key.character;
            if (c < 0x80) {
                typed_.push_back(static_cast<char>(c));
            } else if (c < 0x800) {
                typed_.push_back(static_cast<char>(0xC0 | (c >> 6)));
                typed_.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            }
        }
        return {};
    }
    // Pointer input returns false here; only key events are claimed as text.
    bool takes_text(const RawInput& in) const override { return in.kind == RawKind::Key; }

  private:
    std::string& typed_;
};

// A click opens the panel registered for the control.
class OpensPanel final : public Binding {
  public:
    // Only events tagged 4 request the panel, using whatever id attach last stored, so attach must
    // have run before the first click.
    void on_event(const ControlEvent& e, Edit& edit) override {
        if (e.tag() == 4) edit.request(ViewRequest::open_panel(id_));
    }
    // Stores the control's id and returns no message, whatever the parameter table.
    std::optional<std::string> attach(const ControlInfo& c,
                                      std::span<const bridge::ParamSpec>) override {
        id_ = c.id;
        return std::nullopt;
    }

  private:
    ControlId id_ = 0;
};

// A definition with a single parameter: table index 0, CLAP id kLevelId, range 0 to 1.
class KnobDef final : public QuilletPlugin {
  public:
    KnobDef() {
        // param_spec sets the range to -100..100, so min and max are narrowed here. This keeps the
        // knob's drag within 0..1 and puts the preset's 0.25 in range.
        auto s = param_spec("Level", kLevelId, 0.0f);
        s.min = 0.0f;
        s.max = 1.0f;
        table_.push_back(s);
    }
    PluginInfo info() const override {
        PluginInfo i;
        i.id = "labs.tolvane.ostrel";
        i.name = "ostrel";
        i.version = "0.1.7";
        return i;
    }
    std::span<const bridge::ParamSpec> params() const override { return table_; }
    // Every engine writes into the same log, whatever the sample rate.
    std::unique_ptr<bridge::Engine> make_engine(float) const override {
        return std::make_unique<RecordingEngine>(log);
    }
    std::unique_ptr<EditorState> make_editor_state(std::unique_ptr<bridge::EngineLink> link,
                                                   std::string_view name,
                                                   std::string_view version) const override {
        // ParamKnob(0) ties the knob to table index 0, the parameter with CLAP id kLevelId.
        std::vector<std::unique_ptr<Binding>> bindings;
        bindings.push_back(std::make_unique<ParamKnob>(0));
        bindings.push_back(std::make_unique<OpensPanel>());
        auto state =
            std::make_unique<EditorState>(std::move(link), table_, std::string(name),
                                          std::string(version), kLayout, std::move(bindings));
        // Registers a factory under key 1 that builds a fresh NamePanel each time; all of them
        // write into the same typed string.
        state->set_panel_maker(
            1, [this](ControlId, EditorState&) { return std::make_shared<NamePanel>(typed); });
        return state;
    }

    // These are mutable because make_engine and the panel maker are const yet still write here.
    // Tests read both through the fixture's def.
    mutable EngineLog log;
    mutable std::string typed;

  private:
    std::vector<bridge::ParamSpec> table_;
};

class EditorWindowInput : public ::testing::Test {
  protected:
    // Without Xvfb the test is skipped. TearDown still runs in that case with plugin and x null,
    // and its checks allow for that.
    void SetUp() override {
        x = clap_test::XDisplay::get();
        if (x == nullptr) GTEST_SKIP() << "Xvfb is not available";
        parent = x->make_parent(800, 400);
        desc_ = {CLAP_VERSION, "labs.tolvane.ostrel", "ostrel", "", "", "", "", "0.1.7", "",
                 nullptr};
        // The Clap object is made with new and released only through plugin->destroy in TearDown.
        // init must succeed before any extension is fetched.
        plugin = (new Clap(def, &desc_, host.host()))->plugin();
        ASSERT_TRUE(plugin->init(plugin));
        gui = static_cast<const clap_plugin_gui_t*>(plugin->get_extension(plugin, CLAP_EXT_GUI));
        params = static_cast<const clap_plugin_params_t*>(
            plugin->get_extension(plugin, CLAP_EXT_PARAMS));
    }
    void TearDown() override {
        if (plugin != nullptr) plugin->destroy(plugin);
        if (x != nullptr) x->destroy_window(parent);
    }
    // Embeds the editor in the X11 parent at scale 1, then runs the main loop for 60 ms so the
    // window exists before children(parent) is read. win is the parent's first child.
    void open() {
        ASSERT_TRUE(gui->create(plugin, CLAP_WINDOW_API_X11, false));
        ASSERT_TRUE(gui->set_scale(plugin, 1.0));
        clap_window_t w{};
        w.api = CLAP_WINDOW_API_X11;
        w.x11 = parent;
        ASSERT_TRUE(gui->set_parent(plugin, &w));
        ASSERT_TRUE(gui->show(plugin));
        run(60);
        win = x->children(parent).at(0);
    }
    void run(double ms) { host.run_main_loop(plugin, ms); }
    // The knob's pixels on the server, every third one.
    std::vector<uint32_t> knob_picture() {
        // Sampling the 60 by 60 knob area every third pixel gives 20 by 20 = 400 values; a pixel
        // that cannot be read counts as 0.
        std::vector<uint32_t> px;
        for (int16_t y = 40; y < 100; y += 3)
            for (int16_t xx = 100; xx < 160; xx += 3)
                px.push_back(x->pixel(win, xx, y).value_or(0));
        return px;
    }

    KnobDef def;
    clap_test::TestHost host;
    clap_test::XDisplay* x = nullptr;
    uint32_t parent = 0;
    uint32_t win = 0;
    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_gui_t* gui = nullptr;
    const clap_plugin_params_t* params = nullptr;
    clap_plugin_descriptor_t desc_{};
};

TEST_F(EditorWindowInput, PointerDragOnAKnobReachesTheHostAsOneGesture) {
    open();
    const auto before = knob_picture();
    // The press starts at the knob's centre (130, 70). Each 20 ms run lets the main loop handle
    // one step before the next.
    x->move_pointer(win, 130, 70);
    run(20);
    x->button(1, true);
    run(20);
    // The pointer moves upward, and the test expects the last value above 0.2, so dragging up
    // raises the level.
    for (int16_t y : {64, 50, 36, 20}) {
        x->move_pointer(win, 130, y);
        run(20);
    }
    x->button(1, false);
    run(40);

    // The drag asks the host for a flush at least once. The flush below, with an empty input list,
    // is what hands the queued events over.
    EXPECT_GE(host.calls("params.request_flush").size(), 1u);
    clap_test::InputEvents in;
    clap_test::OutputEvents out;
    params->flush(plugin, in.list(), out.list());
    ASSERT_GE(out.size(), 3u);
    EXPECT_EQ(out.header(0).type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ(out.header(out.size() - 1).type, CLAP_EVENT_PARAM_GESTURE_END);
    double last = 0.0;
    // Every event between the first and the last must be a value for kLevelId; last keeps the
    // final one.
    for (std::size_t i = 1; i + 1 < out.size(); ++i) {
        ASSERT_EQ(out.header(i).type, CLAP_EVENT_PARAM_VALUE);
        const auto v = out.as<clap_event_param_value_t>(i);
        EXPECT_EQ(v.param_id, kLevelId);
        last = v.value;
    }
    EXPECT_GT(last, 0.2);
    double now = 0.0;
    ASSERT_TRUE(params->get_value(plugin, kLevelId, &now));
    // The value the plug-in reports must equal the last value it sent to the host.
    EXPECT_DOUBLE_EQ(now, last);
    // The knob's picture changed on the server.
    EXPECT_NE(knob_picture(), before);
}

TEST_F(EditorWindowInput, TypedCharactersOfTheUsersLayoutReachAnOpenTextPanel) {
    // A German layout, so a letter outside ASCII can be typed.
    const bool german = std::system("setxkbmap de >/dev/null 2>&1") == 0;
    open();
    x->move_pointer(win, 230, 55);
    run(20);
    x->button(1, true);
    run(20);
    x->button(1, false);
    run(40);
    // These keys are typed after the click on the action control has opened NamePanel. When
    // setxkbmap succeeded, the extra key is expected as the two bytes NamePanel appends.
    for (uint32_t sym : {0x4Eu /* N */, 0x61u /* a */, 0x6Du /* m */, 0x65u /* e */})
        ASSERT_TRUE(x->type_keysym(sym));
    if (german) {
        ASSERT_TRUE(x->type_keysym(0xE4u /* adiaeresis */));
    }
    run(60);
    EXPECT_EQ(def.typed, german ? "Name\xC3\xA4" : "Name");
    // The US layout is restored only when the German switch succeeded, so later tests are not left
    // typing in the German layout.
    if (german) std::system("setxkbmap us >/dev/null 2>&1");
}

TEST_F(EditorWindowInput, KeysWithoutATextPanelStayWithTheHost) {
    open();
    // No panel is open here, so the typed key has to stay out of NamePanel.
    x->move_pointer(win, 300, 150);
    run(20);
    ASSERT_TRUE(x->type_keysym(0x61u));
    run(40);
    EXPECT_TRUE(def.typed.empty());
}

// The open window brings the preset file dialogs: the file the user picks (in a stand-in
// zenity found on PATH) is imported on the editor's own ticks, and closing the window takes
// the dialogs away.
TEST_F(EditorWindowInput, TheWindowBringsThePresetFileDialogs) {
    probe::TempDir dir;
    const std::filesystem::path preset = dir.path() / "Soft Lead.preset";
    std::ofstream(preset) << "# quillet preset\nname = Soft Lead\np0 = 0.25\n";
    const std::filesystem::path zenity = dir.path() / "zenity";
    // A script that prints the preset's path, the way a file dialog prints the chosen file;
    // owner_all makes it executable.
    std::ofstream(zenity) << "#!/bin/sh\nprintf '%s\\n' '" << preset.string() << "'\n";
    std::filesystem::permissions(zenity, std::filesystem::perms::owner_all);

    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    // PATH holds only the temporary directory while the window opens and is restored right after,
    // so only open() sees the script first.
    setenv("PATH", dir.path().c_str(), 1);
    open();
    setenv("PATH", path.c_str(), 1);

    MainThread& m = *Clap::from(plugin)->main_thread();
    {
        // try_borrow_mut fails while the editor is borrowed elsewhere. This scope ends the mutable
        // borrow before the main loop runs again.
        auto editor = m.editor.try_borrow_mut();
        ASSERT_TRUE(editor);
        ASSERT_NE((*editor)->presets().io, nullptr);
        (*editor)->presets().io->import_file();  // what the browser's Import button does
    }
    std::optional<std::string> message;
    // Polls for up to 10 s. Each 20 ms run gives the editor ticks on which the import can finish.
    // A failed try_borrow is simply retried on the next pass.
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         !message && std::chrono::steady_clock::now() < until;) {
        run(20);
        if (auto editor = m.editor.try_borrow()) message = (*editor)->message();
    }
    EXPECT_EQ(message, "Imported \u201cSoft Lead\u201d");
    double level = 0.0;
    ASSERT_TRUE(params->get_value(plugin, kLevelId, &level));
    // The preset's p0 = 0.25 lands on table index 0, the parameter with CLAP id kLevelId.
    EXPECT_DOUBLE_EQ(level, 0.25);

    // After the GUI is destroyed, presets().io is null again, while the editor state itself can
    // still be borrowed.
    gui->destroy(plugin);
    auto editor = m.editor.try_borrow();
    ASSERT_TRUE(editor);
    EXPECT_EQ((*editor)->presets().io, nullptr);
}

}  // namespace
}  // namespace quillet::clap::testing
