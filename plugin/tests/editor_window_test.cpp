// The editor window as a host sees it, under a real X server (Xvfb started by the test):
// "clap.gui" calls in host order, the host's timer and fd callbacks from the test's main loop,
// and the window read back from the server.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "ostrel/src/editor_artwork.h"
#include "ostrel/src/factory_presets.h"
#include "plugin/tests/plugin_fixture.h"
#include "quillet-core/embedded_raster.h"
#include "tests/support/x_display.h"

namespace ostrel::testing {
namespace {

using namespace quillet::clap;

// The faceplate picture's pixel at a point of the frame at a pixel scale, as X shows it
// (0x00RRGGBB). The points the tests probe lie on bare faceplate, away from every control.
uint32_t plate(float scale, int x, int y) {
    // Built once on first use and shared by every test; the mask drops the top byte so the value
    // compares directly with the 0x00RRGGBB pixel the X server returns.
    static quillet::EmbeddedRaster raster(ostrel::FACEPLATE);
    return raster.faceplate(scale).word(x, y) & 0xFFFFFFu;
}

// Each test gets its own parent window on the shared display, one plug-in instance and its
// "clap.gui" extension. The test is skipped when no X server can be reached.
class EditorWindow : public PluginFile {
  protected:
    void SetUp() override {
        PluginFile::SetUp();
        x = clap_test::XDisplay::get();
        // TearDown still runs after a skip in SetUp, which is why it checks x before touching the
        // display.
        if (x == nullptr) GTEST_SKIP() << "Xvfb is not available";
        // 2400x1200 leaves room for the largest zoom the tests open, 2240x1092.
        parent = x->make_parent(2400, 1200);
        auto& inst = make_instance();
        gui = inst.extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
        ASSERT_NE(gui, nullptr);
    }
    void TearDown() override {
        // A parent of 0 means the test already destroyed the window itself, so it is not destroyed
        // twice.
        if (x != nullptr && parent != 0) x->destroy_window(parent);
        PluginFile::TearDown();
    }

    const clap_plugin_t* p() { return instance->plugin(); }
    // Follows the host order: create, set_scale, an optional set_size (w of 0 keeps the editor's
    // own size), set_parent, then show. It returns false at the first failing step without
    // destroying, so the caller decides. The 80 ms of main loop let the timer and fd callbacks
    // draw a frame before any pixel is read.
    bool open(uint32_t w = 0, uint32_t h = 0) {
        if (!gui->create(p(), CLAP_WINDOW_API_X11, false)) return false;
        // The scale is fixed at 1 here because adjust_size answers differently at another host
        // scale (see NegotiationAnswers).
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
    // Runs the host's main loop on this thread for the given time, firing the timers and fds the
    // plug-in registered.
    void run(double ms) { host.run_main_loop(p(), ms); }
    // The editor's window is the parent's last child; 0 when the parent has none.
    uint32_t child() {
        auto kids = x->children(parent);
        return kids.empty() ? 0 : kids.back();
    }

    clap_test::XDisplay* x = nullptr;
    uint32_t parent = 0;
    const clap_plugin_gui_t* gui = nullptr;
};

// The five sizes are 1120x546 at 0.75, 1, 1.25, 1.5 and 2, with heights rounded (546 x 0.75 =
// 409.5 gives 410, and x 1.25 = 682.5 gives 683). Each pass opens, checks the reported size, the
// server's window size and two pixels, then destroys.
TEST_F(EditorWindow, OpensAtEachZoomWithItsSizeAndPicture) {
    struct Case {
        uint32_t w, h;
    };
    for (const Case c :
         {Case{840, 410}, Case{1120, 546}, Case{1400, 683}, Case{1680, 819}, Case{2240, 1092}}) {
        SCOPED_TRACE(c.w);
        ASSERT_TRUE(open(c.w, c.h));
        uint32_t gw = 0, gh = 0;
        ASSERT_TRUE(gui->get_size(p(), &gw, &gh));
        EXPECT_EQ(gw, c.w);
        EXPECT_EQ(gh, c.h);
        const uint32_t win = child();
        ASSERT_NE(win, 0u);
        EXPECT_EQ(x->size(win), std::make_pair(c.w, c.h));
        // The scale is recovered from the width, for example 1400 / 1120 = 1.25.
        const float scale = static_cast<float>(c.w) / 1120.0f;
        // The bottom-right and top-right corners are probed; X takes 16-bit coordinates.
        const auto right = static_cast<int16_t>(c.w - 1), bottom = static_cast<int16_t>(c.h - 1);
        EXPECT_EQ(x->pixel(win, right, bottom), plate(scale, right, bottom));
        EXPECT_EQ(x->pixel(win, right, 0), plate(scale, right, 0));
        gui->destroy(p());
        // Checked without running the loop: destroy removes the child window before it returns.
        EXPECT_TRUE(x->children(parent).empty());
    }
    // After five opens and destroys, every timer and fd has been given back.
    EXPECT_TRUE(host.live_timers().empty());
    EXPECT_TRUE(host.live_fds().empty());
}

TEST_F(EditorWindow, RegistersTimerAndFdAndResizesThroughAdjustAndSetSize) {
    ASSERT_TRUE(open());
    ASSERT_EQ(host.live_timers().size(), 1u);
    // The first recorded argument of the registration is the period, 16 ms.
    EXPECT_EQ(host.calls("timer.register").at(0).a, 16u);
    ASSERT_EQ(host.live_fds().size(), 1u);
    // With no size given, open() leaves the editor at its default of 1120x546.
    EXPECT_EQ(x->size(child()), std::make_pair(1120u, 546u));

    uint32_t w = 1600, h = 700;
    // 1600x700 becomes the 1.25 step, 1400x683: the 1.5 step (1680x819) is larger than both the
    // asked width and height.
    ASSERT_TRUE(gui->adjust_size(p(), &w, &h));
    EXPECT_EQ(w, 1400u);
    EXPECT_EQ(h, 683u);
    ASSERT_TRUE(gui->set_size(p(), w, h));
    // Gives the resize and the redraw time to reach the server before the window is read back.
    run(100);
    EXPECT_EQ(x->size(child()), std::make_pair(1400u, 683u));
    EXPECT_EQ(x->pixel(child(), 1390, 670), plate(1.25f, 1390, 670));
    gui->destroy(p());
}

// Two rounds show that a reopened editor behaves like the first. Each open registers exactly one
// timer and each destroy unregisters it, giving 2 of each in the end.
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
    // The host removes the parent while the editor's window still lives inside it, which takes the
    // child with it. Clearing parent keeps TearDown from destroying it again.
    x->destroy_window(parent);
    parent = 0;
    // Lets the editor handle whatever the server reports about its vanished window before destroy
    // is called.
    run(60);
    gui->destroy(p());
    EXPECT_TRUE(host.live_timers().empty());
    EXPECT_TRUE(host.live_fds().empty());
}

TEST_F(EditorWindow, PresentsThroughPutImageWithoutSharedMemory) {
    // The variable is set only around open(), and it is cleared before the assertion so that an
    // early return cannot leave it set for later tests.
    setenv("QUILLET_X11_NO_SHM", "1", 1);
    const bool opened = open(1680, 819);
    unsetenv("QUILLET_X11_NO_SHM");
    ASSERT_TRUE(opened);
    // 1680 is the 1.5 zoom, so the faceplate is compared at scale 1.5.
    EXPECT_EQ(x->pixel(child(), 1679, 818), plate(1.5f, 1679, 818));
    EXPECT_EQ(x->pixel(child(), 1679, 0), plate(1.5f, 1679, 0));
    gui->destroy(p());
}

TEST_F(EditorWindow, BadParentsFailWithoutAWindow) {
    ASSERT_TRUE(gui->create(p(), CLAP_WINDOW_API_X11, false));
    // Tried in turn: id 0, a large id that names no window, and one that does not fit in 32 bits.
    // Each must fail with exactly the one log line. The calls are cleared first so that each
    // attempt's log is counted alone.
    for (unsigned long id : {0ul, 0x7FFFFFF0ul, 0x1'0000'0000ul}) {
        SCOPED_TRACE(id);
        clap_window_t win{};
        win.api = CLAP_WINDOW_API_X11;
        win.x11 = id;
        host.clear_calls();
        EXPECT_FALSE(gui->set_parent(p(), &win));
        EXPECT_EQ(host.log_messages(),
                  std::vector<std::string>{"could not open the editor window"});
    }
    clap_window_t other{};
    // A window of another API is refused too.
    other.api = "win32";
    EXPECT_FALSE(gui->set_parent(p(), &other));
    // None of the failed attempts may leave a window or a timer behind.
    EXPECT_TRUE(x->children(parent).empty());
    EXPECT_TRUE(host.live_timers().empty());
    gui->destroy(p());
}

TEST_F(EditorWindow, OutOfOrderCallsFailWithOneLogLine) {
    host.clear_calls();
    // Called before create: the call fails and logs one line. The log is cleared before each
    // probe, so the count belongs to that call alone.
    EXPECT_FALSE(gui->set_size(p(), 1120, 546));
    EXPECT_EQ(host.log_messages().size(), 1u);
    host.clear_calls();
    EXPECT_FALSE(gui->show(p()));
    EXPECT_EQ(host.log_messages().size(), 1u);
    ASSERT_TRUE(open());
    gui->destroy(p());
    host.clear_calls();
    // A second destroy logs once more instead of failing silently, and hide after destroy returns
    // false.
    gui->destroy(p());
    EXPECT_EQ(host.log_messages().size(), 1u);
    EXPECT_FALSE(gui->hide(p()));
}

TEST_F(EditorWindow, InstanceDestroyedWithTheEditorOpenGivesEverythingBack) {
    ASSERT_TRUE(open());
    // Destroying the instance with the editor open must release the timer, the fd and the window,
    // all without a gui destroy call.
    instance.reset();
    EXPECT_TRUE(host.live_timers().empty());
    EXPECT_TRUE(host.live_fds().empty());
    EXPECT_TRUE(x->children(parent).empty());
}

TEST_F(EditorWindow, ARestoredZoomResizesAnOpenEditorOnlyWhenTheHostAgrees) {
    // The zoom is set with no parent at all, just to capture a state that carries 1.5. The editor
    // then reopens at 1.
    ASSERT_TRUE(gui->create(p(), CLAP_WINDOW_API_X11, false));
    ASSERT_TRUE(gui->set_size(p(), 1680, 819));
    const auto at_1_5 = instance->save_state();
    ASSERT_TRUE(at_1_5);
    gui->destroy(p());
    ASSERT_TRUE(open(1120, 546));

    // The host now refuses resizes. Loading the 1.5 state must ask for 1680x819 exactly once, and
    // the window stays at 1120x546.
    host.set_accept_resize(false);
    host.clear_calls();
    ASSERT_TRUE(instance->load_state(*at_1_5));
    ASSERT_EQ(host.calls("gui.request_resize").size(), 1u);
    EXPECT_EQ(host.calls("gui.request_resize")[0].a, 1680u);
    EXPECT_EQ(host.calls("gui.request_resize")[0].b, 819u);
    run(60);
    EXPECT_EQ(x->size(child()), std::make_pair(1120u, 546u));

    host.set_accept_resize(true);
    // Once the host agrees, the same load resizes the open window, and the new size shows in the
    // pixels and in get_size.
    ASSERT_TRUE(instance->load_state(*at_1_5));
    run(100);
    EXPECT_EQ(x->size(child()), std::make_pair(1680u, 819u));
    EXPECT_EQ(x->pixel(child(), 1670, 810), plate(1.5f, 1670, 810));
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(gui->get_size(p(), &w, &h));
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(1680u, 819u));
    gui->destroy(p());

    // The zoom survives closing: the next window opens at it.
    ASSERT_TRUE(open());
    // open() with no size gives the zoom kept from the loaded state rather than the default.
    EXPECT_EQ(x->size(child()), std::make_pair(1680u, 819u));
    gui->destroy(p());
}

// A preset loaded in the editor changes what the host's project keeps without a parameter
// event the host could see as a change of its own: the host hears "clap.state" mark_dirty
// once for it. An idle editor, open or closed, never says so.
TEST_F(EditorWindow, APresetLoadedInTheEditorMarksTheProjectDirtyOnce) {
    ASSERT_TRUE(open());
    // Leaves an idle editor running long enough to show that it never marks the project dirty on
    // its own.
    run(300);
    EXPECT_TRUE(host.calls("state.mark_dirty").empty());

    // The right arrow of the preset name box steps from Init to the first factory preset.
    x->move_pointer(child(), 480, 28);
    // The pointer move is delivered before the press, so the editor has the position when button 1
    // goes down and up.
    run(20);
    x->button(1, true);
    run(20);
    x->button(1, false);
    run(100);
    EXPECT_EQ(host.calls("state.mark_dirty").size(), 1u);
    const auto blob = instance->save_state();
    ASSERT_TRUE(blob);
    const std::string_view first = ostrel::factory_presets().front().name;
    // The raw state bytes are searched for the preset's name.
    EXPECT_NE(std::search(blob->begin(), blob->end(), first.begin(), first.end()), blob->end())
        << "the state names the loaded preset";
    // Each mark_dirty call must come from the thread that runs the main loop, which is this test's
    // thread.
    for (const auto& call : host.calls("state.mark_dirty"))
        EXPECT_EQ(call.thread, std::this_thread::get_id());

    // A further idle spell and the destroy add no second mark_dirty.
    run(300);
    gui->destroy(p());
    EXPECT_EQ(host.calls("state.mark_dirty").size(), 1u);
}

// An X server of the test's own, killed while the editor is open on it.
TEST_F(EditorWindow, AnXServerThatGoesAwayClosesTheEditorQuietly) {
    // With -displayfd, Xvfb writes its display number to the write end of this pipe.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string fd_text = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb",        "-displayfd", fd_text.c_str(), "-screen", "0",
                          "1280x800x24", "-nolisten",  "tcp",           nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child the read end is closed and stderr goes to /dev/null.
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its copy of the write end, so the read below ends at EOF if Xvfb exits
    // before writing. An empty number then fails the test instead of hanging it.
    close(fds[1]);
    std::string number;
    char ch;
    while (read(fds[0], &ch, 1) == 1 && ch != '\n') number.push_back(ch);
    close(fds[0]);
    ASSERT_FALSE(number.empty());
    const std::string name = ":" + number;
    // The shared display's name is kept so it can be restored after the editor has connected.
    const std::string shared = getenv("DISPLAY");
    // The test's own connection makes a mapped 1200x600 top-level window on the new server to act
    // as the editor's parent.
    xcb_connection_t* c = xcb_connect(name.c_str(), nullptr);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const uint32_t top = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, top, screen->root, 0, 0, 1200, 600, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(c, top);
    // This round trip makes sure the create and map have reached the server before the editor is
    // handed the window id.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

    // DISPLAY names the private server only around create and set_parent, and it is restored
    // before the assertion can return.
    setenv("DISPLAY", name.c_str(), 1);
    ASSERT_TRUE(gui->create(p(), CLAP_WINDOW_API_X11, false));
    clap_window_t win{};
    win.api = CLAP_WINDOW_API_X11;
    win.x11 = top;
    const bool opened = gui->set_parent(p(), &win);
    setenv("DISPLAY", shared.c_str(), 1);
    ASSERT_TRUE(opened);
    run(40);
    // The one fd is the editor's connection to the private server.
    ASSERT_EQ(host.live_fds().size(), 1u);

    // The server is killed and reaped, and the test's own connection is dropped.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    xcb_disconnect(c);
    run(60);
    // The timer stays registered until destroy, but the fd is already gone.
    EXPECT_TRUE(host.live_fds().empty());  // the dead connection was given back
    EXPECT_EQ(host.live_timers().size(), 1u);
    EXPECT_FALSE(gui->show(p()));  // no window any more
    gui->destroy(p());
    EXPECT_TRUE(host.live_timers().empty());
}

// The test's connection as an XDND source: what the editor answers to a drag of `type`
// carrying `data`. Returns (accepted in the status reply, accepted in the finished message).
class DragSource {
  public:
    // A 1x1 unmapped window on the root serves as the drag source: it owns the selection and is
    // named as the source in each message.
    explicit DragSource(xcb_connection_t* c) : c_(c) {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        root_ = screen->root;
        window_ = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, root_, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    }
    ~DragSource() { xcb_destroy_window(c_, window_); }

    // Interns the atom, creating it when absent, with a blocking round trip.
    uint32_t atom(const char* name) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const uint32_t a = r->atom;
        std::free(r);
        return a;
    }
    // With an empty event mask the server delivers the message to the client that created the
    // target window. The checked request turns an error, such as a bad window, into a test failure
    // showing its code.
    void send(uint32_t target, const char* type, std::array<uint32_t, 5> d) {
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = target;
        m.type = atom(type);
        std::copy(d.begin(), d.end(), m.data.data32);
        xcb_generic_error_t* err =
            xcb_request_check(c_, xcb_send_event_checked(c_, 0, target, XCB_EVENT_MASK_NO_EVENT,
                                                         reinterpret_cast<const char*>(&m)));
        EXPECT_EQ(err, nullptr) << (err ? int(err->error_code) : 0);
        std::free(err);
    }
    // Answers a selection request with `data`; returns the last client message's data1 of
    // `type` seen meanwhile (-1: none).
    int64_t serve(const char* type, const std::string& data) {
        int64_t seen = -1;
        const uint32_t want = atom(type);
        while (xcb_generic_event_t* ev = xcb_poll_for_event(c_)) {
            // The high bit marks events sent with SendEvent; clearing it lets those match too.
            const uint8_t t = ev->response_type & 0x7F;
            if (t == XCB_CLIENT_MESSAGE) {
                const auto* m = reinterpret_cast<xcb_client_message_event_t*>(ev);
                // In XDND, bit 0 of this word means accepted; in XdndStatus, bit 1 asks for
                // further position messages.
                if (m->type == want) seen = m->data.data32[1];
            } else if (t == XCB_SELECTION_REQUEST) {
                const auto* r = reinterpret_cast<xcb_selection_request_event_t*>(ev);
                xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r->requestor, r->property, r->target,
                                    8, static_cast<uint32_t>(data.size()), data.data());
                xcb_selection_notify_event_t n{};
                n.response_type = XCB_SELECTION_NOTIFY;
                n.requestor = r->requestor;
                n.selection = r->selection;
                n.target = r->target;
                n.property = r->property;
                n.time = r->time;
                xcb_send_event(c_, 0, r->requestor, XCB_EVENT_MASK_NO_EVENT,
                               reinterpret_cast<const char*>(&n));
                xcb_flush(c_);
            }
            std::free(ev);
        }
        return seen;
    }
    uint32_t window() const { return window_; }
    uint32_t root() const { return root_; }

  private:
    xcb_connection_t* c_;
    uint32_t window_ = 0;
    uint32_t root_ = 0;
};

TEST_F(EditorWindow, DropsOfFilesAndTextAreTakenAndOtherTypesRefused) {
    ASSERT_TRUE(open());
    xcb_connection_t* c = x->connection();
    DragSource src(c);
    // Makes the source the owner of XdndSelection, so the editor's request for the drop data
    // reaches serve().
    xcb_set_selection_owner(c, src.window(), src.atom("XdndSelection"), XCB_CURRENT_TIME);
    struct Case {
        const char* type;
        std::string data;
        int64_t status, finished;
    };
    // Expected status 3 means accepted and asking for positions, and 2 means refused. Expected
    // finished 1 means accepted, and 0 means not.
    for (const Case& k : {Case{"text/uri-list", "file:///tmp/My%20Bass.preset\r\n", 3, 1},
                          Case{"text/plain;charset=utf-8", "# quillet preset\n", 3, 1},
                          Case{"image/png", "\x89PNG", 2, 0}}) {
        SCOPED_TRACE(k.type);
        const uint32_t target = child();
        // XDND version 5 sits in the top byte of the second word, and the offered type in the
        // third.
        src.send(target, "XdndEnter", {src.window(), 5u << 24, src.atom(k.type), 0, 0});
        // The root position packed as x << 16 | y, here 200, 200.
        src.send(target, "XdndPosition", {src.window(), 0, (200u << 16) | 200u, 0, 0});
        run(40);
        EXPECT_EQ(src.serve("XdndStatus", k.data), k.status);
        src.send(target, "XdndDrop", {src.window(), 0, 0, 0, 0});
        run(40);
        int64_t finished = src.serve("XdndFinished", k.data);
        run(40);
        // The finish may come only after the editor has read the served data on a later loop pass,
        // so the queue is checked once more.
        if (finished < 0) finished = src.serve("XdndFinished", k.data);
        EXPECT_EQ(finished, k.finished);
    }
    // The editor is still there and drawing.
    EXPECT_EQ(x->pixel(child(), 1119, 0), plate(1.0f, 1119, 0));
    gui->destroy(p());
}

TEST_F(EditorWindow, NegotiationAnswers) {
    // Only embedded X11 is supported, and X11 embedded is also the preferred answer.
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
    // The aspect hints are the 1x size, 1120:546.
    EXPECT_EQ(hints.aspect_ratio_width, 1120u);
    EXPECT_EQ(hints.aspect_ratio_height, 546u);
    ASSERT_TRUE(gui->create(p(), "x11", false));
    // At a host scale of 2, adjust_size maps 1120x546 to 1680x819, so the answer depends on the
    // scale set before it.
    ASSERT_TRUE(gui->set_scale(p(), 2.0));
    uint32_t w = 1120, h = 546;
    ASSERT_TRUE(gui->adjust_size(p(), &w, &h));
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(1680u, 819u));
    ASSERT_TRUE(gui->set_scale(p(), 1.0));
    struct Case {
        uint32_t w, h, sw, sh;
    };
    // At scale 1, sizes below 840x410 come out as 840x410 and sizes past 2240x1092 come out as
    // 2240x1092. Sizes between them come out at a step from the zoom list.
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
