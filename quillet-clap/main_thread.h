#pragma once
// The main-thread half of an instance: the host handle, the editor state, the Link while the
// instance is inactive, and the editor window fields. Touched only on the host's main thread.

#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "quillet-clap/clap_abi.h"
#include "quillet-clap/embedded_window.h"
#include "quillet-clap/link.h"
#include "quillet-clap/quillet_plugin.h"
#include "quillet-clap/shared.h"
#include "quillet/editor_state.h"

namespace quillet::clap {

inline constexpr std::size_t kEventRingCapacity = 1024;

struct MainThread {
    const clap_host_t* host = nullptr;
    const Shared* shared = nullptr;
    EditorHandle editor;
    std::optional<Link> link;  // empty while the instance is active
    // Host values the editor took in through pumps made by the shell.
    uint64_t pumped = 0;
    // Editor window fields: no window is open until the GUI extension opens one.
    double gui_scale = 1.0;
    // The editor's zoom factor, one of kZoomFactors; saved with the state and restored from it.
    float zoom = 1.0f;
    // The open editor window (declared after the editor state, so it closes first).
    std::unique_ptr<EmbeddedWindow> window;
    // The 16 ms host timer, registered when the first window opens, until destroy.
    struct Timer {
        const clap_host_timer_support_t* ext;
        clap_id id;
    };
    std::optional<Timer> timer;
    // The window's X connection registered with the host's "clap.posix-fd-support".
    struct Fd {
        const clap_host_posix_fd_support_t* ext;
        int fd;
    };
    std::optional<Fd> fd;
    uint64_t ticks = 0;        // host timer callbacks received
    bool gui_created = false;  // between "clap.gui" create and destroy
    // The editor's base size in layout units, found on first use (0 until then).
    float base_width = 0.0f;
    float base_height = 0.0f;
};

// Asks the host for a parameter flush when the editor has changes the host has not collected,
// unless the instance is processing (the next process call drains them anyway). Clears the
// editor's flag either way. Called from the editor timer and when the editor closes. Skips
// without waiting when the editor state is held. Returns whether a flush was requested.
bool request_host_flush(MainThread& main) noexcept;

// Tells the host, through its "clap.state" `mark_dirty`, that the project needs saving when the
// editor changed something the plug-in state keeps and parameter events do not carry (a preset
// loaded from the editor, the current preset saved, renamed, moved or deleted). Clears the
// editor's mark, also when the host offers no "clap.state"; keeps it for the next call when the
// editor state is held. Called from the editor timer and when the editor closes. Returns
// whether the host was told.
bool report_state_changed(MainThread& main) noexcept;

// Builds the main-thread half: the link pair seeded with the table defaults, the editor state
// from the definition, its presets, and the Link.
std::expected<std::unique_ptr<MainThread>, std::string> new_main_thread(
    const QuilletPlugin& definition, const Shared& shared, const clap_host_t* host);

}  // namespace quillet::clap
