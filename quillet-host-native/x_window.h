#pragma once
// Our thin X11 window shell for an editor embedded in a host: a child window of the host's
// window on a connection of its own, whose events are read only when the owner pumps it (from
// the host's timer or when the connection's file descriptor is readable), so every callback
// runs on the thread that opened the window. It translates X events into WindowEvents, keys
// through xkbcommon (the user's layout, non-ASCII letters included), runs a 16 ms timer on
// each pump that is due, draws when a redraw was requested, and sets themed cursors.
// Main thread only; never starts a thread.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "quillet-model/cursor.h"
#include "quillet-model/modifiers.h"

struct xcb_connection_t;

namespace quillet::native {

class Presenter;

// The window's size: logical (physical divided by the scale) and physical pixels.
struct WindowInfo {
    double logical_width = 0.0;
    double logical_height = 0.0;
    uint32_t physical_width = 0;
    uint32_t physical_height = 0;
    double scale = 1.0;
};

// One window event, positions in physical pixels of the window.
struct WindowEvent {
    enum class Kind : uint8_t {
        PointerMoved,
        ButtonPressed,
        ButtonReleased,
        Wheel,
        PointerEntered,
        PointerLeft,
        Key,
        FocusIn,
        FocusOut,
        DragEntered,  // XDND: something draggable came over the window
        DragMoved,
        DragLeft,
        DroppedPaths,  // file paths from a text/uri-list drop
        DroppedText,   // a text drop
    };
    Kind kind = Kind::PointerMoved;
    double x = 0.0;
    double y = 0.0;
    Modifiers modifiers;
    uint8_t button = 0;     // X button number: 1 left, 2 middle, 3 right, 8 and up others
    double wheel_dx = 0.0;  // lines; positive dy is away from the user
    double wheel_dy = 0.0;
    bool wheel_in_pixels = false;
    std::string key_name;            // the typed characters, else the named key's name, else empty
    bool pressed = false;            // Key
    std::vector<std::string> paths;  // DroppedPaths
    std::string text;                // DroppedText
};

enum class EventStatus : uint8_t { Ignored, Captured, AcceptDrop };

// What the shell calls, on the opening thread.
class WindowHandler {
  public:
    virtual ~WindowHandler() = default;
    // Paints and presents; an error is reported once and the next redraw retries.
    virtual std::expected<void, std::string> draw() = 0;
    // The window system lost the surface's contents.
    virtual void damage() = 0;
    virtual void resized(const WindowInfo& info) = 0;
    virtual EventStatus on_event(const WindowEvent& event) = 0;
    virtual void on_timer() = 0;
    // Whether a press should take the keyboard focus (a text field is open).
    virtual bool wants_keyboard() { return false; }
};

class XWindow {
  public:
    using Builder =
        std::function<std::expected<std::unique_ptr<WindowHandler>, std::string>(XWindow&)>;

    // Connects to the display ($DISPLAY), checks the parent, creates and maps a child window
    // of logical size w by h at `scale`, then runs `builder` on this thread to make the
    // handler. Errors: the parent id is 0 or does not exist, no display, an unsupported
    // screen, or the builder's error.
    static std::expected<std::unique_ptr<XWindow>, std::string> open(uint64_t parent,
                                                                     const std::string& title,
                                                                     double width, double height,
                                                                     double scale,
                                                                     const Builder& builder);
    ~XWindow();
    XWindow(const XWindow&) = delete;
    XWindow& operator=(const XWindow&) = delete;

    // The connection's file descriptor, for the host's event loop.
    int fd() const;
    uint32_t id() const { return window_; }
    xcb_connection_t* connection() const { return c_; }
    uint8_t depth() const { return depth_; }
    WindowInfo info() const;

    void show();
    void hide();
    // Asks for a new logical size; `resized` follows when the server confirms it.
    void resize(double width, double height);
    void set_cursor(Cursor kind);
    void request_redraw() { redraw_requested_ = true; }
    bool redraw_requested() const { return redraw_requested_; }

    // Handles every pending event, runs the 16 ms timer when due, then draws if a redraw was
    // requested. Returns false once the connection is gone (the window is dead for good).
    bool pump();
    // Whether the connection still works and the window still exists.
    bool alive() const;
    // Draws performed (presents attempted) since opening.
    uint64_t draws() const { return draws_; }

  private:
    XWindow() = default;
    void handle(const void* generic_event);
    void key_event(const void* key_event, bool pressed);
    void ensure_xkb();
    void xdnd_message(const void* client_message);
    void xdnd_data(const void* selection_notify);
    void xdnd_reply(uint32_t type_atom, uint32_t d1, uint32_t d2, uint32_t d3, uint32_t d4);
    uint32_t atom(const char* name);

    xcb_connection_t* c_ = nullptr;
    uint32_t window_ = 0;
    uint32_t root_ = 0;
    uint8_t depth_ = 24;
    double scale_ = 1.0;
    uint32_t width_ = 0;  // physical
    uint32_t height_ = 0;
    bool destroyed_ = false;  // the server destroyed the window (its parent went away)
    bool redraw_requested_ = false;
    bool draw_failing_ = false;
    double last_timer_ms_ = -1.0;
    uint64_t draws_ = 0;
    Cursor cursor_ = Cursor::Default;
    struct Xkb;
    std::unique_ptr<Xkb> xkb_;
    void* cursor_ctx_ = nullptr;
    std::vector<uint32_t> cursors_;  // per cursor kind, 0 until loaded
    std::unique_ptr<WindowHandler> handler_;

    // XDND (version 5) as a drop target: the source, the type we asked for (0: none we take)
    // and where the pointer was, in window pixels.
    struct Atoms {
        uint32_t aware, enter, position, status, leave, drop, finished, selection, action_copy,
            type_list, uri_list, text_utf8, text_plain, utf8_string, property;
    } atoms_{};
    uint32_t drag_source_ = 0;
    uint32_t drag_type_ = 0;
    double drag_x_ = 0.0;
    double drag_y_ = 0.0;
};

// Milliseconds since a process-wide origin taken on first use.
double now_ms();

}  // namespace quillet::native
