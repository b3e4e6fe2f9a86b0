#pragma once
// A CLAP host for tests and tools. It loads a plug-in file with dlopen, finds `clap_entry` and
// drives the plug-in only through the C ABI. By default it offers the host extensions
// "clap.log", "clap.params", "clap.timer-support", "clap.gui", "clap.preset-load",
// "clap.posix-fd-support" and "clap.state" and records every call the plug-in makes into the
// host, in order, from whatever thread it comes. A tool narrows the extensions, turns the
// recording off and takes the log through a sink of its own.

#include <cstdint>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "quillet-clap/clap_abi.h"
#include "tests/support/host_identity.h"

namespace clap_test {

using namespace quillet::clap;

// An open plug-in library. dlclose on destruction (after deinit, if init succeeded). The one
// loader of plug-in files for the tests, the benchmarks and ostrel-render.
class ClapLibrary {
  public:
    // dlopen and clap_entry, with an entry of CLAP 1.x that has init and get_factory.
    // A failure is one line naming the file: "cannot load plug-in "…": why", "… is not a CLAP
    // plug-in (no clap_entry)" or "… speaks an unsupported CLAP version M.m".
    static std::expected<ClapLibrary, std::string> open(const std::string& path);
    ClapLibrary(ClapLibrary&& other) noexcept;
    ClapLibrary& operator=(ClapLibrary&&) = delete;
    ~ClapLibrary();

    const clap_plugin_entry_t& entry() const noexcept { return *entry_; }
    const std::string& path() const noexcept { return path_; }
    // entry.init with the library path; remembers to deinit on destruction.
    bool init();
    void deinit();
    const clap_plugin_factory_t* factory() const;
    // Any factory by id (null when the library offers none).
    const void* factory(const char* id) const;

  private:
    ClapLibrary() = default;
    void* handle_ = nullptr;
    const clap_plugin_entry_t* entry_ = nullptr;
    std::string path_;
    int inits_ = 0;
};

// One call the plug-in made into the host.
struct HostCall {
    std::string what;  // "log", "params.rescan", "params.clear", "params.request_flush",
                       // "timer.register", "timer.unregister", "gui.resize_hints_changed",
                       // "gui.request_resize", "gui.request_show", "gui.request_hide",
                       // "gui.closed", "host.request_restart", "host.request_process",
                       // "host.request_callback", "host.get_extension",
                       // "preset_load.loaded", "preset_load.on_error", "state.mark_dirty"
    uint64_t a = 0;    // first numeric argument (severity, flags, id, width, period, kind ...)
    uint64_t b = 0;    // second numeric argument (os error ...)
    std::string text;  // log message, extension id or error message
    std::thread::id thread;
    // Preset load: the location and load key (null recorded as absent).
    std::optional<std::string> location;
    std::optional<std::string> key;
};

class TestHost {
  public:
    explicit TestHost(HostIdentity identity = {"clap-test-host", "ostrel tests", "1.0"});
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    const clap_host_t* host() const noexcept { return &host_; }

    // Extensions the host answers; all seven by default.
    void offer(const std::set<std::string>& ids);

    // Whether calls are kept for calls() (on by default). A tool that runs for long turns it
    // off, so that the record does not grow with every request the plug-in makes.
    void set_recording(bool on);
    // Called with every "clap.log" message as the plug-in gave it (possibly null), from the
    // thread the plug-in logs on, while no lock of the host is held; the message is recorded
    // as well when recording is on. Set before the plug-in is created.
    using LogSink = std::function<void(clap_log_severity, const char*)>;
    void set_log_sink(LogSink sink) { log_sink_ = std::move(sink); }

    std::vector<HostCall> calls() const;
    std::vector<HostCall> calls(const std::string& what) const;
    std::vector<std::string> log_messages() const;
    void clear_calls();

    // Timers registered and not unregistered.
    std::vector<clap_id> live_timers() const;
    // File descriptors registered through "clap.posix-fd-support" and not unregistered.
    std::vector<int> live_fds() const;
    // The host's main loop for `ms` milliseconds on this thread: every live timer fires each
    // 16 ms and readable registered fds are handed to the plug-in's on_fd.
    void run_main_loop(const clap_plugin_t* plugin, double ms);
    // CPU seconds this thread spent inside the plug-in's timer and fd callbacks, summed over
    // every run_main_loop so far: the editor's own share of an idle loop, without the host's.
    double plugin_cpu_seconds() const noexcept { return plugin_cpu_seconds_; }
    // Accept or refuse gui.request_resize.
    void set_accept_resize(bool accept) { accept_resize_ = accept; }

  private:
    void record(HostCall call);
    static TestHost& self(const clap_host_t* h);

    HostIdentity identity_;
    LogSink log_sink_;
    clap_host_t host_{};
    clap_host_log_t log_{};
    clap_host_params_t params_{};
    clap_host_timer_support_t timers_{};
    clap_host_gui_t gui_{};
    clap_host_preset_load_t preset_load_{};
    clap_host_posix_fd_support_t fds_{};
    clap_host_state_t state_{};
    std::set<std::string> offered_;
    mutable std::mutex mutex_;
    std::vector<HostCall> calls_;
    std::vector<clap_id> timer_ids_;
    std::vector<int> fd_ids_;
    clap_id next_timer_ = 1;
    bool recording_ = true;
    bool accept_resize_ = true;
    double plugin_cpu_seconds_ = 0.0;
};

// "clap.state" save into bytes, through a stream that takes at most max_write bytes a call (a
// host may take less than offered) and fails a write that would grow the bytes past max_bytes
// (a bound on the memory a plug-in's state may take). Nullopt when save fails.
std::optional<std::vector<uint8_t>> save_state(const clap_plugin_t* plugin,
                                               const clap_plugin_state_t& state,
                                               uint64_t max_write = UINT64_MAX,
                                               uint64_t max_bytes = UINT64_MAX);
// "clap.state" load from bytes, through a stream that gives at most max_read bytes a call.
bool load_state(const clap_plugin_t* plugin, const clap_plugin_state_t& state,
                std::span<const uint8_t> bytes, uint64_t max_read = UINT64_MAX);

// A plug-in instance made through a library's factory.
class PluginInstance {
  public:
    // Null when the factory refuses the id.
    static std::optional<PluginInstance> create(const ClapLibrary& library, const TestHost& host,
                                                const char* plugin_id);
    PluginInstance(PluginInstance&& other) noexcept;
    PluginInstance& operator=(PluginInstance&& other) noexcept;
    ~PluginInstance();  // stops processing and deactivates if needed, then destroys

    const clap_plugin_t* plugin() const noexcept { return plugin_; }
    const clap_plugin_t* operator->() const noexcept { return plugin_; }

    bool init();
    bool activate(double sample_rate = 48000.0, uint32_t min_frames = 1,
                  uint32_t max_frames = 4096);
    void deactivate();
    bool active() const noexcept { return active_; }
    bool start_processing();
    void stop_processing();
    bool processing() const noexcept { return processing_; }

    template <class T>
    const T* extension(const char* id) const {
        return static_cast<const T*>(plugin_->get_extension(plugin_, id));
    }

    // The functions above on this instance; nullopt or false without "clap.state".
    std::optional<std::vector<uint8_t>> save_state(uint64_t max_write = UINT64_MAX,
                                                   uint64_t max_bytes = UINT64_MAX) const;
    bool load_state(std::span<const uint8_t> bytes, uint64_t max_read = UINT64_MAX) const;

  private:
    explicit PluginInstance(const clap_plugin_t* plugin) : plugin_(plugin) {}
    void release() noexcept;
    const clap_plugin_t* plugin_ = nullptr;
    bool active_ = false;
    bool processing_ = false;
};

}  // namespace clap_test
