#include "tools/render/partial_files.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

namespace ostrel::render {
namespace {

// A slot's name is written while `used` is false and published by setting it; the handler
// reads only slots that are in use. Lock-free atomics are async-signal-safe.
struct Slot {
    std::atomic<bool> used{false};
    char path[PATH_MAX] = {};
};
constexpr int kSlots = 8;
Slot slots[kSlots];

extern "C" void on_fatal_signal(int sig) {
    const int saved = errno;
    for (Slot& s : slots)
        if (s.used.load(std::memory_order_acquire)) ::unlink(s.path);
    // Die of the same signal: restore the default action and raise it again.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
    errno = saved;
}

static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

void remove_partial_files_on_signals() {
    struct sigaction sa {};
    sa.sa_handler = on_fatal_signal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&sa.sa_mask, sig);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        // A signal the caller ignores (nohup) stays ignored.
        if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        ::sigaction(sig, &sa, nullptr);
    }
}

bool register_partial_file(const std::string& path) {
    if (path.size() >= PATH_MAX) return false;
    for (Slot& s : slots) {
        if (s.used.load(std::memory_order_relaxed)) continue;
        std::memcpy(s.path, path.c_str(), path.size() + 1);
        s.used.store(true, std::memory_order_release);
        return true;
    }
    return false;
}

void unregister_partial_file(const std::string& path) {
    for (Slot& s : slots)
        if (s.used.load(std::memory_order_relaxed) && path == s.path)
            s.used.store(false, std::memory_order_release);
}

}  // namespace ostrel::render
