#pragma once
// The plug-in side of "clap.gui", "clap.timer-support" and "clap.posix-fd-support": the
// editor's size and zoom negotiation, opening the window inside the host's X11 window, the
// 16 ms host timer that pumps the editor state and drives the window, and the X connection's
// file descriptor in the host's event loop. Every call comes on the host's main thread.

#include <optional>
#include <string>

#include "quillet-clap/clap_abi.h"
#include "quillet-clap/main_thread.h"

namespace quillet::clap {

class Clap;

extern const clap_plugin_gui_t kGui;
extern const clap_plugin_timer_support_t kTimerSupport;
extern const clap_plugin_posix_fd_support_t kPosixFdSupport;

// Closes the window, gives up the timer and fd registrations, and asks for a flush of what
// the editor left unsent. Also run when the instance is destroyed with a window open.
void close_editor(Clap& clap) noexcept;

// A restored state's zoom: stored with no window open; with one open, the host is asked to
// resize first and the zoom changes only when it agrees.
void restore_zoom(MainThread& main, float zoom) noexcept;

// "v", the version, a blank and the build stamp (7 hex digits of the revision, a blank, HH:MM).
std::string badge_text(std::string_view version);

}  // namespace quillet::clap
