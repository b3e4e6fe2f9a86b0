/*
 * Creates an X child window inside a caller-given parent over XCB, turns its X events into
 * WindowEvents for the handler the builder returns, and acts as an XDND version 5 drop target for
 * files and text. open validates the parent and size and builds the window, then calls the builder
 * before mapping, so the handler exists before any event arrives. The owner waits on fd() and
 * calls pump(), which drains events through handle, fires on_timer at most once per 16 ms and
 * draws when a redraw was requested, as each Expose does. Sizes are kept in device pixels; info()
 * divides them by the scale for layout units.
 */
#include "quillet-host-native/x_window.h"

#include <xcb/xcb.h>
#include <xcb/xcb_cursor.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace quillet::native {

// Milliseconds on the steady clock since the first call, which sets the static origin, so the
// first call returns about 0 and later values never go backwards.
double now_ms() {
    static const auto origin = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - origin)
        .count();
}

namespace {

// Minimum gap between two on_timer calls made by pump.
constexpr double kTimerMs = 16.0;

// X cursor names per framework cursor kind; the first the theme has wins.
constexpr std::array<std::array<const char*, 2>, 8> kCursorNames = {{
    {"left_ptr", nullptr},
    {"hand2", "hand1"},
    {"closedhand", "grabbing"},
    {"v_double_arrow", nullptr},
    {"h_double_arrow", nullptr},
    {"bd_double_arrow", "size_bdiag"},
    {"fd_double_arrow", "size_fdiag"},
    {"text", "xterm"},
}};

// Mod1 is taken as Alt, and command copies control, so a binding on command answers to Control
// here.
Modifiers modifiers_of(uint16_t state) {
    Modifiers m;
    m.shift = (state & XCB_MOD_MASK_SHIFT) != 0;
    m.control = (state & XCB_MOD_MASK_CONTROL) != 0;
    m.alt = (state & XCB_MOD_MASK_1) != 0;
    m.command = m.control;
    return m;
}

// The named keys the editor knows, by keysym.
std::string_view named_key(xkb_keysym_t sym) {
    // Keypad variants share the main key's name; every other keysym gives an empty view, and
    // key_event then falls back to the key's text.
    switch (sym) {
        case XKB_KEY_Return:
        case XKB_KEY_KP_Enter:
            return "Enter";
        case XKB_KEY_Escape:
            return "Escape";
        case XKB_KEY_BackSpace:
            return "Backspace";
        case XKB_KEY_Delete:
        case XKB_KEY_KP_Delete:
            return "Delete";
        case XKB_KEY_Tab:
        case XKB_KEY_ISO_Left_Tab:
            return "Tab";
        case XKB_KEY_Up:
        case XKB_KEY_KP_Up:
            return "ArrowUp";
        case XKB_KEY_Down:
        case XKB_KEY_KP_Down:
            return "ArrowDown";
        case XKB_KEY_Left:
        case XKB_KEY_KP_Left:
            return "ArrowLeft";
        case XKB_KEY_Right:
        case XKB_KEY_KP_Right:
            return "ArrowRight";
        case XKB_KEY_Home:
        case XKB_KEY_KP_Home:
            return "Home";
        case XKB_KEY_End:
        case XKB_KEY_KP_End:
            return "End";
        case XKB_KEY_Prior:
        case XKB_KEY_KP_Prior:
            return "PageUp";
        case XKB_KEY_Next:
        case XKB_KEY_KP_Next:
            return "PageDown";
        case XKB_KEY_Shift_L:
        case XKB_KEY_Shift_R:
            return "Shift";
        case XKB_KEY_Control_L:
        case XKB_KEY_Control_R:
            return "Control";
        case XKB_KEY_Alt_L:
        case XKB_KEY_Alt_R:
            return "Alt";
        case XKB_KEY_Meta_L:
        case XKB_KEY_Meta_R:
        case XKB_KEY_Super_L:
        case XKB_KEY_Super_R:
            return "Meta";
        case XKB_KEY_Caps_Lock:
            return "CapsLock";
        case XKB_KEY_ISO_Level3_Shift:
        case XKB_KEY_Mode_switch:
            return "AltGraph";
        default:
            return {};
    }
}

void log_line(const std::string& message) {
    std::fprintf(stderr, "quillet: %s\n", message.c_str());
}

}  // namespace

// Owns the xkbcommon objects and unrefs them in reverse order of creation; any of them may stay
// null when setup fails part way.
struct XWindow::Xkb {
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* state = nullptr;
    ~Xkb() {
        if (state != nullptr) xkb_state_unref(state);
        if (keymap != nullptr) xkb_keymap_unref(keymap);
        if (context != nullptr) xkb_context_unref(context);
    }
};

// Every failure returns a message. Because w owns the connection and the window from the moment
// they exist, its destructor releases them on each early return.
std::expected<std::unique_ptr<XWindow>, std::string> XWindow::open(uint64_t parent,
                                                                   const std::string& title,
                                                                   double width, double height,
                                                                   double scale,
                                                                   const Builder& builder) {
    // Zero and ids wider than 32 bits cannot be X window ids, which are 32-bit values.
    if (parent == 0 || parent > 0xFFFFFFFFu)
        return std::unexpected("parent window id " + std::to_string(parent) +
                               " is not an X window");
    // The negated comparison also catches NaN, so NaN, zero, negative and infinite scales all
    // become 1.0.
    if (!(scale > 0.0) || !std::isfinite(scale)) scale = 1.0;
    // Pixel size is the logical size times the scale, rounded, so 1120×546 at 1.5 gives 1680×819.
    // It must be 1 to 32767 because X window sizes are 16-bit, and NaN fails the negated test too.
    const double pw = std::round(width * scale), ph = std::round(height * scale);
    if (!(pw >= 1.0 && ph >= 1.0 && pw <= 32767.0 && ph <= 32767.0))
        return std::unexpected(std::string("window size out of range"));

    std::unique_ptr<XWindow> w(new XWindow());
    int screen_number = 0;
    w->c_ = xcb_connect(nullptr, &screen_number);
    // On failure xcb_connect returns an errored connection object rather than null, and that
    // object must still be disconnected; c_ is then cleared so the destructor does nothing.
    if (w->c_ == nullptr || xcb_connection_has_error(w->c_)) {
        if (w->c_ != nullptr) xcb_disconnect(w->c_);
        w->c_ = nullptr;
        return std::unexpected(std::string("cannot connect to the X display"));
    }
    xcb_connection_t* c = w->c_;
    const auto parent_id = static_cast<xcb_window_t>(parent);
    // The geometry round trip both proves the parent exists and yields its root; XCB replies are
    // malloc'd, hence free.
    xcb_get_geometry_reply_t* geom =
        xcb_get_geometry_reply(c, xcb_get_geometry(c, parent_id), nullptr);
    if (geom == nullptr) {
        char hex[32];
        std::snprintf(hex, sizeof hex, "0x%x", parent_id);
        return std::unexpected("parent window " + std::string(hex) + " does not exist");
    }
    w->root_ = geom->root;
    std::free(geom);

    xcb_screen_t* screen = nullptr;
    // Picks the screen whose root matches the parent's root; only 24- and 32-bit roots are
    // accepted.
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it)) {
        if (it.data->root == w->root_) screen = it.data;
    }
    if (screen == nullptr) return std::unexpected(std::string("the parent's screen was not found"));
    if (screen->root_depth != 24 && screen->root_depth != 32)
        return std::unexpected("X screens of depth " + std::to_string(screen->root_depth) +
                               " are not supported");
    // The child is always 24 bits deep, whatever the root depth.
    w->depth_ = 24;
    w->scale_ = scale;
    w->width_ = static_cast<uint32_t>(pw);
    w->height_ = static_cast<uint32_t>(ph);

    // A 24-bit visual: the root's when it has that depth, else the first one of depth 24.
    xcb_visualid_t visual = screen->root_visual;
    // On a 32-bit root the root visual is 32-bit, so the first visual of the first allowed depth
    // of 24 is taken instead; a depth entry without visuals leaves visual at 0 and the search goes
    // on.
    if (screen->root_depth != 24) {
        visual = 0;
        for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem && visual == 0;
             xcb_depth_next(&d)) {
            if (d.data->depth != 24) continue;
            auto v = xcb_depth_visuals_iterator(d.data);
            if (v.rem) visual = v.data->visual_id;
        }
        if (visual == 0) return std::unexpected(std::string("no 24-bit visual on the screen"));
    }

    w->window_ = xcb_generate_id(c);
    const uint32_t mask =
        XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP;
    // A window whose visual differs from its parent's needs its own colormap and an explicit
    // border pixel, or X answers BadMatch.
    const xcb_colormap_t colormap = xcb_generate_id(c);
    xcb_create_colormap(c, XCB_COLORMAP_ALLOC_NONE, colormap, screen->root, visual);
    // Values must follow the ascending bit order of mask: background, border, event mask,
    // colormap.
    const uint32_t values[] = {
        0x000000,
        0,
        XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_POINTER_MOTION |
            XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_KEY_PRESS |
            XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW |
            XCB_EVENT_MASK_FOCUS_CHANGE,
        colormap,
    };
    // The checked variant reports a creation error here, synchronously, instead of as an error
    // event later.
    xcb_generic_error_t* err = xcb_request_check(
        c, xcb_create_window_checked(c, 24, w->window_, parent_id, 0, 0,
                                     static_cast<uint16_t>(w->width_),
                                     static_cast<uint16_t>(w->height_), 0,
                                     XCB_WINDOW_CLASS_INPUT_OUTPUT, visual, mask, values));
    xcb_free_colormap(c, colormap);
    if (err != nullptr) {
        std::free(err);
        // Cleared so the destructor does not destroy a window that never existed.
        w->window_ = 0;
        return std::unexpected(std::string("the child window could not be created"));
    }
    // The title goes into WM_NAME as 8-bit STRING data.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w->window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(title.size()), title.data());

    // A drop target for files and text (XDND version 5).
    w->atoms_ = {
        w->atom("XdndAware"),    w->atom("XdndEnter"),     w->atom("XdndPosition"),
        w->atom("XdndStatus"),   w->atom("XdndLeave"),     w->atom("XdndDrop"),
        w->atom("XdndFinished"), w->atom("XdndSelection"), w->atom("XdndActionCopy"),
        w->atom("XdndTypeList"), w->atom("text/uri-list"), w->atom("text/plain;charset=utf-8"),
        w->atom("text/plain"),   w->atom("UTF8_STRING"),   w->atom("QUILLET_DROP")};
    // The XdndAware property announces the highest XDND version this window speaks.
    const uint32_t xdnd_version = 5;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w->window_, w->atoms_.aware, XCB_ATOM_ATOM, 32, 1,
                        &xdnd_version);

    xcb_cursor_context_t* ctx = nullptr;
    // Without a cursor context, set_cursor does nothing; each cursors_ slot starts at 0, meaning
    // not loaded yet.
    if (xcb_cursor_context_new(c, screen, &ctx) >= 0) w->cursor_ctx_ = ctx;
    w->cursors_.assign(kCursorNames.size(), 0);

    // The builder sees the finished window before it is mapped; when the builder fails, the
    // destructor tears down the window and the connection.
    auto handler = builder(*w);
    if (!handler) return std::unexpected(handler.error());
    w->handler_ = std::move(*handler);
    xcb_map_window(c, w->window_);
    xcb_flush(c);
    // After the flush has sent every request, a connection broken by any of them shows up here.
    if (xcb_connection_has_error(c)) return std::unexpected(std::string("the X connection broke"));
    return w;
}

XWindow::~XWindow() {
    // The handler (and its presenter) goes before the window and the connection.
    handler_.reset();
    // Cursors and the window are freed only over a working connection, and the window only if no
    // DestroyNotify reported it gone; the cursor context and the connection are always released.
    if (c_ == nullptr) return;
    if (!xcb_connection_has_error(c_)) {
        for (uint32_t cur : cursors_)
            if (cur != 0) xcb_free_cursor(c_, cur);
        if (window_ != 0 && !destroyed_) xcb_destroy_window(c_, window_);
        xcb_flush(c_);
    }
    if (cursor_ctx_ != nullptr)
        xcb_cursor_context_free(static_cast<xcb_cursor_context_t*>(cursor_ctx_));
    xcb_disconnect(c_);
}

// Returns -1 without a connection; otherwise the socket the owner waits on before calling pump.
int XWindow::fd() const {
    return c_ != nullptr ? xcb_get_file_descriptor(c_) : -1;
}

WindowInfo XWindow::info() const {
    // Logical size is pixels divided by scale: 1680 / 1.5 = 1120.
    return {width_ / scale_, height_ / scale_, width_, height_, scale_};
}

bool XWindow::alive() const {
    return c_ != nullptr && !xcb_connection_has_error(c_) && !destroyed_;
}

void XWindow::show() {
    if (!alive()) return;
    xcb_map_window(c_, window_);
    xcb_flush(c_);
}

void XWindow::hide() {
    if (!alive()) return;
    xcb_unmap_window(c_, window_);
    xcb_flush(c_);
}

// Uses the same rounding and range as open and ignores sizes outside that range. width_ and
// height_ change only when the ConfigureNotify arrives in handle.
void XWindow::resize(double width, double height) {
    if (!alive()) return;
    const double pw = std::round(width * scale_), ph = std::round(height * scale_);
    if (!(pw >= 1.0 && ph >= 1.0 && pw <= 32767.0 && ph <= 32767.0)) return;
    const uint32_t v[] = {static_cast<uint32_t>(pw), static_cast<uint32_t>(ph)};
    xcb_configure_window(c_, window_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, v);
    xcb_flush(c_);
}

void XWindow::set_cursor(Cursor kind) {
    // An unknown kind falls back to slot 0, the default arrow.
    auto k = static_cast<std::size_t>(kind);
    if (k >= kCursorNames.size()) k = 0;
    if (!alive() || cursor_ctx_ == nullptr) return;
    // Each cursor is loaded once per kind, trying its names in order. When the theme has none, the
    // slot stays 0 and the cursor attribute becomes None, which shows the parent's cursor; loading
    // is then tried again next time.
    if (cursors_[k] == 0) {
        auto* ctx = static_cast<xcb_cursor_context_t*>(cursor_ctx_);
        for (const char* name : kCursorNames[k]) {
            if (name == nullptr) break;
            const xcb_cursor_t cur = xcb_cursor_load_cursor(ctx, name);
            if (cur != XCB_CURSOR_NONE) {
                cursors_[k] = cur;
                break;
            }
        }
    }
    const uint32_t v = cursors_[k];
    xcb_change_window_attributes(c_, window_, XCB_CW_CURSOR, &v);
    xcb_flush(c_);
}

void XWindow::ensure_xkb() {
    // Runs only once: xkb_ is set even when the extension or keymap setup fails, which leaves
    // state null and key names empty from then on.
    if (xkb_) return;
    auto x = std::make_unique<Xkb>();
    if (xkb_x11_setup_xkb_extension(
            c_, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
            XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr)) {
        x->context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        const int32_t device = xkb_x11_get_core_keyboard_device_id(c_);
        if (x->context != nullptr && device >= 0) {
            x->keymap =
                xkb_x11_keymap_new_from_device(x->context, c_, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
            if (x->keymap != nullptr)
                x->state = xkb_x11_state_new_from_device(x->keymap, c_, device);
        }
    }
    xkb_ = std::move(x);
}

void XWindow::key_event(const void* raw, bool pressed) {
    const auto* ev = static_cast<const xcb_key_press_event_t*>(raw);
    ensure_xkb();
    WindowEvent e;
    e.kind = WindowEvent::Kind::Key;
    e.pressed = pressed;
    e.modifiers = modifiers_of(ev->state);
    // Without an xkb state the event still goes out, with modifiers but no key name.
    if (xkb_->state != nullptr) {
        // The core event carries the modifiers and the layout group in effect.
        xkb_state_update_mask(xkb_->state, ev->state & 0xFF, 0, 0, 0, 0, (ev->state >> 13) & 3);
        // detail is the X keycode.
        const xkb_keysym_t sym = xkb_state_key_get_one_sym(xkb_->state, ev->detail);
        const std::string_view named = named_key(sym);
        if (!named.empty()) {
            e.key_name = named;
        } else {
            char buf[64];
            // The result is the text length without the terminating NUL; a value of 64 or more
            // means the text was cut short, and such text is not used.
            const int n = xkb_state_key_get_utf8(xkb_->state, ev->detail, buf, sizeof buf);
            // Control characters are no text: they come from shortcuts, not typing.
            if (n > 0 && n < static_cast<int>(sizeof buf) &&
                static_cast<unsigned char>(buf[0]) >= 0x20 && buf[0] != 0x7F)
                e.key_name.assign(buf, static_cast<std::size_t>(n));
        }
    }
    handler_->on_event(e);
}

void XWindow::handle(const void* generic) {
    const auto* ge = static_cast<const xcb_generic_event_t*>(generic);
    // The top bit marks events sent by another client, as XDND messages are, so it is masked off
    // to handle them alike.
    const uint8_t type = ge->response_type & 0x7F;
    switch (type) {
        case 0:  // an error of a request that checked nothing: a window gone meanwhile
            break;
        case XCB_EXPOSE:
            handler_->damage();
            // The draw happens in pump after all queued events, so several exposures cost one
            // draw.
            redraw_requested_ = true;
            break;
        case XCB_CONFIGURE_NOTIFY: {
            const auto* ev = reinterpret_cast<const xcb_configure_notify_event_t*>(ge);
            // Only this window's own configure counts. A zero width or height is stored but not
            // reported.
            if (ev->window != window_) break;
            if (ev->width != width_ || ev->height != height_) {
                width_ = ev->width;
                height_ = ev->height;
                if (width_ > 0 && height_ > 0) handler_->resized(info());
            }
            break;
        }
        case XCB_DESTROY_NOTIFY: {
            const auto* ev = reinterpret_cast<const xcb_destroy_notify_event_t*>(ge);
            // From here on alive() is false, and pump no longer times or draws.
            if (ev->window == window_) destroyed_ = true;
            break;
        }
        case XCB_MOTION_NOTIFY: {
            const auto* ev = reinterpret_cast<const xcb_motion_notify_event_t*>(ge);
            WindowEvent e;
            e.kind = WindowEvent::Kind::PointerMoved;
            // Window-relative pixels; Translator turns them into layout units.
            e.x = ev->event_x;
            e.y = ev->event_y;
            e.modifiers = modifiers_of(ev->state);
            handler_->on_event(e);
            break;
        }
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE: {
            const auto* ev = reinterpret_cast<const xcb_button_press_event_t*>(ge);
            const bool press = type == XCB_BUTTON_PRESS;
            WindowEvent e;
            e.x = ev->event_x;
            e.y = ev->event_y;
            e.modifiers = modifiers_of(ev->state);
            // Buttons 4 to 7 are the wheel (up, down, left and right), one step each: button 4
            // gives wheel_dy +1 and button 6 gives wheel_dx −1.
            if (ev->detail >= 4 && ev->detail <= 7) {
                if (!press) break;  // a wheel step is one press and its release
                e.kind = WindowEvent::Kind::Wheel;
                if (ev->detail == 4) e.wheel_dy = 1.0;
                if (ev->detail == 5) e.wheel_dy = -1.0;
                if (ev->detail == 6) e.wheel_dx = -1.0;
                if (ev->detail == 7) e.wheel_dx = 1.0;
                handler_->on_event(e);
                break;
            }
            e.kind = press ? WindowEvent::Kind::ButtonPressed : WindowEvent::Kind::ButtonReleased;
            e.button = ev->detail;
            handler_->on_event(e);
            // A click may have opened a text field: it gets the keyboard.
            if (handler_->wants_keyboard()) {
                // Uses the button event's time, and focus reverts to the parent if this window
                // becomes unviewable.
                xcb_set_input_focus(c_, XCB_INPUT_FOCUS_PARENT, window_, ev->time);
                xcb_flush(c_);
            }
            break;
        }
        case XCB_ENTER_NOTIFY:
        case XCB_LEAVE_NOTIFY: {
            const auto* ev = reinterpret_cast<const xcb_enter_notify_event_t*>(ge);
            WindowEvent e;
            e.kind = type == XCB_ENTER_NOTIFY ? WindowEvent::Kind::PointerEntered
                                              : WindowEvent::Kind::PointerLeft;
            e.x = ev->event_x;
            e.y = ev->event_y;
            // A leave into a child or during a grab is no leave of the editor.
            if (type == XCB_LEAVE_NOTIFY && ev->detail == XCB_NOTIFY_DETAIL_INFERIOR) break;
            // Enter events still go out, though Translator makes no input of them.
            handler_->on_event(e);
            break;
        }
        case XCB_FOCUS_IN:
        case XCB_FOCUS_OUT: {
            const auto* ev = reinterpret_cast<const xcb_focus_in_event_t*>(ge);
            // Focus changes caused by grabs, such as an open menu, are not reported.
            if (ev->mode == XCB_NOTIFY_MODE_GRAB || ev->mode == XCB_NOTIFY_MODE_UNGRAB) break;
            WindowEvent e;
            e.kind =
                type == XCB_FOCUS_IN ? WindowEvent::Kind::FocusIn : WindowEvent::Kind::FocusOut;
            handler_->on_event(e);
            break;
        }
        case XCB_CLIENT_MESSAGE:
            xdnd_message(ge);
            break;
        case XCB_SELECTION_NOTIFY:
            xdnd_data(ge);
            break;
        case XCB_KEY_PRESS:
            key_event(ge, true);
            break;
        case XCB_KEY_RELEASE:
            key_event(ge, false);
            break;
        default:
            break;
    }
}

// One round trip per call; the atom is created if missing, and 0 stands for a failed request.
uint32_t XWindow::atom(const char* name) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
        c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const uint32_t a = r != nullptr ? r->atom : 0;
    std::free(r);
    return a;
}

void XWindow::xdnd_reply(uint32_t type_atom, uint32_t d1, uint32_t d2, uint32_t d3, uint32_t d4) {
    // Nothing is sent when no drag is in progress.
    if (drag_source_ == 0) return;
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = drag_source_;
    m.type = type_atom;
    // XDND puts the target window in the first data word.
    m.data.data32[0] = window_;
    m.data.data32[1] = d1;
    m.data.data32[2] = d2;
    m.data.data32[3] = d3;
    m.data.data32[4] = d4;
    // An empty event mask sends the message to the client that created the source window.
    xcb_send_event(c_, 0, drag_source_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
    xcb_flush(c_);
}

void XWindow::xdnd_message(const void* raw) {
    const auto* m = static_cast<const xcb_client_message_event_t*>(raw);
    // XDND messages use 32-bit data; other formats are ignored.
    if (m->format != 32) return;
    const uint32_t* d = m->data.data32;
    if (m->type == atoms_.enter) {
        // In XdndEnter, d[0] is the source, bit 0 of d[1] says the type list is longer than three,
        // and d[2] to d[4] hold up to three types, with unused ones 0.
        drag_source_ = d[0];
        std::vector<uint32_t> types(d + 2, d + 5);
        if ((d[1] & 1u) != 0) {  // more than three types: the list is on the source
            xcb_get_property_reply_t* r = xcb_get_property_reply(
                c_, xcb_get_property(c_, 0, drag_source_, atoms_.type_list, XCB_ATOM_ATOM, 0, 64),
                nullptr);
            if (r != nullptr) {
                const auto* a = static_cast<const uint32_t*>(xcb_get_property_value(r));
                // Asks for 64 long words, so at most 64 types; the value length is in bytes, four
                // per atom.
                types.assign(a, a + xcb_get_property_value_length(r) / 4);
                std::free(r);
            }
        }
        // Files first, then text; anything else is refused.
        drag_type_ = 0;
        for (uint32_t want :
             {atoms_.uri_list, atoms_.text_utf8, atoms_.utf8_string, atoms_.text_plain}) {
            // The outer order sets priority: the first wanted type the source offers wins, and
            // zero atoms from failed interns never match.
            for (uint32_t t : types)
                if (t == want && want != 0 && drag_type_ == 0) drag_type_ = want;
        }
        WindowEvent e;
        e.kind = WindowEvent::Kind::DragEntered;
        handler_->on_event(e);
    } else if (m->type == atoms_.position) {
        if (d[0] != drag_source_) return;
        // In XdndPosition, d[2] packs the root x in its high 16 bits and y in its low 16, so
        // 0x00640032 is (100, 50), which is then translated into window coordinates.
        const int16_t rx = static_cast<int16_t>(d[2] >> 16),
                      ry = static_cast<int16_t>(d[2] & 0xFFFF);
        xcb_translate_coordinates_reply_t* t = xcb_translate_coordinates_reply(
            c_, xcb_translate_coordinates(c_, root_, window_, rx, ry), nullptr);
        if (t != nullptr) {
            // If the translation fails, the previous drag position is reused.
            drag_x_ = t->dst_x;
            drag_y_ = t->dst_y;
            std::free(t);
        }
        WindowEvent e;
        e.kind = WindowEvent::Kind::DragMoved;
        e.x = drag_x_;
        e.y = drag_y_;
        // The handler sees the move only when a type was chosen. Status word 3 sets both accept
        // and keep-sending-positions, while 2 refuses but still asks for positions; the copy
        // action goes in the last word only on acceptance, and the zero middle words mean no
        // rectangle.
        const bool accept = drag_type_ != 0 && handler_->on_event(e) == EventStatus::AcceptDrop;
        xdnd_reply(atoms_.status, accept ? 3u : 2u, 0, 0, accept ? atoms_.action_copy : 0u);
    } else if (m->type == atoms_.leave) {
        // XdndLeave does not check the source; it always ends the drag.
        WindowEvent e;
        e.kind = WindowEvent::Kind::DragLeft;
        handler_->on_event(e);
        drag_source_ = 0;
        drag_type_ = 0;
    } else if (m->type == atoms_.drop) {
        if (d[0] != drag_source_) return;
        // With no usable type, the drop is finished at once as refused.
        if (drag_type_ == 0) {
            xdnd_reply(atoms_.finished, 0, 0, 0, 0);
            drag_source_ = 0;
            return;
        }
        // The data comes with the selection's answer (SelectionNotify).
        xcb_convert_selection(c_, window_, atoms_.selection, drag_type_, atoms_.property, d[2]);
        xcb_flush(c_);
    }
}

namespace {

// The local file paths of a text/uri-list; other URIs are skipped.
std::vector<std::string> uri_paths(std::string_view list) {
    std::vector<std::string> out;
    while (!list.empty()) {
        const std::size_t nl = list.find('\n');
        std::string_view line = list.substr(0, nl);
        list = nl == std::string_view::npos ? std::string_view{} : list.substr(nl + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\0')) line.remove_suffix(1);
        if (line.empty() || line.front() == '#' || line.substr(0, 7) != "file://") continue;
        line.remove_prefix(7);
        const std::size_t slash = line.find('/');  // skips a host name
        if (slash == std::string_view::npos) continue;
        line.remove_prefix(slash);
        std::string path;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '%' && i + 2 < line.size() + 0 &&
                std::isxdigit(static_cast<unsigned char>(line[i + 1])) &&
                std::isxdigit(static_cast<unsigned char>(line[i + 2]))) {
                path.push_back(
                    static_cast<char>(std::stoi(std::string(line.substr(i + 1, 2)), nullptr, 16)));
                i += 2;
            } else {
                path.push_back(line[i]);
            }
        }
        out.push_back(std::move(path));
    }
    return out;
}

}  // namespace

void XWindow::xdnd_data(const void* raw) {
    const auto* n = static_cast<const xcb_selection_notify_event_t*>(raw);
    // Ignores answers for other selections and answers arriving after the drag ended.
    if (n->selection != atoms_.selection || drag_source_ == 0) return;
    bool delivered = false;
    // A property of None means the source refused the conversion, and the drop then finishes as
    // refused.
    if (n->property != XCB_NONE) {
        xcb_get_property_reply_t* r =
            xcb_get_property_reply(c_,
                                   xcb_get_property(c_, 1, window_, atoms_.property,
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, 1u << 22),
                                   nullptr);
        if (r != nullptr) {
            const std::string_view bytes(
                static_cast<const char*>(xcb_get_property_value(r)),
                static_cast<std::size_t>(xcb_get_property_value_length(r)));
            WindowEvent e;
            e.x = drag_x_;
            e.y = drag_y_;
            if (drag_type_ == atoms_.uri_list) {
                e.kind = WindowEvent::Kind::DroppedPaths;
                e.paths = uri_paths(bytes);
                // A list without local files counts as not delivered, as does empty text.
                delivered = !e.paths.empty();
            } else {
                e.kind = WindowEvent::Kind::DroppedText;
                e.text.assign(bytes);
                delivered = !e.text.empty();
            }
            std::free(r);
            if (delivered) handler_->on_event(e);
        }
    }
    // The source is always told the drop finished, with success and the copy action only when the
    // handler got something; the drag state is then cleared.
    xdnd_reply(atoms_.finished, delivered ? 1u : 0u, delivered ? atoms_.action_copy : 0u, 0, 0);
    drag_source_ = 0;
    drag_type_ = 0;
}

bool XWindow::pump() {
    if (c_ == nullptr) return false;
    // A broken connection is the owner's to report: it closes the window.
    if (xcb_connection_has_error(c_)) return false;
    // Every queued event is handled and freed before timers and drawing.
    while (xcb_generic_event_t* ev = xcb_poll_for_event(c_)) {
        if (handler_) handle(ev);
        std::free(ev);
    }
    if (destroyed_) return true;  // nothing to draw on; the owner closes us
    const double now = now_ms();
    // A negative last_timer_ms_ makes the timer fire on the first pump.
    if (last_timer_ms_ < 0.0 || now - last_timer_ms_ >= kTimerMs) {
        last_timer_ms_ = now;
        if (handler_) handler_->on_timer();
    }
    if (redraw_requested_ && handler_) {
        redraw_requested_ = false;
        // draws_ counts draw attempts, failed ones included.
        ++draws_;
        // One line per run of failures; the handler keeps its redraw level and retries.
        if (auto r = handler_->draw(); !r) {
            // Errors are not logged when the connection itself broke.
            if (!draw_failing_ && !xcb_connection_has_error(c_))
                log_line("editor draw failed: " + r.error());
            draw_failing_ = true;
        } else {
            draw_failing_ = false;
        }
    }
    // A connection broken during the handlers leads to one more call, which returns false at the
    // error check above.
    if (xcb_connection_has_error(c_)) return pump();
    return true;
}

}  // namespace quillet::native
