#pragma once
// An X server for GUI tests and the host's side of the window system: Xvfb started on a free
// display (-displayfd) on first use and stopped when the test program ends, a top-level
// window to parent editors in, reading back window sizes and pixels, and pointer and key input
// through XTest. Tests call XDisplay::get() and skip when no Xvfb is installed.

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace clap_test {

class XDisplay {
  public:
    // The shared server and a connection to it (DISPLAY is set for the plug-in); null when
    // Xvfb cannot be started.
    static XDisplay* get();

    xcb_connection_t* connection() const { return c_; }
    const std::string& name() const { return name_; }
    pid_t pid() const { return pid_; }

    // A mapped top-level window of physical size w by h; destroyed by destroy_window.
    uint32_t make_parent(uint16_t w, uint16_t h);
    void destroy_window(uint32_t window);
    // The children of a window, in stacking order.
    std::vector<uint32_t> children(uint32_t window);
    // A window's size, none when it does not exist.
    std::optional<std::pair<uint32_t, uint32_t>> size(uint32_t window);
    // One pixel of a window as 0xRRGGBB.
    std::optional<uint32_t> pixel(uint32_t window, int16_t x, int16_t y);
    // XTest: pointer to (x, y) within `window`, button presses, key strokes by keysym.
    void move_pointer(uint32_t window, int16_t x, int16_t y);
    void button(uint8_t button, bool press);
    // Types the characters (keysyms found in the current keymap); false if one is missing.
    bool type_keysym(uint32_t keysym);
    void sync();

  private:
    XDisplay() = default;
    ~XDisplay();
    xcb_connection_t* c_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    std::string name_;
    pid_t pid_ = -1;
};

}  // namespace clap_test
