/*
 * Gives tests a minimal CLAP host. ClapLibrary owns the loaded file and its entry, counting
 * successful inits so its destructor balances them with deinit. TestHost fills a clap_host_t whose
 * callbacks are capture-less lambdas that reach it through host_data. They record each call under
 * a mutex and track live timer ids and fds, which run_main_loop then services on the calling
 * thread. PluginInstance owns one created plug-in and tears it down in order, and save_state and
 * load_state adapt byte buffers to CLAP streams with per-call chunk limits.
 */
#include "tests/support/clap_test_host.h"

#include <dlfcn.h>
#include <poll.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

namespace clap_test {

// ---- ClapLibrary ----------------------------------------------------------------------------

std::expected<ClapLibrary, std::string> ClapLibrary::open(const std::string& path) {
    ClapLibrary lib;
    lib.path_ = path;
    const std::string quoted = "\"" + path + "\"";
    // RTLD_NOW resolves every symbol at load, so missing symbols fail here rather than at first
    // call; RTLD_LOCAL keeps the plug-in's symbols out of later lookups.
    lib.handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (lib.handle_ == nullptr) {
        const char* err = dlerror();
        return std::unexpected("cannot load plug-in " + quoted + ": " +
                               (err ? err : "unknown error"));
    }
    lib.entry_ = static_cast<const clap_plugin_entry_t*>(dlsym(lib.handle_, "clap_entry"));
    // On these early returns lib's destructor still closes the handle, and since no init was
    // counted, no deinit runs.
    if (lib.entry_ == nullptr)
        return std::unexpected(quoted + " is not a CLAP plug-in (no clap_entry)");
    // A major version below 1, or a missing init or get_factory, is refused before any entry
    // function is called.
    if (lib.entry_->clap_version.major < 1 || lib.entry_->init == nullptr ||
        lib.entry_->get_factory == nullptr)
        return std::unexpected(quoted + " speaks an unsupported CLAP version " +
                               std::to_string(lib.entry_->clap_version.major) + "." +
                               std::to_string(lib.entry_->clap_version.minor));
    return lib;
}

// The exchanges leave the source with no handle and zero inits, so its destructor does nothing.
ClapLibrary::ClapLibrary(ClapLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      entry_(std::exchange(other.entry_, nullptr)),
      path_(std::move(other.path_)),
      inits_(std::exchange(other.inits_, 0)) {}

// Calls deinit once per successful init before closing the library.
ClapLibrary::~ClapLibrary() {
    while (inits_ > 0) deinit();
    if (handle_ != nullptr) dlclose(handle_);
}

// Only a successful init is counted.
bool ClapLibrary::init() {
    if (!entry_->init(path_.c_str())) return false;
    ++inits_;
    return true;
}

// The entry's deinit is optional, and the count never drops below 0.
void ClapLibrary::deinit() {
    if (entry_->deinit != nullptr) entry_->deinit();
    if (inits_ > 0) --inits_;
}

const clap_plugin_factory_t* ClapLibrary::factory() const {
    return static_cast<const clap_plugin_factory_t*>(entry_->get_factory(CLAP_PLUGIN_FACTORY_ID));
}

// Returns whatever the entry gives for id, which may be null.
const void* ClapLibrary::factory(const char* id) const {
    return entry_->get_factory(id);
}

// ---- TestHost -------------------------------------------------------------------------------

TestHost& TestHost::self(const clap_host_t* h) {
    return *static_cast<TestHost*>(h->host_data);
}

// name, vendor and version point into identity_'s strings, and all seven extensions are offered
// until offer() changes the set.
TestHost::TestHost(HostIdentity identity)
    : identity_(std::move(identity)), offered_{CLAP_EXT_LOG,           CLAP_EXT_PARAMS,
                                               CLAP_EXT_TIMER_SUPPORT, CLAP_EXT_GUI,
                                               CLAP_EXT_PRESET_LOAD,   CLAP_EXT_POSIX_FD_SUPPORT,
                                               CLAP_EXT_STATE} {
    host_.clap_version = CLAP_VERSION;
    host_.host_data = this;
    host_.name = identity_.name.c_str();
    host_.vendor = identity_.vendor.c_str();
    host_.url = "";
    host_.version = identity_.version.c_str();
    // The lookup is recorded before any check, with a null id recorded as empty. An id outside
    // offered_ gets null even when a table exists, which lets tests hide extensions.
    host_.get_extension = [](const clap_host_t* h, const char* id) -> const void* {
        TestHost& t = self(h);
        t.record({"host.get_extension", 0, 0, id ? id : "", {}});
        if (id == nullptr) return nullptr;
        // offered_ is read under mutex_, the same lock offer() replaces it under.
        std::lock_guard lock(t.mutex_);
        if (!t.offered_.contains(id)) return nullptr;
        if (std::strcmp(id, CLAP_EXT_LOG) == 0) return &t.log_;
        if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &t.params_;
        if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0) return &t.timers_;
        if (std::strcmp(id, CLAP_EXT_GUI) == 0) return &t.gui_;
        if (std::strcmp(id, CLAP_EXT_PRESET_LOAD) == 0) return &t.preset_load_;
        if (std::strcmp(id, CLAP_EXT_POSIX_FD_SUPPORT) == 0) return &t.fds_;
        if (std::strcmp(id, CLAP_EXT_STATE) == 0) return &t.state_;
        return nullptr;
    };
    host_.request_restart = [](const clap_host_t* h) { self(h).record({"host.request_restart"}); };
    host_.request_process = [](const clap_host_t* h) { self(h).record({"host.request_process"}); };
    host_.request_callback = [](const clap_host_t* h) {
        self(h).record({"host.request_callback"});
    };

    // The optional log sink sees each message even while recording is off.
    log_.log = [](const clap_host_t* h, clap_log_severity severity, const char* msg) {
        TestHost& t = self(h);
        if (t.log_sink_) t.log_sink_(severity, msg);
        t.record({"log", static_cast<uint64_t>(severity), 0, msg ? msg : ""});
    };

    params_.rescan = [](const clap_host_t* h, uint32_t flags) {
        self(h).record({"params.rescan", flags});
    };
    params_.clear = [](const clap_host_t* h, clap_id id, uint32_t flags) {
        self(h).record({"params.clear", id, flags});
    };
    params_.request_flush = [](const clap_host_t* h) { self(h).record({"params.request_flush"}); };

    timers_.register_timer = [](const clap_host_t* h, uint32_t period_ms, clap_id* id) {
        TestHost& t = self(h);
        // Ids come from a running counter. record is called after the inner block because it takes
        // mutex_ itself.
        clap_id given;
        {
            std::lock_guard lock(t.mutex_);
            given = t.next_timer_++;
            t.timer_ids_.push_back(given);
        }
        if (id != nullptr) *id = given;
        t.record({"timer.register", period_ms, given});
        // Success is reported only when id is non-null.
        return id != nullptr;
    };
    timers_.unregister_timer = [](const clap_host_t* h, clap_id id) {
        TestHost& t = self(h);
        // Unknown ids are recorded too and report false.
        bool found;
        {
            std::lock_guard lock(t.mutex_);
            auto it = std::find(t.timer_ids_.begin(), t.timer_ids_.end(), id);
            found = it != t.timer_ids_.end();
            if (found) t.timer_ids_.erase(it);
        }
        t.record({"timer.unregister", id});
        return found;
    };

    fds_.register_fd = [](const clap_host_t* h, int fd, clap_posix_fd_flags_t flags) {
        TestHost& t = self(h);
        {
            std::lock_guard lock(t.mutex_);
            // Duplicates are kept, and unregister_fd removes one occurrence; the flags are only
            // recorded, since run_main_loop always polls for input.
            t.fd_ids_.push_back(fd);
        }
        t.record({"fd.register", static_cast<uint64_t>(fd), flags});
        return true;
    };
    fds_.modify_fd = [](const clap_host_t* h, int fd, clap_posix_fd_flags_t flags) {
        self(h).record({"fd.modify", static_cast<uint64_t>(fd), flags});
        return true;
    };
    fds_.unregister_fd = [](const clap_host_t* h, int fd) {
        TestHost& t = self(h);
        bool found;
        {
            std::lock_guard lock(t.mutex_);
            auto it = std::find(t.fd_ids_.begin(), t.fd_ids_.end(), fd);
            found = it != t.fd_ids_.end();
            if (found) t.fd_ids_.erase(it);
        }
        t.record({"fd.unregister", static_cast<uint64_t>(fd)});
        return found;
    };

    gui_.resize_hints_changed = [](const clap_host_t* h) {
        self(h).record({"gui.resize_hints_changed"});
    };
    gui_.request_resize = [](const clap_host_t* h, uint32_t w, uint32_t hgt) {
        self(h).record({"gui.request_resize", w, hgt});
        // The reply is whatever accept_resize_ holds.
        return self(h).accept_resize_;
    };
    gui_.request_show = [](const clap_host_t* h) {
        self(h).record({"gui.request_show"});
        return true;
    };
    gui_.request_hide = [](const clap_host_t* h) {
        self(h).record({"gui.request_hide"});
        return true;
    };
    gui_.closed = [](const clap_host_t* h, bool destroyed) {
        self(h).record({"gui.closed", destroyed ? 1u : 0u});
    };

    state_.mark_dirty = [](const clap_host_t* h) { self(h).record({"state.mark_dirty"}); };

    preset_load_.on_error = [](const clap_host_t* h, uint32_t kind, const char* location,
                               const char* key, int32_t os_error, const char* msg) {
        // The OS error is stored as its unsigned 64-bit image; location and key stay empty when
        // null.
        HostCall call{"preset_load.on_error", kind, static_cast<uint64_t>(os_error),
                      msg ? msg : ""};
        if (location) call.location = location;
        if (key) call.key = key;
        self(h).record(std::move(call));
    };
    preset_load_.loaded = [](const clap_host_t* h, uint32_t kind, const char* location,
                             const char* key) {
        HostCall call{"preset_load.loaded", kind};
        if (location) call.location = location;
        if (key) call.key = key;
        self(h).record(std::move(call));
    };
}

// Replaces the whole offered set.
void TestHost::offer(const std::set<std::string>& ids) {
    std::lock_guard lock(mutex_);
    offered_ = ids;
}

void TestHost::set_recording(bool on) {
    std::lock_guard lock(mutex_);
    recording_ = on;
}

// The thread id is stamped before locking so tests can see which thread each callback came from;
// while recording is off the call is dropped.
void TestHost::record(HostCall call) {
    call.thread = std::this_thread::get_id();
    std::lock_guard lock(mutex_);
    if (recording_) calls_.push_back(std::move(call));
}

// Returns a copy, so callers inspect it without holding the lock.
std::vector<HostCall> TestHost::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<HostCall> TestHost::calls(const std::string& what) const {
    std::lock_guard lock(mutex_);
    std::vector<HostCall> out;
    for (const auto& c : calls_)
        if (c.what == what) out.push_back(c);
    return out;
}

// Only messages logged while recording was on appear.
std::vector<std::string> TestHost::log_messages() const {
    std::vector<std::string> out;
    for (const auto& c : calls("log")) out.push_back(c.text);
    return out;
}

void TestHost::clear_calls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

std::vector<clap_id> TestHost::live_timers() const {
    std::lock_guard lock(mutex_);
    return timer_ids_;
}

std::vector<int> TestHost::live_fds() const {
    std::lock_guard lock(mutex_);
    return fd_ids_;
}

namespace {
// Measures CPU time of the calling thread only, so plugin_cpu_seconds_ counts time inside on_timer
// and on_fd calls and not the sleeps.
double thread_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
}  // namespace

// Runs for ms milliseconds on the calling thread. Every 16 ms all live timers fire, whatever
// period they were registered with, and in between the loop sleeps or polls the registered fds for
// at most 16 ms.
void TestHost::run_main_loop(const clap_plugin_t* plugin, double ms) {
    const auto* timer = static_cast<const clap_plugin_timer_support_t*>(
        plugin->get_extension(plugin, CLAP_EXT_TIMER_SUPPORT));
    const auto* fd_ext = static_cast<const clap_plugin_posix_fd_support_t*>(
        plugin->get_extension(plugin, CLAP_EXT_POSIX_FD_SUPPORT));
    const auto start = std::chrono::steady_clock::now();
    auto next_tick = start;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (std::chrono::duration<double, std::milli>(now - start).count() >= ms) break;
        if (now >= next_tick) {
            next_tick = now + std::chrono::milliseconds(16);
            const double cpu = thread_cpu_seconds();
            // live_timers returns a copy, so a callback may register or unregister timers without
            // disturbing this loop.
            for (clap_id id : live_timers())
                if (timer != nullptr) timer->on_timer(plugin, id);
            plugin_cpu_seconds_ += thread_cpu_seconds() - cpu;
        }
        std::vector<pollfd> polls;
        for (int fd : live_fds()) polls.push_back({fd, POLLIN, 0});
        // Rounded up, so that the last fraction of a millisecond before a tick sleeps instead
        // of spinning through zero-timeout polls.
        const int wait = static_cast<int>(std::max<int64_t>(
            0, std::chrono::ceil<std::chrono::milliseconds>(next_tick - now).count()));
        if (polls.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(wait, 16)));
            continue;
        }
        // A tick 3.2 ms away waits 4 ms. POLLIN maps to read and POLLERR or POLLHUP to error;
        // other events still call on_fd, with no flags.
        if (::poll(polls.data(), polls.size(), std::min(wait, 16)) > 0) {
            const double cpu = thread_cpu_seconds();
            for (const pollfd& p : polls)
                if (p.revents != 0 && fd_ext != nullptr)
                    fd_ext->on_fd(plugin, p.fd,
                                  (p.revents & POLLIN ? CLAP_POSIX_FD_READ : 0u) |
                                      (p.revents & (POLLERR | POLLHUP) ? CLAP_POSIX_FD_ERROR : 0u));
            plugin_cpu_seconds_ += thread_cpu_seconds() - cpu;
        }
    }
}

// ---- PluginInstance -------------------------------------------------------------------------

std::optional<PluginInstance> PluginInstance::create(const ClapLibrary& library,
                                                     const TestHost& host, const char* plugin_id) {
    // The plug-in is created against host's clap_host_t but not initialised; callers call init
    // themselves.
    const clap_plugin_factory_t* factory = library.factory();
    if (factory == nullptr) return std::nullopt;
    const clap_plugin_t* plugin = factory->create_plugin(factory, host.host(), plugin_id);
    if (plugin == nullptr) return std::nullopt;
    return PluginInstance(plugin);
}

PluginInstance::PluginInstance(PluginInstance&& other) noexcept
    : plugin_(std::exchange(other.plugin_, nullptr)),
      active_(std::exchange(other.active_, false)),
      processing_(std::exchange(other.processing_, false)) {}

// The current plug-in is released first, so it is torn down before the other's is adopted.
PluginInstance& PluginInstance::operator=(PluginInstance&& other) noexcept {
    if (this != &other) {
        release();
        plugin_ = std::exchange(other.plugin_, nullptr);
        active_ = std::exchange(other.active_, false);
        processing_ = std::exchange(other.processing_, false);
    }
    return *this;
}

PluginInstance::~PluginInstance() {
    release();
}

// Tears down in the order stop processing, deactivate, destroy, using the flags to skip steps
// never reached; a second call does nothing.
void PluginInstance::release() noexcept {
    if (plugin_ == nullptr) return;
    if (processing_) plugin_->stop_processing(plugin_);
    if (active_) plugin_->deactivate(plugin_);
    plugin_->destroy(plugin_);
    plugin_ = nullptr;
    active_ = false;
    processing_ = false;
}

bool PluginInstance::init() {
    return plugin_->init(plugin_);
}

bool PluginInstance::activate(double sample_rate, uint32_t min_frames, uint32_t max_frames) {
    // active_ is set only when the plug-in accepts activation.
    const bool ok = plugin_->activate(plugin_, sample_rate, min_frames, max_frames);
    if (ok) active_ = true;
    return ok;
}

// Processing is stopped first, the same order release uses.
void PluginInstance::deactivate() {
    if (processing_) stop_processing();
    plugin_->deactivate(plugin_);
    active_ = false;
}

bool PluginInstance::start_processing() {
    // processing_ mirrors the plug-in's answer.
    processing_ = plugin_->start_processing(plugin_);
    return processing_;
}

void PluginInstance::stop_processing() {
    plugin_->stop_processing(plugin_);
    processing_ = false;
}

std::optional<std::vector<uint8_t>> save_state(const clap_plugin_t* plugin,
                                               const clap_plugin_state_t& state, uint64_t max_write,
                                               uint64_t max_bytes) {
    struct Sink {
        std::vector<uint8_t> bytes;
        uint64_t max_write, max_bytes;
    } sink{{}, max_write, max_bytes};
    // A write is refused with -1 when its full size would pass max_bytes. Otherwise at most
    // max_write bytes are taken and the short count returned, so the plug-in must loop. With
    // max_write 4, a 10-byte write stores 4; with max_bytes 100 and 96 stored, the same write
    // fails. bytes.size() never exceeds max_bytes, so the subtraction cannot wrap.
    clap_ostream_t os{&sink, [](const clap_ostream_t* s, const void* buf, uint64_t size) {
                          auto& k = *static_cast<Sink*>(s->ctx);
                          if (size > k.max_bytes - k.bytes.size()) return int64_t{-1};
                          const uint64_t n = std::min(size, k.max_write);
                          const auto* b = static_cast<const uint8_t*>(buf);
                          k.bytes.insert(k.bytes.end(), b, b + n);
                          return static_cast<int64_t>(n);
                      }};
    if (!state.save(plugin, &os)) return std::nullopt;
    return std::move(sink.bytes);
}

bool load_state(const clap_plugin_t* plugin, const clap_plugin_state_t& state,
                std::span<const uint8_t> bytes, uint64_t max_read) {
    struct Source {
        std::span<const uint8_t> bytes;
        uint64_t at;
        uint64_t max_read;
    } source{bytes, 0, max_read};
    // Each read returns the least of size, max_read and the bytes left, and 0 marks the end; at
    // never passes bytes.size(), so the subtraction cannot wrap.
    clap_istream_t is{&source, [](const clap_istream_t* s, void* buf, uint64_t size) {
                          auto& k = *static_cast<Source*>(s->ctx);
                          const uint64_t n = std::min({size, k.max_read, k.bytes.size() - k.at});
                          if (n > 0) std::memcpy(buf, k.bytes.data() + k.at, n);
                          k.at += n;
                          return static_cast<int64_t>(n);
                      }};
    return state.load(plugin, &is);
}

std::optional<std::vector<uint8_t>> PluginInstance::save_state(uint64_t max_write,
                                                               uint64_t max_bytes) const {
    // nullopt both when the plug-in lacks the state extension and when its save fails.
    const auto* state = extension<clap_plugin_state_t>(CLAP_EXT_STATE);
    if (state == nullptr) return std::nullopt;
    return clap_test::save_state(plugin_, *state, max_write, max_bytes);
}

bool PluginInstance::load_state(std::span<const uint8_t> bytes, uint64_t max_read) const {
    const auto* state = extension<clap_plugin_state_t>(CLAP_EXT_STATE);
    // False without a state extension.
    return state != nullptr && clap_test::load_state(plugin_, *state, bytes, max_read);
}

}  // namespace clap_test
