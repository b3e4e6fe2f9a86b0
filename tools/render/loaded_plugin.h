#pragma once
// A loaded CLAP plug-in library and one instance of its plug-in, driven only through the
// CLAP C ABI, as a DAW drives it, by the test host of tests/support narrowed to what an
// offline renderer needs. Main-thread calls (load, parameters, state, activate) and
// audio-thread calls (start/stop processing, process) are marked; the render session keeps
// them on two threads.

#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillet-clap/clap_abi.h"
#include "tests/support/clap_test_host.h"

namespace ostrel::render {

namespace clap = quillet::clap;

// The plug-in the host looks for in a library that offers several.
inline constexpr char ostrel_plugin_id[] = "labs.tolvane.ostrel";
// Largest state blob the host keeps in memory, bytes.
inline constexpr std::size_t max_state_bytes = 64u << 20;
// Who ostrel-render says it is, to the plug-in and to its preset providers.
inline const clap_test::HostIdentity render_identity{"ostrel-render", "Tolvane Labs", "0.1.7"};
// Plug-in log lines kept between two take_log calls; the rest are dropped.
inline constexpr std::size_t max_log_lines = 16;

struct ParamInfo {
    clap::clap_id id = clap::CLAP_INVALID_ID;
    std::string name;
    double min = 0.0, max = 0.0, def = 0.0;
    bool stepped = false;  // CLAP_PARAM_IS_STEPPED: whole values only
};

// A parameter value to send: CLAP id and plain value.
struct ParamValue {
    clap::clap_id id = clap::CLAP_INVALID_ID;
    double value = 0.0;
};

class ClapPlugin {
  public:
    // Main thread: dlopen, entry init, factory, create and init the instance, and check its
    // ports. Every failure is one line of text.
    static std::expected<std::unique_ptr<ClapPlugin>, std::string> load(const std::string& path);
    ClapPlugin(const ClapPlugin&) = delete;
    ClapPlugin& operator=(const ClapPlugin&) = delete;

    // "name version (vendor)".
    std::string description() const;
    // The descriptor's version text; empty when it has none.
    std::string version() const;

    // Main thread. "clap.params": every parameter in the plug-in's list order (get_info index).
    std::expected<std::vector<ParamInfo>, std::string> param_list() const;
    // A parameter by display name (exact, else ignoring ASCII case).
    std::expected<ParamInfo, std::string> find_param(std::string_view name) const;
    // The plug-in's current plain value of the parameter (get_value).
    std::expected<double, std::string> param_value(const ParamInfo& param) const;
    // The plug-in's own text_to_value and value_to_text.
    std::expected<double, std::string> parse_value(const ParamInfo& param,
                                                   const std::string& text) const;
    std::string value_text(const ParamInfo& param, double value) const;
    // Hands values to the inactive plug-in through "clap.params" flush, so that the next
    // activation starts the engine with them instead of ramping to them.
    void flush_params(std::span<const ParamValue> values);

    // Main thread. "clap.state".
    std::expected<void, std::string> load_state(const std::vector<uint8_t>& bytes);
    std::expected<std::vector<uint8_t>, std::string> save_state();
    bool has_state() const { return state_ != nullptr; }
    bool has_params() const { return params_ != nullptr; }

    // Main thread.
    std::expected<void, std::string> activate(double sample_rate, uint32_t max_frames);
    void deactivate();
    uint32_t latency() const;  // samples, after activate; 0 without "clap.latency"

    // Port layout found at load.
    uint32_t output_channels() const { return output_channels_; }
    bool notes_as_clap() const { return notes_as_clap_; }  // else notes go as MIDI
    bool takes_midi() const { return takes_midi_; }

    // Audio thread.
    bool start_processing();
    void stop_processing();
    clap::clap_process_status process(const clap::clap_process_t& p);

    // Warnings and errors the plug-in sent to the host's "clap.log" (at most max_log_lines,
    // line breaks as spaces), taken (and cleared) as one line.
    std::string take_log();

  private:
    ClapPlugin();
    void keep_log(clap::clap_log_severity severity, const char* msg);
    // `message`, followed by what the plug-in said about it (its log, and `captured`
    // standard error output).
    std::string with_log(std::string message, const std::string& captured = {});

    std::string path_;
    // Destroyed in reverse: the instance (stopped, deactivated and destroyed), the host, then
    // the library (deinit and dlclose).
    std::optional<clap_test::ClapLibrary> library_;
    clap_test::TestHost host_{render_identity};
    std::optional<clap_test::PluginInstance> instance_;
    const clap::clap_plugin_t* plugin_ = nullptr;  // the instance's, once made

    const clap::clap_plugin_params_t* params_ = nullptr;
    const clap::clap_plugin_state_t* state_ = nullptr;
    const clap::clap_plugin_latency_t* latency_ = nullptr;
    uint32_t output_channels_ = 2;
    bool notes_as_clap_ = true;
    bool takes_midi_ = true;

    std::mutex log_mutex_;
    std::vector<std::string> log_;
};

}  // namespace ostrel::render
