/*
 * Starts one private Xvfb server per process, connects to it with xcb, and gives tests small
 * helpers. These make top-level windows, read the window tree, geometry and single pixels, and
 * fake pointer, button and key input through XTEST. get creates the server on first use and caches
 * it in g_display; g_tried makes a failed start final, so later calls return null without
 * retrying. Each helper that changes server state ends with sync, so the server has handled the
 * request before the test queries it. An atexit handler deletes the display, which disconnects and
 * then stops and reaps the server.
 */
#include "tests/support/x_display.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

extern char** environ;

namespace clap_test {

namespace {

// Owned through atexit rather than by a static object, so the server is stopped while the process
// exit handlers run.
std::unique_ptr<XDisplay, void (*)(XDisplay*)>* g_display = nullptr;
bool g_tried = false;

}  // namespace

// Disconnects first, then terminates the server and waits for it so no zombie remains.
XDisplay::~XDisplay() {
    if (c_ != nullptr) xcb_disconnect(c_);
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
}

XDisplay* XDisplay::get() {
    // A second call returns the cached display or, after a failed start, null.
    if (g_tried) return g_display != nullptr ? g_display->get() : nullptr;
    g_tried = true;
    int fds[2];
    if (pipe(fds) != 0) return nullptr;
    // With -displayfd, Xvfb writes its chosen display number and a newline to this descriptor.
    const std::string fd_text = std::to_string(fds[1]);
    // -terminate: the server ends with its last client, so a test program that dies without
    // running its exit handlers leaves no server behind.
    const char* argv[] = {"Xvfb",         "-displayfd", fd_text.c_str(), "-screen",    "0",
                          "2560x1440x24", "-nolisten",  "tcp",           "-terminate", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child does not need the read end; stderr goes to /dev/null to keep the server's log out
    // of test output.
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Closing the parent's write end makes read see end-of-file if the server dies without writing
    // a number.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return nullptr;
    }
    std::string number;
    char ch;
    while (read(fds[0], &ch, 1) == 1 && ch != '\n') number.push_back(ch);
    close(fds[0]);
    // The object is made before the number is checked so that deleting it also terminates and
    // reaps the spawned server.
    auto* d = new XDisplay();
    d->pid_ = pid;
    if (number.empty()) {
        delete d;
        return nullptr;
    }
    d->name_ = ":" + number;
    // Code that connects to the default display, such as a plug-in's editor, then reaches this
    // server.
    setenv("DISPLAY", d->name_.c_str(), 1);
    d->c_ = xcb_connect(d->name_.c_str(), nullptr);
    if (xcb_connection_has_error(d->c_)) {
        delete d;
        return nullptr;
    }
    // Uses the first screen, the only one started with -screen 0.
    d->screen_ = xcb_setup_roots_iterator(xcb_get_setup(d->c_)).data;
    g_display =
        new std::unique_ptr<XDisplay, void (*)(XDisplay*)>(d, [](XDisplay* x) { delete x; });
    std::atexit([] {
        delete g_display;
        g_display = nullptr;
    });
    return d;
}

uint32_t XDisplay::make_parent(uint16_t w, uint16_t h) {
    const uint32_t id = xcb_generate_id(c_);
    // Values must follow the ascending bit order of the mask: back pixel first, then override
    // redirect.
    const uint32_t values[] = {screen_->white_pixel, 1 /* override redirect */};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, id, screen_->root, 0, 0, w, h, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(c_, id);
    // The round trip ensures the window is mapped before the caller uses it.
    sync();
    return id;
}

void XDisplay::destroy_window(uint32_t window) {
    xcb_destroy_window(c_, window);
    sync();
}

std::vector<uint32_t> XDisplay::children(uint32_t window) {
    std::vector<uint32_t> out;
    // A null reply, for example for a window that no longer exists, gives an empty list.
    xcb_query_tree_reply_t* r = xcb_query_tree_reply(c_, xcb_query_tree(c_, window), nullptr);
    if (r == nullptr) return out;
    const xcb_window_t* kids = xcb_query_tree_children(r);
    out.assign(kids, kids + xcb_query_tree_children_length(r));
    std::free(r);
    return out;
}

std::optional<std::pair<uint32_t, uint32_t>> XDisplay::size(uint32_t window) {
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr);
    if (g == nullptr) return std::nullopt;
    std::pair<uint32_t, uint32_t> s{g->width, g->height};
    std::free(g);
    return s;
}

std::optional<uint32_t> XDisplay::pixel(uint32_t window, int16_t x, int16_t y) {
    xcb_get_image_reply_t* r = xcb_get_image_reply(
        c_, xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, x, y, 1, 1, 0xFFFFFFFFu), nullptr);
    if (r == nullptr) return std::nullopt;
    uint32_t word = 0;
    if (xcb_get_image_data_length(r) >= 4) std::memcpy(&word, xcb_get_image_data(r), 4);
    std::free(r);
    // Only the low 24 bits are kept, matching the 24-bit depth the server was started with.
    return word & 0xFFFFFFu;
}

void XDisplay::move_pointer(uint32_t window, int16_t x, int16_t y) {
    // XTEST motion with the root window takes root coordinates, so the point is first translated
    // from the window.
    xcb_translate_coordinates_reply_t* t = xcb_translate_coordinates_reply(
        c_, xcb_translate_coordinates(c_, window, screen_->root, x, y), nullptr);
    if (t == nullptr) return;
    xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen_->root, t->dst_x,
                        t->dst_y, 0);
    std::free(t);
    sync();
}

void XDisplay::button(uint8_t b, bool press) {
    // The press or release happens wherever the pointer currently is.
    xcb_test_fake_input(c_, press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, b, XCB_CURRENT_TIME,
                        XCB_NONE, 0, 0, 0);
    sync();
}

bool XDisplay::type_keysym(uint32_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(c_);
    const uint8_t lo = setup->min_keycode, hi = setup->max_keycode;
    xcb_get_keyboard_mapping_reply_t* m = xcb_get_keyboard_mapping_reply(
        c_, xcb_get_keyboard_mapping(c_, lo, static_cast<uint8_t>(hi - lo + 1)), nullptr);
    if (m == nullptr) return false;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(m);
    const int per = m->keysyms_per_keycode;
    int code = -1;
    bool shifted = false;
    // Only the first two columns of each keycode are searched: column 0 is unshifted and column 1
    // needs Shift. The first keycode that matches wins.
    for (int k = 0; k <= hi - lo && code < 0; ++k) {
        for (int l = 0; l < std::min(per, 2); ++l) {
            if (syms[k * per + l] == keysym) {
                code = lo + k;
                shifted = l == 1;
                break;
            }
        }
    }
    std::free(m);
    // A keysym missing from the keymap is reported as false, and no input is sent.
    if (code < 0) return false;
    constexpr uint8_t kShift = 50;  // Shift_L on the default keymap
    if (shifted)
        xcb_test_fake_input(c_, XCB_KEY_PRESS, kShift, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c_, XCB_KEY_PRESS, static_cast<uint8_t>(code), XCB_CURRENT_TIME, XCB_NONE,
                        0, 0, 0);
    xcb_test_fake_input(c_, XCB_KEY_RELEASE, static_cast<uint8_t>(code), XCB_CURRENT_TIME, XCB_NONE,
                        0, 0, 0);
    if (shifted)
        xcb_test_fake_input(c_, XCB_KEY_RELEASE, kShift, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync();
    return true;
}

void XDisplay::sync() {
    // GetInputFocus needs a reply, so waiting for it means the server has handled every earlier
    // request.
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
}

}  // namespace clap_test
