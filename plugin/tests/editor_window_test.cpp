// The editor window as a host sees it, under a real X server (Xvfb started by the test):
// "clap.gui" calls in host order, the host's timer and fd callbacks from the test's main loop,
// and the window read back from the server.

#include <gtest/gtest.h>

#include <cstdlib>

#include "plugin/tests/plugin_fixture.h"
#include "tests/support/x_display.h"

namespace ostrel::testing {
namespace {

using namespace quillet::clap;

constexpr uint32_t kPanel = 0x202024;  // the plain faceplate until the panel's artwork exists

class EditorWindow : public PluginFile {
  protected:
    void SetUp() override {
        PluginFile::SetUp();
        x = clap_test::XDisplay::get();
        if (x == nullptr) GTEST_SKIP() << "Xvfb is not available";
        parent = x->make_parent(2400, 1200);
        auto& inst = make_instance();
        gui = inst.extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
        ASSERT_NE(gui, nullptr);
    }
    void TearDown() override {
        if (x != nullptr && parent != 0) x->destroy_window(parent);
        PluginFile::TearDown();
    }

    const clap_plugin_t* p() { return instance->plugin(); }
    bool open(uint32_t w = 0, uint32_t h = 0) {
        if (!gui->create(p(), CLAP_WINDOW_API_X11, false)) return false;
        gui->set_scale(p(), 1.0);
        if (w != 0 && !gui->set_size(p(), w, h)) return false;
        clap_window_t win{};
        win.api = CLAP_WINDOW_API_X11;
        win.x11 = parent;
        if (!gui->set_parent(p(), &win)) return false;
        gui->show(p());
        run(80);
        return true;
    }
    void run(double ms) { host.run_main_loop(p(), ms); }
    uint32_t child() {
        auto kids = x->children(parent);
        return kids.empty() ? 0 : kids.back();
    }

    clap_test::XDisplay* x = nullptr;
    uint32_t parent = 0;
    const clap_plugin_gui_t* gui = nullptr;
};

TEST_F(EditorWindow, OpensAtEachZoomWithItsSizeAndPicture) {
    struct Case {
        uint32_t w, h;
    };
    for (const Case c : {Case{840, 410}, Case{1120, 546}, Case{1400, 683}, Case{1680, 819},
                         Case{2240, 1092}}) {
        SCOPED_TRACE(c.w);
        ASSERT_TRUE(open(c.w, c.h));
        uint32_t gw = 0, gh = 0;
        ASSERT_TRUE(gui->get_size(p(), &gw, &gh));
        EXPECT_EQ(gw, c.w);
        EXPECT_EQ(gh, c.h);
        const uint32_t win = child();
        ASSERT_NE(win, 0u);
        EXPECT_EQ(x->size(win), std::make_pair(c.w, c.h));
        EXPECT_EQ(x->pixel(win, static_cast<int16_t>(c.w / 2), static_cast<int16_t>(c.h / 2)),
                  kPanel);
        EXPECT_EQ(x->pixel(win, static_cast<int16_t>(c.w - 1), 0), kPanel);
        gui->destroy(p());
        EXPECT_TRUE(x->children(parent).empty());
    }
    EXPECT_TRUE(host.live_timers().empty());
    EXPECT_TRUE(host.live_fds().empty());
}

TEST_F(EditorWindow, RegistersTimerAndFdAndResizesThroughAdjustAndSetSize) {
    ASSERT_TRUE(open());
    ASSERT_EQ(host.live_timers().size(), 1u);
    EXPECT_EQ(host.calls("timer.register").at(0).a, 16u);
    ASSERT_EQ(host.live_fds().size(), 1u);
    EXPECT_EQ(x->size(child()), std::make_pair(1120u, 546u));

    uint32_t w = 1600, h = 700;
    ASSERT_TRUE(gui->adjust_size(p(), &w, &h));
    EXPECT_EQ(w, 1400u);
    EXPECT_EQ(h, 683u);
    ASSERT_TRUE(gui->set_size(p(), w, h));
    run(100);
    EXPECT_EQ(x->size(child()), std::make_pair(1400u, 683u));
    EXPECT_EQ(x->pixel(child(), 1390, 670), kPanel);
    gui->destroy(p());
}

TEST_F(EditorWindow, HideShowDestroyAndReopenLeaveNothingBehind) {
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(open());
        EXPECT_TRUE(gui->hide(p()));
        run(20);
        EXPECT_TRUE(gui->show(p()));
        run(20);
        EXPECT_EQ(x->children(parent).size(), 1u);
        gui->destroy(p());
        EXPECT_TRUE(x->children(parent).empty());
        EXPECT_TRUE(host.live_timers().empty());
        EXPECT_TRUE(host.live_fds().empty());
    }
    EXPECT_EQ(host.calls("timer.register").size(), 2u);
    EXPECT_EQ(host.calls("timer.unregister").size(), 2u);
}

TEST_F(EditorWindow, SurvivesTheHostDestroyingTheParentFirst) {
    ASSERT_TRUE(open());
    x->destroy_window(parent);
    parent = 0;
    run(60);
    gui->destroy(p());
    EXPECT_TRUE(host.live_timers().empty());
    EXPECT_TRUE(host.live_fds().empty());
}

TEST_F(EditorWindow, PresentsThroughPutImageWithoutSharedMemory) {
    setenv("QUILLET_X11_NO_SHM", "1", 1);
    const bool opened = open(1680, 819);
    unsetenv("QUILLET_X11_NO_SHM");
    ASSERT_TRUE(opened);
    EXPECT_EQ(x->pixel(child(), 1679, 818), kPanel);
    EXPECT_EQ(x->pixel(child(), 800, 400), kPanel);
    gui->destroy(p());
}

TEST_F(EditorWindow, BadParentsFailWithoutAWindow) {
    ASSERT_TRUE(gui->create(p(), CLAP_WINDOW_API_X11, false));
    for (unsigned long id : {0ul, 0x7FFFFFF0ul, 0x1'0000'0000ul}) {
        SCOPED_TRACE(id);
        clap_window_t win{};
        win.api = CLAP_WINDOW_API_X11;
        win.x11 = id;
        host.clear_calls();
        EXPECT_FALSE(gui->set_parent(p(), &win));
        EXPECT_EQ(host.log_messages(), std::vector<std::string>{"could not open the editor window"});
    }
    clap_window_t other{};
    other.api = "win32";
    EXPECT_FALSE(gui->set_parent(p(), &other));
    EXPECT_TRUE(x->children(parent).empty());
    EXPECT_TRUE(host.live_timers().empty());
    gui->destroy(p());
}

TEST_F(EditorWindow, OutOfOrderCallsFailWithOneLogLine) {
    host.clear_calls();
    EXPECT_FALSE(gui->set_size(p(), 1120, 546));
    EXPECT_EQ(host.log_messages().size(), 1u);
    host.clear_calls();
    EXPECT_FALSE(gui->show(p()));
    EXPECT_EQ(host.log_messages().size(), 1u);
    ASSERT_TRUE(open());
    gui->destroy(p());
    host.clear_calls();
    gui->destroy(p());
    EXPECT_EQ(host.log_messages().size(), 1u);
    EXPECT_FALSE(gui->hide(p()));
}

TEST_F(EditorWindow, InstanceDestroyedWithTheEditorOpenGivesEverythingBack) {
    ASSERT_TRUE(open());
    instance.reset();
    EXPECT_TRUE(host.live_timers().empty());
    EXPECT_TRUE(host.live_fds().empty());
    EXPECT_TRUE(x->children(parent).empty());
}

TEST_F(EditorWindow, NegotiationAnswers) {
    EXPECT_TRUE(gui->is_api_supported(p(), "x11", false));
    EXPECT_FALSE(gui->is_api_supported(p(), "x11", true));
    EXPECT_FALSE(gui->is_api_supported(p(), "wayland", false));
    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE(gui->get_preferred_api(p(), &api, &floating));
    EXPECT_STREQ(api, "x11");
    EXPECT_FALSE(floating);
    clap_gui_resize_hints_t hints{};
    ASSERT_TRUE(gui->get_resize_hints(p(), &hints));
    EXPECT_TRUE(hints.can_resize_horizontally && hints.can_resize_vertically &&
                hints.preserve_aspect_ratio);
    EXPECT_EQ(hints.aspect_ratio_width, 1120u);
    EXPECT_EQ(hints.aspect_ratio_height, 546u);
    ASSERT_TRUE(gui->create(p(), "x11", false));
    ASSERT_TRUE(gui->set_scale(p(), 2.0));
    uint32_t w = 1120, h = 546;
    ASSERT_TRUE(gui->adjust_size(p(), &w, &h));
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(1680u, 819u));
    ASSERT_TRUE(gui->set_scale(p(), 1.0));
    struct Case {
        uint32_t w, h, sw, sh;
    };
    for (const Case c : {Case{1000, 500, 1120, 546}, Case{1600, 700, 1400, 683},
                         Case{100, 100, 840, 410}, Case{4000, 2000, 2240, 1092}}) {
        w = c.w;
        h = c.h;
        ASSERT_TRUE(gui->adjust_size(p(), &w, &h));
        EXPECT_EQ(std::make_pair(w, h), std::make_pair(c.sw, c.sh)) << c.w << "x" << c.h;
    }
    gui->destroy(p());
}

}  // namespace
}  // namespace ostrel::testing
