/*
 * Carries one plug-in instance through the host's lifecycle by forwarding each C callback to a
 * Clap member. init builds the Shared half and then the MainThread half on top of it. activate
 * builds an engine and a Processor and moves the Link from the main-thread half into it, and
 * deactivate moves it back. The static c_ functions find the object through plugin_data and keep
 * exceptions from reaching the host.
 */
#include "quillet-clap/clap.h"

#include <cstring>
#include <exception>
#include <string>

#include "quillet-clap/gui_ext.h"
#include "quillet-clap/host_log.h"
#include "quillet-clap/params.h"
#include "quillet-clap/ports.h"
#include "quillet-clap/preset_load.h"
#include "quillet-clap/state_ext.h"

namespace quillet::clap {

// Fields follow clap_plugin_t order. plugin_data is this, which from() reads back. definition_ is
// a reference, so the QuilletPlugin must outlive the instance.
Clap::Clap(const QuilletPlugin& definition, const clap_plugin_descriptor_t* descriptor,
           const clap_host_t* host)
    : plugin_{descriptor,
              this,
              &c_init,
              &c_destroy,
              &c_activate,
              &c_deactivate,
              &c_start_processing,
              &c_stop_processing,
              &c_reset,
              &c_process,
              &c_get_extension,
              &c_on_main_thread},
      definition_(definition),
      host_(host) {}

Clap::~Clap() {
    destroy();
}

Clap* Clap::from(const clap_plugin_t* plugin) noexcept {
    return plugin == nullptr ? nullptr : static_cast<Clap*>(plugin->plugin_data);
}

// ---- lifecycle (main thread) ----------------------------------------------------------------

bool Clap::init() {
    // shared_ is set only when init succeeds, so a retry after a failed init is not rejected as a
    // second call.
    if (shared_) {
        host_misuse(host_, "init called twice");
        return false;
    }
    const PluginInfo info = definition_.info();
    auto shared = new_shared(definition_.params(), info.id);
    if (!shared) {
        host_log(host_, CLAP_LOG_ERROR, shared.error().c_str());
        return false;
    }
    // Both halves stay local until both are built, so a failure here frees the new Shared and
    // leaves the members as they were.
    auto main = new_main_thread(definition_, **shared, host_);
    if (!main) {
        host_log(host_, CLAP_LOG_ERROR, main.error().c_str());
        return false;
    }
    shared_ = std::move(*shared);
    main_ = std::move(*main);
    return true;
}

void Clap::destroy() noexcept {
    // A host that destroys the instance with the editor open: close it and give back the
    // timer and fd registrations first.
    close_editor(*this);
    // The processor and the main-thread half refer to the shared half: drop them first.
    processor_.reset();
    main_.reset();
    shared_.reset();
}

bool Clap::activate(double sample_rate) {
    if (!main_) {
        host_misuse(host_, "activate before init");
        return false;
    }
    // The Link sits in main_ while inactive and in the Processor while active, so an empty slot
    // means activate already ran.
    if (!main_->link) {
        host_misuse(host_, "activated twice");
        return false;
    }
    auto engine = definition_.make_engine(static_cast<float>(sample_rate));
    if (!engine) {
        host_log(host_, CLAP_LOG_ERROR, "engine could not be built");
        return false;  // the Link stays with the main thread
    }
    // The reset after the move empties the optional. Without it the moved-from Link would still
    // count as present, and a second activate would get past the check above.
    Link link = std::move(*main_->link);
    main_->link.reset();
    seed_engine(*engine, link);
    processor_ = std::make_unique<Processor>(std::move(engine), std::move(link), *shared_,
                                             definition_.params());
    return true;
}

void Clap::deactivate() {
    if (!processor_) {
        host_misuse(host_, "deactivate while not active");
        return;
    }
    // The Link is taken back from the Processor before processor_ is reset, which destroys the
    // Processor.
    main_->link.reset();
    main_->link.emplace(processor_->take_link());
    processor_.reset();
}

// ---- audio thread ---------------------------------------------------------------------------

bool Clap::start_processing() noexcept {
    if (!processor_) return false;
    // Release order makes writes done before this store visible to a thread that reads the flag
    // with acquire order.
    shared_->processing.store(1, std::memory_order_release);
    return true;
}

void Clap::stop_processing() noexcept {
    // Tests shared_ rather than processor_, so the flag can still be cleared after deactivate.
    if (shared_) shared_->processing.store(0, std::memory_order_release);
}

void Clap::reset() noexcept {
    if (processor_) processor_->engine().reset();
}

clap_process_status Clap::process(const clap_process_t* process) noexcept {
    if (!processor_ || process == nullptr) return CLAP_PROCESS_ERROR;
    return processor_->process(*process);
}

// ---- extensions (any thread) ----------------------------------------------------------------

const void* Clap::get_extension(const char* id) const noexcept {
    if (id == nullptr) return nullptr;
    if (std::strcmp(id, CLAP_EXT_AUDIO_PORTS) == 0) return &kAudioPorts;
    if (std::strcmp(id, CLAP_EXT_NOTE_PORTS) == 0) return &kNotePorts;
    if (std::strcmp(id, CLAP_EXT_LATENCY) == 0) return &kLatency;
    if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &kParams;
    if (std::strcmp(id, CLAP_EXT_STATE) == 0) return &kState;
    // Matched through is_preset_load_id rather than one strcmp; the ABI header defines both a
    // current and an older id for this extension.
    if (is_preset_load_id(id)) return &kPresetLoad;
    if (std::strcmp(id, CLAP_EXT_GUI) == 0) return &kGui;
    if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0) return &kTimerSupport;
    if (std::strcmp(id, CLAP_EXT_POSIX_FD_SUPPORT) == 0) return &kPosixFdSupport;
    return nullptr;
}

// ---- C entry points -------------------------------------------------------------------------

bool Clap::c_init(const clap_plugin_t* p) noexcept {
    Clap* self = from(p);
    if (self == nullptr) return false;
    // A std::exception is reported to the host log and any other exception is dropped; either way
    // the call returns false.
    try {
        return self->init();
    } catch (const std::exception& e) {
        host_log(self->host_, CLAP_LOG_ERROR, e.what());
    } catch (...) {
    }
    return false;
}

void Clap::c_destroy(const clap_plugin_t* p) noexcept {
    // Deleting the Clap runs destroy and frees plugin_, the record p points to, so p is dangling
    // afterwards. A null result makes delete do nothing.
    delete from(p);
}

bool Clap::c_activate(const clap_plugin_t* p, double sample_rate, uint32_t, uint32_t) noexcept {
    Clap* self = from(p);
    if (self == nullptr) return false;
    try {
        return self->activate(sample_rate);
    } catch (const std::exception& e) {
        host_log(self->host_, CLAP_LOG_ERROR, e.what());
    } catch (...) {
    }
    return false;
}

void Clap::c_deactivate(const clap_plugin_t* p) noexcept {
    Clap* self = from(p);
    if (self == nullptr) return;
    try {
        self->deactivate();
    } catch (...) {
    }
}

bool Clap::c_start_processing(const clap_plugin_t* p) noexcept {
    Clap* self = from(p);
    return self != nullptr && self->start_processing();
}

void Clap::c_stop_processing(const clap_plugin_t* p) noexcept {
    if (Clap* self = from(p)) self->stop_processing();
}

void Clap::c_reset(const clap_plugin_t* p) noexcept {
    if (Clap* self = from(p)) self->reset();
}

clap_process_status Clap::c_process(const clap_plugin_t* p, const clap_process_t* pr) noexcept {
    Clap* self = from(p);
    return self == nullptr ? CLAP_PROCESS_ERROR : self->process(pr);
}

const void* Clap::c_get_extension(const clap_plugin_t* p, const char* id) noexcept {
    const Clap* self = from(p);
    return self == nullptr ? nullptr : self->get_extension(id);
}

// Empty body: a host call here has no effect.
void Clap::c_on_main_thread(const clap_plugin_t*) noexcept {}

}  // namespace quillet::clap
