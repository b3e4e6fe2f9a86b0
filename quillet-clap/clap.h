#pragma once
// One plug-in instance as the host sees it: the clap_plugin_t record and the glue from its C
// calls to the three halves (Shared, MainThread, Processor). Generic over the plug-in
// definition. No exception crosses the C boundary: failing calls return false, 0 or null and
// report through the host's "clap.log".

#include <memory>

#include "quillet-clap/clap_abi.h"
#include "quillet-clap/main_thread.h"
#include "quillet-clap/processor.h"
#include "quillet-clap/quillet_plugin.h"
#include "quillet-clap/shared.h"

namespace quillet::clap {

class Clap {
  public:
    Clap(const QuilletPlugin& definition, const clap_plugin_descriptor_t* descriptor,
         const clap_host_t* host);
    ~Clap();

    Clap(const Clap&) = delete;
    Clap& operator=(const Clap&) = delete;

    const clap_plugin_t* plugin() const noexcept { return &plugin_; }
    static Clap* from(const clap_plugin_t* plugin) noexcept;

    // The halves, for the extensions and for tests. Null before init / while inactive.
    Shared* shared() noexcept { return shared_.get(); }
    MainThread* main_thread() noexcept { return main_.get(); }
    Processor* processor() noexcept { return processor_.get(); }
    const QuilletPlugin& definition() const noexcept { return definition_; }
    const clap_host_t* host() const noexcept { return host_; }

  private:
    bool init();
    void destroy() noexcept;
    bool activate(double sample_rate);
    void deactivate();
    bool start_processing() noexcept;
    void stop_processing() noexcept;
    void reset() noexcept;
    clap_process_status process(const clap_process_t* process) noexcept;
    const void* get_extension(const char* id) const noexcept;

    static bool c_init(const clap_plugin_t* p) noexcept;
    static void c_destroy(const clap_plugin_t* p) noexcept;
    static bool c_activate(const clap_plugin_t* p, double sample_rate, uint32_t min_frames,
                           uint32_t max_frames) noexcept;
    static void c_deactivate(const clap_plugin_t* p) noexcept;
    static bool c_start_processing(const clap_plugin_t* p) noexcept;
    static void c_stop_processing(const clap_plugin_t* p) noexcept;
    static void c_reset(const clap_plugin_t* p) noexcept;
    static clap_process_status c_process(const clap_plugin_t* p, const clap_process_t* pr) noexcept;
    static const void* c_get_extension(const clap_plugin_t* p, const char* id) noexcept;
    static void c_on_main_thread(const clap_plugin_t* p) noexcept;

    clap_plugin_t plugin_;
    const QuilletPlugin& definition_;
    const clap_host_t* host_;
    std::unique_ptr<Shared> shared_;
    std::unique_ptr<MainThread> main_;
    std::unique_ptr<Processor> processor_;
};

}  // namespace quillet::clap
