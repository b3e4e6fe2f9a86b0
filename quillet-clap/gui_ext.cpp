/*
 * Implements the host-facing callbacks of the editor window over an instance's MainThread fields.
 * create only records that the host asked for a GUI, and set_parent does the real work: it fixes
 * the base size, builds two raster sources from the editor state, opens the embedded window,
 * attaches native preset dialogs, registers the host timer once and registers the window's X
 * connection descriptor. The size calls scale the base size by zoom times host scale. Timer ticks
 * pump the editor state and the window and then pass the editor's flush and dirty flags to the
 * host. close_editor undoes the registrations.
 */
#include "quillet-clap/gui_ext.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include "quillet-clap/clap.h"
#include "quillet-clap/host_log.h"
#include "quillet-host-native/native_preset_io.h"
#include "quillet-host-native/zoom.h"

#ifndef QUILLET_BUILD_STAMP
#define QUILLET_BUILD_STAMP "0000000 00:00"
#endif

namespace quillet::clap {

namespace {

// 16 ms between host timer callbacks, about 62 ticks per second.
constexpr uint32_t kTimerPeriodMs = 16;

Clap* clap_of(const clap_plugin_t* p) noexcept {
    Clap* c = Clap::from(p);
    // A null instance and one without a main-thread half both give null, so every callback returns
    // its failure value in either case.
    return c != nullptr && c->main_thread() != nullptr ? c : nullptr;
}

// Only embedded X11 passes. is_api_supported and create share this test, so they cannot disagree.
bool api_ok(const char* api, bool floating) {
    return api != nullptr && std::strcmp(api, CLAP_WINDOW_API_X11) == 0 && !floating;
}

// The layout's size, or the background picture's when the layout has none.
bool ensure_base(Clap& clap) {
    MainThread& m = *clap.main_thread();
    // The base is cached once both lengths are positive; later calls never read the layout again.
    if (m.base_width > 0.0f && m.base_height > 0.0f) return true;
    auto editor = m.editor.try_borrow();
    // While the editor state is held, nothing is cached, so this size call fails and the next one
    // tries again.
    if (!editor) return false;
    float w = (*editor)->layout().width, h = (*editor)->layout().height;
    if (!(w > 0.0f && h > 0.0f)) {
        // Used when the layout gives no usable size. The raster source is built only to read its
        // size and is destroyed at the end of the statement.
        const Extent e = clap.definition().raster(**editor)->size();
        w = e.width;
        h = e.height;
    }
    // If both sources give zero or NaN, the base stays unset and every size call keeps failing.
    if (!(w > 0.0f && h > 0.0f)) return false;
    m.base_width = w;
    m.base_height = h;
    return true;
}

template <class T>
const T* host_ext(const clap_host_t* host, const char* id) {
    if (host == nullptr || host->get_extension == nullptr) return nullptr;
    return static_cast<const T*>(host->get_extension(host, id));
}

void report(Clap& clap, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", clap.definition().info().id.data(), message.c_str());
}

void unregister_fd(MainThread& m) noexcept {
    // The stored registration is dropped even when the host offers no unregister_fd.
    if (m.fd && m.fd->ext->unregister_fd != nullptr) m.fd->ext->unregister_fd(m.host, m.fd->fd);
    m.fd.reset();
}

// The X connection went away: the window is dead; close it and keep the instance running.
void drop_dead_window(Clap& clap) noexcept {
    MainThread& m = *clap.main_thread();
    // The descriptor registration is given up before the window that owns the connection is
    // released.
    unregister_fd(m);
    m.window.reset();
    report(clap, "the editor window's X connection broke; the editor closed");
}

bool c_is_api_supported(const clap_plugin_t*, const char* api, bool floating) {
    return api_ok(api, floating);
}

bool c_get_preferred_api(const clap_plugin_t*, const char** api, bool* floating) {
    // Always answers embedded X11 and tolerates null out-pointers.
    if (api != nullptr) *api = CLAP_WINDOW_API_X11;
    if (floating != nullptr) *floating = false;
    return true;
}

bool c_create(const clap_plugin_t* p, const char* api, bool floating) {
    Clap* c = clap_of(p);
    if (c == nullptr) return false;
    if (!api_ok(api, floating)) {
        host_misuse(c->host(), "gui create: only embedded x11 editors are offered");
        return false;
    }
    // A second create is refused until destroy clears the flag.
    if (c->main_thread()->gui_created) {
        host_misuse(c->host(), "gui create called twice");
        return false;
    }
    c->main_thread()->gui_created = true;
    return true;
}

// Out-of-order calls: one log line and the call's failure value.
bool created(Clap& c, const char* call) {
    if (c.main_thread()->gui_created) return true;
    // The log line names the call, for example "gui destroy before create".
    host_misuse(c.host(), (std::string("gui ") + call + " before create").c_str());
    return false;
}

void c_destroy(const clap_plugin_t* p) {
    Clap* c = clap_of(p);
    if (c == nullptr || !created(*c, "destroy")) return;
    close_editor(*c);
    // Cleared after the editor closes, so the host may create again.
    c->main_thread()->gui_created = false;
}

bool c_set_scale(const clap_plugin_t* p, double scale) {
    Clap* c = clap_of(p);
    if (c == nullptr) return false;
    // Rejects zero, negatives, NaN (which fails the comparison) and infinity.
    if (!(scale > 0.0) || !std::isfinite(scale)) {
        host_misuse(c->host(), "gui set_scale: the scale must be a positive number");
        return false;
    }
    c->main_thread()->gui_scale = scale;
    return true;
}

bool c_get_size(const clap_plugin_t* p, uint32_t* w, uint32_t* h) {
    Clap* c = clap_of(p);
    if (c == nullptr || w == nullptr || h == nullptr || !ensure_base(*c)) return false;
    const MainThread& m = *c->main_thread();
    // Both lengths use one factor. For example zoom 1.5 at host scale 2 gives f = 3.
    const double f = double(m.zoom) * m.gui_scale;
    *w = native::scaled_length(m.base_width, f);
    *h = native::scaled_length(m.base_height, f);
    return true;
}

bool c_can_resize(const clap_plugin_t*) {
    return true;
}

bool c_get_resize_hints(const clap_plugin_t* p, clap_gui_resize_hints_t* hints) {
    Clap* c = clap_of(p);
    if (c == nullptr || hints == nullptr || !ensure_base(*c)) return false;
    const MainThread& m = *c->main_thread();
    hints->can_resize_horizontally = true;
    hints->can_resize_vertically = true;
    hints->preserve_aspect_ratio = true;
    // At factor 1 the base size itself gives the ratio the host must keep while resizing.
    hints->aspect_ratio_width = native::scaled_length(m.base_width, 1.0);
    hints->aspect_ratio_height = native::scaled_length(m.base_height, 1.0);
    return true;
}

bool c_adjust_size(const clap_plugin_t* p, uint32_t* w, uint32_t* h) {
    Clap* c = clap_of(p);
    if (c == nullptr || w == nullptr || h == nullptr || !ensure_base(*c)) return false;
    const MainThread& m = *c->main_thread();
    // Only reports the snapped size and does not store the zoom. set_size stores it.
    const auto s = native::snap(*w, *h, m.base_width, m.base_height, m.gui_scale);
    *w = s.width;
    *h = s.height;
    return true;
}

bool c_set_size(const clap_plugin_t* p, uint32_t w, uint32_t h) {
    Clap* c = clap_of(p);
    if (c == nullptr || !created(*c, "set_size") || !ensure_base(*c)) return false;
    MainThread& m = *c->main_thread();
    // With no window open, the zoom is kept for the next window that opens.
    m.zoom = native::snap(w, h, m.base_width, m.base_height, m.gui_scale).zoom;
    if (m.window) m.window->set_zoom(m.zoom);
    return true;
}

bool c_set_parent(const clap_plugin_t* p, const clap_window_t* window) {
    Clap* c = clap_of(p);
    if (c == nullptr || !created(*c, "set_parent")) return false;
    MainThread& m = *c->main_thread();
    // The parent's API is checked again here, independently of the check made in create.
    if (window == nullptr || window->api == nullptr ||
        std::strcmp(window->api, CLAP_WINDOW_API_X11) != 0) {
        host_log(c->host(), CLAP_LOG_ERROR, "host window has no usable handle");
        return false;
    }
    if (!ensure_base(*c)) {
        host_log(c->host(), CLAP_LOG_ERROR, "editor state is busy");
        return false;
    }
    std::unique_ptr<RasterSource> raster, faceplate;
    {
        auto editor = m.editor.try_borrow();
        if (!editor) {
            host_log(c->host(), CLAP_LOG_ERROR, "editor state is busy");
            return false;
        }
        raster = c->definition().raster(**editor);
        faceplate = c->definition().raster(**editor);
    }
    EmbeddedOptions options;
    options.title = std::string(c->definition().info().name);
    options.base_width = m.base_width;
    options.base_height = m.base_height;
    options.zoom = m.zoom;
    options.scale = m.gui_scale;
    options.text_input = true;
    auto opened = [&] {
        // An exception from opening becomes an error value, so no exception crosses into the host.
        try {
            return open_embedded(window->x11, options, m.editor, std::move(raster),
                                 std::move(faceplate));
        } catch (const std::exception& e) {
            return std::expected<std::unique_ptr<EmbeddedWindow>, std::string>(
                std::unexpected(std::string(e.what())));
        }
    }();
    if (!opened) {
        report(*c, "could not open the editor: " + opened.error());
        host_log(c->host(), CLAP_LOG_ERROR, "could not open the editor window");
        return false;
    }
    if (QUILLET_SHOW_BADGE) (*opened)->set_badge(badge_text(c->definition().info().version));
    // The previous window closes, with its fd registration.
    unregister_fd(m);
    m.window = std::move(*opened);
    // The preset file dialogs (import, export) belong to the open window and are transient
    // for it; the view polls them on its ticks.
    if (auto editor = m.editor.try_borrow_mut())
        (*editor)->presets().io = std::make_shared<native::NativePresetIo>(m.window->shell().id());

    // The timer is registered only once and kept across later windows until close_editor. If the
    // host refuses, it stays unset and the next set_parent tries again.
    if (!m.timer) {
        const auto* timers = host_ext<clap_host_timer_support_t>(m.host, CLAP_EXT_TIMER_SUPPORT);
        clap_id id = CLAP_INVALID_ID;
        if (timers != nullptr && timers->register_timer != nullptr &&
            timers->register_timer(m.host, kTimerPeriodMs, &id))
            m.timer = MainThread::Timer{timers, id};
    }
    const auto* fds = host_ext<clap_host_posix_fd_support_t>(m.host, CLAP_EXT_POSIX_FD_SUPPORT);
    const int fd = m.window->fd();
    // Without fd support or with a negative descriptor, the window's events are read only on timer
    // ticks.
    if (fds != nullptr && fds->register_fd != nullptr && fd >= 0 &&
        fds->register_fd(m.host, fd, CLAP_POSIX_FD_READ | CLAP_POSIX_FD_ERROR))
        m.fd = MainThread::Fd{fds, fd};
    return true;
}

bool c_set_transient(const clap_plugin_t*, const clap_window_t* window) {
    // Accepts any non-null window and does nothing else with it.
    return window != nullptr;
}

void c_suggest_title(const clap_plugin_t*, const char*) {}

bool c_show(const clap_plugin_t* p) {
    Clap* c = clap_of(p);
    if (c == nullptr) return false;
    MainThread& m = *c->main_thread();
    if (!m.window) {
        host_misuse(c->host(), "gui show without an editor window");
        return false;
    }
    // show and hide need a window, so set_parent must have succeeded first.
    m.window->show();
    return true;
}

bool c_hide(const clap_plugin_t* p) {
    Clap* c = clap_of(p);
    if (c == nullptr) return false;
    MainThread& m = *c->main_thread();
    if (!m.window) {
        host_misuse(c->host(), "gui hide without an editor window");
        return false;
    }
    m.window->hide();
    return true;
}

// Reads the window's events and draws what is due; a dead connection closes the window.
void drive_window(Clap& c) {
    MainThread& m = *c.main_thread();
    if (!m.window) return;
    // tick runs before the pump, and a false pump means the connection is broken.
    m.window->tick();
    if (!m.window->pump()) drop_dead_window(c);
}

void c_on_timer(const clap_plugin_t* p, clap_id id) {
    Clap* c = clap_of(p);
    if (c == nullptr) return;
    MainThread& m = *c->main_thread();
    // Ids of other timers are ignored.
    if (!m.timer || m.timer->id != id) return;
    ++m.ticks;
    try {
        // pumped adds what each editor pump returns. A held editor state skips the pump, but the
        // window is still driven.
        if (auto editor = m.editor.try_borrow_mut()) m.pumped += (*editor)->pump();
        drive_window(*c);
    } catch (const std::exception& e) {
        report(*c, std::string("editor timer: ") + e.what());
    }
    // These run every tick, even after an exception; both skip on their own when the editor state
    // is held.
    request_host_flush(m);
    report_state_changed(m);
}

void c_on_fd(const clap_plugin_t* p, int fd, clap_posix_fd_flags_t) {
    Clap* c = clap_of(p);
    if (c == nullptr) return;
    MainThread& m = *c->main_thread();
    // Only the registered descriptor is handled, and its flags are ignored. This callback pumps
    // window events but does not tick or draw.
    if (!m.window || !m.fd || m.fd->fd != fd) return;
    try {
        if (!m.window->pump()) drop_dead_window(*c);
    } catch (const std::exception& e) {
        report(*c, std::string("editor events: ") + e.what());
    }
}

}  // namespace

// Positional initialisation, so this order must match the field order of clap_plugin_gui_t.
const clap_plugin_gui_t kGui = {
    &c_is_api_supported, &c_get_preferred_api, &c_create,           &c_destroy,     &c_set_scale,
    &c_get_size,         &c_can_resize,        &c_get_resize_hints, &c_adjust_size, &c_set_size,
    &c_set_parent,       &c_set_transient,     &c_suggest_title,    &c_show,        &c_hide,
};

const clap_plugin_timer_support_t kTimerSupport = {&c_on_timer};
const clap_plugin_posix_fd_support_t kPosixFdSupport = {&c_on_fd};

void close_editor(Clap& clap) noexcept {
    MainThread* m = clap.main_thread();
    if (m == nullptr) return;
    if (m->timer) {
        if (m->timer->ext->unregister_timer != nullptr)
            m->timer->ext->unregister_timer(m->host, m->timer->id);
        // The timer is forgotten even when the host offers no unregister_timer.
        m->timer.reset();
    }
    unregister_fd(*m);
    try {
        // A file dialog still open goes with the window.
        if (auto editor = m->editor.try_borrow_mut()) (*editor)->presets().io.reset();
        m->window.reset();
    } catch (...) {
    }
    request_host_flush(*m);
    report_state_changed(*m);
}

void restore_zoom(MainThread& m, float zoom) noexcept {
    // With a window open, a missing GUI extension or a host refusal leaves both the stored and the
    // window zoom unchanged. For example zoom 2 at host scale 1 requests both base lengths scaled
    // by 2.
    if (zoom == m.zoom) return;
    if (!m.window) {
        m.zoom = zoom;
        return;
    }
    const auto* gui = host_ext<clap_host_gui_t>(m.host, CLAP_EXT_GUI);
    if (gui == nullptr || gui->request_resize == nullptr) return;
    const double f = double(zoom) * m.gui_scale;
    if (!gui->request_resize(m.host, native::scaled_length(m.base_width, f),
                             native::scaled_length(m.base_height, f)))
        return;
    m.zoom = zoom;
    m.window->set_zoom(zoom);
}

std::string badge_text(std::string_view version) {
    // For example version "1.2.0" gives "v1.2.0 " followed by QUILLET_BUILD_STAMP.
    return "v" + std::string(version) + " " + QUILLET_BUILD_STAMP;
}

}  // namespace quillet::clap
