/*
 * Loads a CLAP library, picks one plug-in from its factory, creates and initialises an instance
 * through the test host, and checks its audio and note ports. The remaining methods forward
 * parameter, state, activation and processing calls to that instance. Main-thread calls that can
 * fail run inside a StderrCapture, so whatever the plug-in prints is folded into the error
 * together with its clap.log lines by with_log; on success the captured text is printed again to
 * the real standard error. Log lines are kept under log_mutex_, so keep_log and take_log may run
 * on different threads.
 */
#include "tools/render/loaded_plugin.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "tools/render/text_format.h"

namespace ostrel::render {
namespace {

// Folds only ASCII A to Z, whatever the locale, so the result does not depend on std::tolower.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) {
                   return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
               };
               return lower(x) == lower(y);
           });
}

// The same folding applied to a whole string; find_param uses it for substring hints.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Holds what the plug-in writes to standard error during one main-thread call, so that a
// failure is reported as one line that includes it. Only used while no audio thread runs.
class StderrCapture {
  public:
    // The flush sends text already buffered by stdio to the real standard error rather than into
    // the capture. If tmpfile, dup or dup2 fails, file_ stays null and nothing is captured; take
    // then returns empty and leaves standard error as it was.
    StderrCapture() {
        std::fflush(stderr);
        file_ = std::tmpfile();
        if (!file_) return;
        saved_ = ::dup(STDERR_FILENO);
        if (saved_ < 0 || ::dup2(::fileno(file_), STDERR_FILENO) < 0) {
            if (saved_ >= 0) ::close(saved_);
            saved_ = -1;
            std::fclose(file_);
            file_ = nullptr;
        }
    }
    // Restores standard error on every exit path, early returns included; after an explicit take,
    // file_ is null and this call does nothing.
    ~StderrCapture() { (void)take(); }

    // Restores standard error and returns the captured lines joined by "; ".
    std::string take() {
        if (!file_) return {};
        // Flushed before dup2 so that text the plug-in left in the stdio buffer still lands in the
        // file.
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        std::string text;
        std::rewind(file_);
        char buf[4096];
        std::size_t n = 0;
        // Reading stops once 4096 bytes or more are held, so the text can reach up to 8191 bytes.
        while (text.size() < 4096 && (n = std::fread(buf, 1, sizeof buf, file_)) > 0)
            text.append(buf, n);
        std::fclose(file_);
        file_ = nullptr;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        std::string joined;
        // Inner newlines become "; " and carriage returns are dropped: "a\r\nb\n" becomes "a; b".
        for (char c : text) {
            if (c == '\n')
                joined += "; ";
            else if (c != '\r')
                joined += c;
        }
        return joined;
    }

  private:
    std::FILE* file_ = nullptr;
    int saved_ = -1;
};

// Shows text captured from a call that succeeded, since it was meant for the user.
void pass_on(const std::string& captured) {
    if (!captured.empty()) std::fprintf(stderr, "%s\n", captured.c_str());
}

}  // namespace

ClapPlugin::ClapPlugin() {
    // An offline renderer answers only the log and the parameter host calls (rescan and flush
    // requests need no action: every value is read fresh and the next process call drains the
    // plug-in's queue), and keeps no record of the calls, which would grow through a render.
    host_.offer({clap::CLAP_EXT_LOG, clap::CLAP_EXT_PARAMS});
    host_.set_recording(false);
    host_.set_log_sink(
        [this](clap::clap_log_severity severity, const char* msg) { keep_log(severity, msg); });
}

void ClapPlugin::keep_log(clap::clap_log_severity severity, const char* msg) {
    // Debug and info messages are dropped; only warnings and more severe levels are kept.
    if (msg == nullptr || severity < clap::CLAP_LOG_WARNING) return;
    std::string line(msg);
    // Line breaks become spaces so that each entry stays one line inside a joined message.
    std::replace(line.begin(), line.end(), '\n', ' ');
    std::lock_guard lock(log_mutex_);
    // Once max_log_lines entries are held, later lines are dropped until take_log clears the list.
    if (log_.size() < max_log_lines) log_.push_back(std::move(line));
}

std::string ClapPlugin::take_log() {
    std::lock_guard lock(log_mutex_);
    std::string out;
    for (const std::string& m : log_) out += (out.empty() ? "" : "; ") + m;
    log_.clear();
    return out;
}

// Standard error text comes first, then the log, e.g. "plug-in failed to activate at 48000 Hz
// (plug-in says: out of memory; engine stopped)"; the log is cleared even when nothing is
// appended.
std::string ClapPlugin::with_log(std::string message, const std::string& captured) {
    std::string said = captured;
    const std::string log = take_log();
    if (!log.empty()) said += (said.empty() ? "" : "; ") + log;
    if (!said.empty()) message += " (plug-in says: " + said + ")";
    return message;
}

std::expected<std::unique_ptr<ClapPlugin>, std::string> ClapPlugin::load(const std::string& path) {
    // Built with new because the constructor is private and std::make_unique cannot reach it.
    std::unique_ptr<ClapPlugin> self(new ClapPlugin());
    self->path_ = path;

    auto library = clap_test::ClapLibrary::open(path);
    if (!library) return std::unexpected(library.error());
    self->library_.emplace(std::move(*library));
    {
        StderrCapture capture;
        const bool ok = self->library_->init();
        const std::string captured = capture.take();
        if (!ok)
            return std::unexpected(self->with_log(
                format_text("plug-in library \"{}\" failed to initialise", path), captured));
        pass_on(captured);
    }

    const clap::clap_plugin_factory_t* factory = self->library_->factory();
    if (!factory) return std::unexpected(format_text("\"{}\" offers no plug-in factory", path));
    const uint32_t count = factory->get_plugin_count(factory);
    const clap::clap_plugin_descriptor_t* chosen = nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        const auto* d = factory->get_plugin_descriptor(factory, i);
        if (!d || !d->id) continue;
        // The first descriptor with an id is taken, and it is replaced by any descriptor whose id
        // equals ostrel_plugin_id: with ids "a", "labs.tolvane.ostrel", "b" the second is chosen.
        if (!chosen || std::strcmp(d->id, ostrel_plugin_id) == 0) chosen = d;
    }
    if (!chosen) return std::unexpected(format_text("\"{}\" holds no plug-in", path));

    {
        StderrCapture capture;
        self->instance_ =
            clap_test::PluginInstance::create(*self->library_, self->host_, chosen->id);
        // init is tried only when create returned an instance; the two failures are checked apart
        // so that each gets its own message.
        const bool ok = self->instance_ && self->instance_->init();
        const std::string captured = capture.take();
        if (!self->instance_)
            return std::unexpected(self->with_log(
                format_text("plug-in \"{}\" could not be created", chosen->id), captured));
        if (!ok) {
            self->instance_.reset();  // destroyed without deactivation: it never started
            return std::unexpected(self->with_log(
                format_text("plug-in \"{}\" failed to initialise", chosen->id), captured));
        }
        // plugin_ is set only after a successful init; description and version test it for null.
        self->plugin_ = self->instance_->plugin();
        pass_on(captured);
    }

    // get_extension can return null; params_, state_ and latency_ are each tested where they are
    // used, while audio ports and note ports are required here.
    auto ext = [&](const char* id) { return self->plugin_->get_extension(self->plugin_, id); };
    self->params_ = static_cast<const clap::clap_plugin_params_t*>(ext(clap::CLAP_EXT_PARAMS));
    self->state_ = static_cast<const clap::clap_plugin_state_t*>(ext(clap::CLAP_EXT_STATE));
    self->latency_ = static_cast<const clap::clap_plugin_latency_t*>(ext(clap::CLAP_EXT_LATENCY));

    const auto* audio =
        static_cast<const clap::clap_plugin_audio_ports_t*>(ext(clap::CLAP_EXT_AUDIO_PORTS));
    if (!audio) return std::unexpected("plug-in does not offer clap.audio-ports (no audio output)");
    clap::clap_audio_port_info_t out_info{};
    // Only the first output port is looked at, and its channel count must be between 1 and 64.
    if (audio->count(self->plugin_, false) < 1 || !audio->get(self->plugin_, 0, false, &out_info) ||
        out_info.channel_count < 1 || out_info.channel_count > 64)
        return std::unexpected("plug-in has no usable audio output port");
    // count with true asks for input ports; any audio input at all is refused.
    if (audio->count(self->plugin_, true) > 0)
        return std::unexpected("plug-in has audio inputs; ostrel-render drives instruments only");
    self->output_channels_ = out_info.channel_count;

    const auto* notes =
        static_cast<const clap::clap_plugin_note_ports_t*>(ext(clap::CLAP_EXT_NOTE_PORTS));
    if (!notes) return std::unexpected("plug-in does not offer clap.note-ports (no note input)");
    clap::clap_note_port_info_t note_info{};
    // Only the first note input port is checked for its dialects.
    if (notes->count(self->plugin_, true) < 1 || !notes->get(self->plugin_, 0, true, &note_info))
        return std::unexpected("plug-in has no note input port");
    const uint32_t dialects = note_info.supported_dialects;
    if (!(dialects & (clap::CLAP_NOTE_DIALECT_CLAP | clap::CLAP_NOTE_DIALECT_MIDI)))
        return std::unexpected("plug-in's note input takes neither CLAP notes nor MIDI");
    // CLAP notes are chosen whenever they are offered; a port taking both dialects gives
    // notes_as_clap_ and takes_midi_ both true.
    self->notes_as_clap_ = (dialects & clap::CLAP_NOTE_DIALECT_CLAP) != 0;
    self->takes_midi_ = (dialects & clap::CLAP_NOTE_DIALECT_MIDI) != 0;
    return self;
}

std::string ClapPlugin::description() const {
    const auto* d = plugin_ ? plugin_->desc : nullptr;
    if (!d) return path_;
    // A missing name, version or vendor shows as "?".
    return format_text("{} {} ({})", d->name ? d->name : "?", d->version ? d->version : "?",
                       d->vendor ? d->vendor : "?");
}

std::string ClapPlugin::version() const {
    const auto* d = plugin_ ? plugin_->desc : nullptr;
    return d && d->version ? d->version : "";
}

std::expected<std::vector<ParamInfo>, std::string> ClapPlugin::param_list() const {
    if (!params_) return std::unexpected("plug-in does not offer clap.params");
    std::vector<ParamInfo> all;
    // The count and infos are queried again on every call; nothing is cached between calls.
    const uint32_t count = params_->count(plugin_);
    for (uint32_t i = 0; i < count; ++i) {
        clap::clap_param_info_t info{};
        if (!params_->get_info(plugin_, i, &info))
            return std::unexpected(
                format_text("plug-in gives no info for parameter {} of {}", i, count));
        // Terminates the fixed-size name in case the plug-in filled it with no terminator.
        info.name[sizeof info.name - 1] = '\0';
        all.push_back(ParamInfo{info.id, info.name, info.min_value, info.max_value,
                                info.default_value,
                                (info.flags & clap::CLAP_PARAM_IS_STEPPED) != 0});
    }
    return all;
}

std::expected<double, std::string> ClapPlugin::param_value(const ParamInfo& param) const {
    if (!params_) return std::unexpected("plug-in does not offer clap.params");
    double value = 0.0;
    if (!params_->get_value(plugin_, param.id, &value))
        return std::unexpected(format_text("plug-in gives no value for \"{}\"", param.name));
    return value;
}

std::expected<ParamInfo, std::string> ClapPlugin::find_param(std::string_view name) const {
    auto listed = param_list();
    if (!listed) return std::unexpected(listed.error());
    const std::vector<ParamInfo>& all = *listed;
    // An exact match wins, even when other names match it when case is ignored.
    for (const ParamInfo& p : all)
        if (p.name == name) return p;
    const ParamInfo* folded = nullptr;
    for (const ParamInfo& p : all) {
        if (!equal_ignoring_case(p.name, name)) continue;
        // This is reached only when no name matched exactly; a second case-folded match makes the
        // request ambiguous.
        if (folded) return std::unexpected(format_text("parameter name \"{}\" is ambiguous", name));
        folded = &p;
    }
    if (folded) return *folded;

    // Suggest names that contain the one asked for, to help with partial names.
    std::string hint;
    int shown = 0;
    const std::string want = lower(name);
    for (const ParamInfo& p : all) {
        // Up to three names whose lowered text contains the lowered request are suggested; an
        // empty request gives no hint. "cut" can give: unknown parameter "cut" (did you mean
        // "Cutoff", "Filter Cutoff"?).
        if (!want.empty() && lower(p.name).find(want) != std::string::npos && shown < 3) {
            hint += (shown++ == 0 ? " (did you mean \"" : ", \"") + p.name + "\"";
        }
    }
    if (shown > 0) hint += "?)";
    return std::unexpected(format_text("unknown parameter \"{}\"{}", name, hint));
}

std::expected<double, std::string> ClapPlugin::parse_value(const ParamInfo& param,
                                                           const std::string& text) const {
    if (!params_) return std::unexpected("plug-in does not offer clap.params");
    double value = 0.0;
    if (!params_->text_to_value(plugin_, param.id, text.c_str(), &value))
        return std::unexpected(format_text("\"{}\" is not a value of \"{}\"", text, param.name));
    return value;
}

std::string ClapPlugin::value_text(const ParamInfo& param, double value) const {
    char buf[256] = {};
    // The plug-in's own text is used when value_to_text succeeds, terminated in case it filled the
    // buffer; otherwise the number is formatted plainly.
    if (params_ && params_->value_to_text(plugin_, param.id, value, buf, sizeof buf)) {
        buf[sizeof buf - 1] = '\0';
        return buf;
    }
    return format_text("{}", value);
}

void ClapPlugin::flush_params(std::span<const ParamValue> values) {
    // Nothing is sent when the plug-in has no params extension or no flush.
    if (!params_ || !params_->flush) return;
    // The event callbacks are captureless lambdas converted to C function pointers, so they reach
    // the list through the ctx pointer.
    struct List {
        std::vector<clap::clap_event_param_value_t> events;
    } list;
    for (const ParamValue& v : values) {
        clap::clap_event_param_value_t e{};
        // Header fields: event size, time 0, the core event space, the param-value type, no flags.
        e.header = {sizeof e, 0, clap::CLAP_CORE_EVENT_SPACE_ID, clap::CLAP_EVENT_PARAM_VALUE, 0};
        e.param_id = v.id;
        // The -1 fields are CLAP wildcards: the value applies to the parameter as a whole, not to
        // one note, port, channel or key.
        e.note_id = -1;
        e.port_index = -1;
        e.channel = -1;
        e.key = -1;
        e.value = v.value;
        list.events.push_back(e);
    }
    const clap::clap_input_events_t in{
        &list,
        [](const clap::clap_input_events_t* l) {
            return static_cast<uint32_t>(static_cast<List*>(l->ctx)->events.size());
        },
        [](const clap::clap_input_events_t* l, uint32_t i) -> const clap::clap_event_header_t* {
            auto& events = static_cast<List*>(l->ctx)->events;
            // An index past the end yields null rather than reading out of range.
            return i < events.size() ? &events[i].header : nullptr;
        }};
    const clap::clap_output_events_t out{
        nullptr,
        [](const clap::clap_output_events_t*, const clap::clap_event_header_t*) { return true; }};
    params_->flush(plugin_, &in, &out);
}

std::expected<void, std::string> ClapPlugin::load_state(const std::vector<uint8_t>& bytes) {
    if (!state_) return std::unexpected("plug-in does not offer clap.state");
    StderrCapture capture;
    const bool ok = instance_->load_state(bytes);
    const std::string captured = capture.take();
    if (!ok) return std::unexpected(with_log("plug-in refused the state", captured));
    pass_on(captured);
    return {};
}

std::expected<std::vector<uint8_t>, std::string> ClapPlugin::save_state() {
    if (!state_) return std::unexpected("plug-in does not offer clap.state");
    StderrCapture capture;
    // The saved state is held to at most max_state_bytes.
    std::optional<std::vector<uint8_t>> bytes = instance_->save_state(UINT64_MAX, max_state_bytes);
    const std::string captured = capture.take();
    if (!bytes) return std::unexpected(with_log("plug-in could not save its state", captured));
    pass_on(captured);
    return std::move(*bytes);
}

std::expected<void, std::string> ClapPlugin::activate(double sample_rate, uint32_t max_frames) {
    StderrCapture capture;
    const bool ok = instance_->activate(sample_rate, 1, max_frames);
    const std::string captured = capture.take();
    if (!ok)
        return std::unexpected(
            with_log(format_text("plug-in failed to activate at {} Hz", sample_rate), captured));
    pass_on(captured);
    return {};
}

void ClapPlugin::deactivate() {
    // Guarded so that cleanup can call this whether or not activate succeeded.
    if (instance_->active()) instance_->deactivate();
}

uint32_t ClapPlugin::latency() const {
    // Latency is asked for only while the instance is active; otherwise 0 is returned.
    return latency_ && instance_->active() ? latency_->get(plugin_) : 0;
}

bool ClapPlugin::start_processing() {
    return instance_->start_processing();
}

void ClapPlugin::stop_processing() {
    // Guarded like deactivate, so a stop without a successful start does nothing.
    if (instance_->processing()) instance_->stop_processing();
}

clap::clap_process_status ClapPlugin::process(const clap::clap_process_t& p) {
    // Calls the plug-in's process directly, without capturing standard error or taking the log
    // mutex.
    return plugin_->process(plugin_, &p);
}

}  // namespace ostrel::render
