// ostrel-render: renders the ostrel CLAP instrument offline to a WAV file.
// See help_text() in cli.cpp for the command line.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillet-model/unicode_text.h"
#include "tools/render/cli.h"
#include "tools/render/demo_phrase.h"
#include "tools/render/event_schedule.h"
#include "tools/render/factory_option.h"
#include "tools/render/input_file.h"
#include "tools/render/loaded_plugin.h"
#include "tools/render/midi_file.h"
#include "tools/render/note_spec.h"
#include "tools/render/output_target.h"
#include "tools/render/partial_files.h"
#include "tools/render/preset_listing.h"
#include "tools/render/preset_option.h"
#include "tools/render/progress.h"
#include "tools/render/random_option.h"
#include "tools/render/render_session.h"
#include "tools/render/text_format.h"
#include "tools/render/wav_writer.h"

#ifndef OSTREL_RENDER_BUILT_PLUGIN
// The build can define this as the path of the plug-in it produced; default_plugin_paths receives
// it together with $HOME when no --plugin is given.
#define OSTREL_RENDER_BUILT_PLUGIN ""
#endif

namespace ostrel::render {
namespace {

// Exit code 1 covers every failure once the command line has parsed; 2 is returned only when
// parse_command_line rejects the arguments.
constexpr int exit_failure = 1;
constexpr int exit_usage = 2;

// Text that reaches the terminal from files or the plug-in, with its control characters and
// invalid bytes escaped (and not cut: the caller has cut what may be long).
std::string shown(std::string_view text) {
    return quillet::message_quote(text, std::string_view::npos - 1);
}

// Folds CR and LF into spaces so each error stays on one line, escapes the rest through shown, and
// returns the exit code so that callers can write return fail(...).
int fail(const std::string& message, int code = exit_failure) {
    std::string line = message;
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    std::fprintf(stderr, "ostrel-render: %s\n", shown(line).c_str());
    return code;
}

// stat follows symbolic links, so a link to a regular file counts; any stat failure gives false.
bool is_regular_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// An explicit --plugin must name an existing regular file, and the system error goes into the
// message otherwise. Without --plugin the first regular file among the default candidates wins,
// and the error lists every candidate tried.
std::expected<std::string, std::string> find_plugin(const Options& o) {
    if (!o.plugin.empty()) {
        struct stat st {};
        if (::stat(o.plugin.c_str(), &st) != 0)
            return std::unexpected(
                format_text("no plug-in at \"{}\": {}", o.plugin, std::strerror(errno)));
        if (!S_ISREG(st.st_mode))
            return std::unexpected(
                format_text("no plug-in at \"{}\": it is not a regular file", o.plugin));
        // A bare file name is that file here, not a name for dlopen to search the library
        // path for.
        if (o.plugin.find('/') == std::string::npos) return "./" + o.plugin;
        return o.plugin;
    }
    const std::vector<std::string> paths =
        default_plugin_paths(OSTREL_RENDER_BUILT_PLUGIN, std::getenv("HOME"));
    for (const std::string& p : paths)
        if (is_regular_file(p)) return p;
    std::string tried;
    // Joins the candidates with commas, e.g. paths a and b give "a, b"; an empty list is reported
    // as nothing.
    for (const std::string& p : paths) tried += (tried.empty() ? "" : ", ") + p;
    return std::unexpected(
        format_text("no ostrel.clap found (looked at {}); give one with --plugin PATH",
                    tried.empty() ? std::string("nothing") : tried));
}

int run(int argc, char** argv) {
    // Skips argv[0], the program name.
    std::vector<std::string_view> args(argv + 1, argv + argc);
    auto parsed = parse_command_line(args);
    if (!parsed) return fail(parsed.error() + " (see --help)", exit_usage);
    const Options& o = *parsed;
    // Installed right after parsing, before any output target is planned or opened.
    remove_partial_files_on_signals();
    // A reader that goes away shows up as a write error, not as a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    // --help is checked first, so it wins over every other request. Help and the factory list need
    // no plug-in, while the preset listing loads one.
    if (o.help) {
        std::fputs(help_text().c_str(), stdout);
        return 0;
    }
    if (o.list_factory) {
        std::fputs(factory_list_text().c_str(), stdout);
        return 0;
    }
    if (o.list_presets) {
        auto plugin_path = find_plugin(o);
        if (!plugin_path) return fail(plugin_path.error());
        auto listing = discover_presets(*plugin_path);
        if (!listing) return fail(listing.error());
        std::fputs(preset_listing_text(*listing).c_str(), stdout);
        // A file the plug-in could not read is passed over, as a host's browser does.
        for (const std::string& why : listing->skipped)
            std::fprintf(stderr, "skipped %s\n", why.c_str());
        return 0;
    }

    // What to play; nothing when only a preset is written.
    const bool render = o.source != Source::none;
    // With Source::none the error value stays but is never read, since every use of score below is
    // guarded by render.
    std::expected<Score, std::string> score = std::unexpected(std::string("nothing to play"));
    switch (o.source) {
        case Source::midi:
            score = read_midi_file(o.midi_path);
            break;
        case Source::notes:
            score = parse_note_spec(o.notes);
            break;
        case Source::demo:
            score = demo_phrase();
            break;
        case Source::none:
            break;
    }
    if (render && !score) return fail(score.error());
    // These checks apply only when the length comes from the music; with --seconds they are
    // skipped and the given length is used.
    if (render && !o.seconds) {
        if (score->events.empty())
            return fail(
                "nothing to play: the MIDI file holds no notes or controllers (give --seconds to "
                "render anyway)");
        if (score->end_seconds > max_seconds)
            return fail(format_text(
                "the music lasts {} s, more than the {} s limit (give --seconds to cut it)",
                score->end_seconds, max_seconds));
    }

    // The state file is read before the plug-in is loaded, and reading is capped at
    // max_state_bytes.
    std::vector<uint8_t> state_in;
    if (!o.state_in.empty()) {
        auto bytes = read_input_file(o.state_in, "state file", max_state_bytes);
        if (!bytes) return fail(bytes.error());
        state_in = std::move(*bytes);
    }

    std::optional<quillet::Preset> preset;
    if (!o.preset.empty()) {
        auto read = read_preset_file(o.preset);
        if (!read) return fail(read.error());
        preset = std::move(*read);
    }

    // Every output is checked before the plug-in is loaded, so that no render is wasted on a
    // file that cannot be written.
    std::optional<OutputTarget> wav_target, state_target, preset_target;
    // Each pair joins an output option to the slot that holds its planned target. The WAV slot is
    // skipped when nothing is rendered, so a run that only saves a preset plans just
    // preset_target.
    for (auto [name, slot] :
         {std::pair{&o.output, &wav_target}, std::pair{&o.state_out, &state_target},
          std::pair{&o.save_preset, &preset_target}}) {
        if (name->empty() || (slot == &wav_target && !render)) continue;
        auto target = plan_output(*name);
        if (!target) return fail(target.error());
        *slot = std::move(*target);
    }

    // The summary goes to standard error when standard output is where a file is streamed
    // (-o /dev/stdout into a pipe), so that it does not end up inside the file.
    std::FILE* summary = stdout;
    struct stat out_st {};
    // Two paths are the same file when device and inode match, which catches -o /dev/stdout
    // whatever name standard output goes by; if fstat fails the summary stays on standard output.
    if (::fstat(STDOUT_FILENO, &out_st) == 0) {
        for (const auto* t : {&wav_target, &state_target, &preset_target}) {
            struct stat st {};
            if (*t && (*t)->kind == OutputKind::stream && ::stat((*t)->path.c_str(), &st) == 0 &&
                st.st_dev == out_st.st_dev && st.st_ino == out_st.st_ino)
                summary = stderr;
        }
    }

    auto plugin_path = find_plugin(o);
    if (!plugin_path) return fail(plugin_path.error());
    auto loaded = ClapPlugin::load(*plugin_path);
    if (!loaded) return fail(loaded.error());
    // The reference points into loaded, which lives until run returns.
    ClapPlugin& plugin = **loaded;

    // Everything the plug-in must accept is checked before the output file is created.
    if ((!o.state_in.empty() || !o.state_out.empty()) && !plugin.has_state())
        return fail("plug-in does not offer clap.state");
    if (!o.state_in.empty()) {
        if (auto r = plugin.load_state(state_in); !r)
            return fail(format_text("state file \"{}\": {}", o.state_in, r.error()));
    }
    // Parameter values are gathered in this order: preset file, factory preset, random patch, then
    // each --set in command-line order, and each goes through assign_param in turn.
    RenderPlan plan;
    plan.sample_rate = o.rate;
    plan.block = static_cast<uint32_t>(o.block);
    plan.seconds = o.seconds;
    if (preset) {
        auto values = preset_param_values(plugin, *preset, o.preset);
        if (!values) return fail(values.error());
        plan.params = std::move(*values);
    }
    std::vector<std::string> applied;
    if (!o.factory.empty()) {
        auto factory = factory_values(o.factory);
        if (!factory) return fail(factory.error());
        for (const auto& [id, value] : factory->values)
            assign_param(plan.params, ParamValue{id, value});
        applied.push_back("factory preset " + factory->category + "/" + factory->name);
    }
    // Only a random patch supplies a comment, and it is handed to the saved preset's text.
    std::optional<std::string> comment;
    if (!o.random.empty()) {
        auto random = random_values(o.random);
        if (!random) return fail(random.error());
        for (const auto& [id, value] : random->values)
            assign_param(plan.params, ParamValue{id, value});
        applied.push_back("random patch " + random->seed + ": " + random->name + " (" +
                          random->comment + ")");
        comment = random->comment;
    }
    for (const ParamSetting& s : o.settings) {
        auto param = plugin.find_param(s.name);
        if (!param) return fail(param.error());
        auto value = plugin.parse_value(*param, s.value);
        if (!value) return fail(value.error());
        assign_param(plan.params, ParamValue{param->id, *value});
        // applied collects one line per source for the summary; value_text gives the plug-in's own
        // display of the parsed value.
        applied.push_back(param->name + " = " + plugin.value_text(*param, *value));
    }

    // The preset to save holds the values as set, read back from the plug-in.
    std::vector<uint8_t> preset_out;
    if (!o.save_preset.empty()) {
        // The planned values are pushed into the plug-in first so that current_preset_text reads
        // them back; nothing is flushed when no value was set.
        if (!plan.params.empty()) plugin.flush_params(plan.params);
        auto text = current_preset_text(plugin, preset_name_for(o.save_preset), comment);
        if (!text) return fail(text.error());
        preset_out.assign(text->begin(), text->end());
    }
    // Without music only the preset is written and summarised, and no WAV writer is opened.
    if (!render) {
        if (auto w = write_output(*preset_target, preset_out); !w) return fail(w.error());
        std::fprintf(summary, "%s\n", plugin.description().c_str());
        if (preset)
            std::fprintf(summary, "preset \"%s\" from %s\n",
                         quillet::message_quote(preset->name).c_str(), o.preset.c_str());
        for (const std::string& a : applied) std::fprintf(summary, "set %s\n", a.c_str());
        std::fprintf(summary, "saved preset to %s\n", o.save_preset.c_str());
        return 0;
    }

    // The longest the file can get decides between WAV and RF64; with --seconds it is the
    // length, which a stream's header states.
    WavLength length;
    // Without --seconds the bound is the score's end plus plan.tail_cap_seconds, each converted
    // with frame_of at the plan's rate; a 10 s score at 48000 Hz contributes the frames of 10 s
    // before the tail is added.
    length.exact = o.seconds.has_value();
    length.max_frames = o.seconds ? frame_of(*o.seconds, plan.sample_rate)
                                  : frame_of(score->end_seconds, plan.sample_rate) +
                                        frame_of(plan.tail_cap_seconds, plan.sample_rate);
    auto writer = WavWriter::open(*wav_target, o.rate, o.format, length);
    if (!writer) return fail(writer.error());

    // The progress line is drawn only when standard error is a terminal, so redirected logs get no
    // carriage returns.
    const bool show_progress = ::isatty(STDERR_FILENO) == 1;
    bool drew = false;
    auto progress = [&](uint64_t rendered, uint64_t total) {
        if (!show_progress || total == 0) return;
        // The fraction is capped at 0.99 so the line never reads complete while render_score is
        // still running. Times are shown in whole seconds, e.g. 96000 frames at 48000 Hz shows 2.
        const double fraction =
            std::min(0.99, static_cast<double>(rendered) / static_cast<double>(total));
        std::fprintf(
            stderr, "\r%s",
            progress_line(fraction, rendered / plan.sample_rate, total / plan.sample_rate).c_str());
        std::fflush(stderr);
        drew = true;
    };
    auto report = render_score(plugin, *score, plan, *writer, progress);
    // Returns to the line start and erases it with the ANSI clear-to-end-of-line code, but only if
    // a progress line was drawn.
    if (drew) std::fputs("\r\033[K", stderr);
    if (!report) return fail(report.error());  // the writer drops its temporary file
    // The WAV is closed before the state and preset are written, so those files appear only after
    // the render succeeded.
    if (auto closed = writer->close(); !closed) return fail(closed.error());

    if (!o.state_out.empty()) {
        auto bytes = plugin.save_state();
        if (!bytes) return fail(bytes.error());
        if (auto w = write_output(*state_target, *bytes); !w) return fail(w.error());
    }
    if (!o.save_preset.empty()) {
        if (auto w = write_output(*preset_target, preset_out); !w) return fail(w.error());
    }

    const double seconds = static_cast<double>(report->frames) / plan.sample_rate;
    std::fprintf(summary, "%s\n", plugin.description().c_str());
    if (preset)
        std::fprintf(summary, "preset \"%s\" from %s\n",
                     quillet::message_quote(preset->name).c_str(), o.preset.c_str());
    // Factory and random lines already say what they are; every other entry is a parameter and
    // gets the "set " prefix.
    for (const std::string& a : applied)
        std::fprintf(summary, "%s%s\n",
                     a.starts_with("factory preset") || a.starts_with("random patch") ? "" : "set ",
                     a.c_str());
    std::fprintf(summary, "wrote %s: %.3f s, %llu frames at %d Hz, %s, stereo\n", o.output.c_str(),
                 seconds, static_cast<unsigned long long>(report->frames), o.rate,
                 o.format == SampleFormat::f32 ? "32-bit float" : "24-bit PCM");
    std::fprintf(summary, "left   peak %s  RMS %s\n", dbfs_text(report->left.peak()).c_str(),
                 dbfs_text(report->left.rms()).c_str());
    std::fprintf(summary, "right  peak %s  RMS %s\n", dbfs_text(report->right.peak()).c_str(),
                 dbfs_text(report->right.rms()).c_str());
    // Skipped when either time is zero, which would otherwise divide by zero. For example, 2 s of
    // processing for 10 s of audio gives 0.2, shown as 5.0x faster, and 20 s of processing gives
    // 2.0, shown as 2.0x slower.
    if (report->process_seconds > 0.0 && seconds > 0.0) {
        // Time inside process over the length rendered: below 1 is faster than real time.
        const double factor = report->process_seconds / seconds;
        std::fprintf(
            summary,
            "real-time factor %.4f (%.1fx %s than real time), latency %u samples compensated\n",
            factor, factor <= 1.0 ? 1.0 / factor : factor, factor <= 1.0 ? "faster" : "slower",
            report->latency);
    }
    if (report->midi_dropped > 0)
        std::fprintf(summary, "note: %llu MIDI events dropped (the note input takes no MIDI)\n",
                     static_cast<unsigned long long>(report->midi_dropped));
    // This check runs after the WAV is closed and the summary printed, so the file stays on disk
    // while the run still ends with exit code 1.
    if (!report->left.finite() || !report->right.finite())
        return fail("the plug-in produced non-finite samples");
    if (!o.state_out.empty()) std::fprintf(summary, "saved state to %s\n", o.state_out.c_str());
    if (!o.save_preset.empty())
        std::fprintf(summary, "saved preset to %s\n", o.save_preset.c_str());
    // take_log is called once, after everything else, and an empty log prints nothing.
    const std::string log = plugin.take_log();
    if (!log.empty()) std::fprintf(summary, "plug-in said: %s\n", shown(log).c_str());
    return 0;
}

}  // namespace
}  // namespace ostrel::render

// Any exception escaping run is reported through fail with exit code 1, and its what() text
// becomes the message.
int main(int argc, char** argv) {
    try {
        return ostrel::render::run(argc, argv);
    } catch (const std::exception& e) {
        return ostrel::render::fail(e.what());
    } catch (...) {
        return ostrel::render::fail("unexpected failure");
    }
}
