// ostrel-render: renders the ostrel CLAP instrument offline to a WAV file.
// See help_text() in cli.cpp for the command line.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/render/clap_host.h"
#include "tools/render/cli.h"
#include "tools/render/demo_phrase.h"
#include "tools/render/factory_option.h"
#include "tools/render/midi_file.h"
#include "tools/render/note_spec.h"
#include "tools/render/preset_option.h"
#include "tools/render/random_option.h"
#include "tools/render/progress.h"
#include "tools/render/render_session.h"
#include "tools/render/text_format.h"
#include "tools/render/wav_writer.h"

#ifndef OSTREL_RENDER_BUILT_PLUGIN
#define OSTREL_RENDER_BUILT_PLUGIN ""
#endif

namespace ostrel::render {
namespace {

constexpr int exit_failure = 1;
constexpr int exit_usage = 2;

int fail(const std::string& message, int code = exit_failure) {
    std::string line = message;
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    std::fprintf(stderr, "ostrel-render: %s\n", line.c_str());
    return code;
}

bool is_regular_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::expected<std::vector<uint8_t>, std::string> read_state_file(const std::string& path) {
    if (!is_regular_file(path))
        return std::unexpected(format_text("cannot open state file \"{}\"", path));
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::unexpected(format_text("cannot open state file \"{}\"", path));
    std::vector<uint8_t> bytes;
    char buf[65536];
    while (in) {
        in.read(buf, sizeof buf);
        bytes.insert(bytes.end(), buf, buf + in.gcount());
        if (bytes.size() > max_state_bytes)
            return std::unexpected(format_text("state file \"{}\" is larger than {} MiB", path,
                                               max_state_bytes >> 20));
    }
    if (in.bad()) return std::unexpected(format_text("cannot read state file \"{}\"", path));
    return bytes;
}

// Writes under a temporary name and renames it onto `path`, so an existing file is
// replaced only by a complete one.
std::expected<void, std::string> write_file(const std::string& path,
                                            const std::vector<uint8_t>& bytes) {
    const std::string temp = format_text("{}.partial-{}", path, static_cast<long>(::getpid()));
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return std::unexpected(format_text("cannot create \"{}\"", path));
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return std::unexpected(format_text("cannot write \"{}\"", path));
    }
    return {};
}

std::expected<std::string, std::string> find_plugin(const Options& o) {
    if (!o.plugin.empty()) {
        if (!is_regular_file(o.plugin))
            return std::unexpected(format_text("no plug-in at \"{}\"", o.plugin));
        return o.plugin;
    }
    const std::vector<std::string> paths =
        default_plugin_paths(OSTREL_RENDER_BUILT_PLUGIN, std::getenv("HOME"));
    for (const std::string& p : paths)
        if (is_regular_file(p)) return p;
    std::string tried;
    for (const std::string& p : paths) tried += (tried.empty() ? "" : ", ") + p;
    return std::unexpected(
        format_text("no ostrel.clap found (looked at {}); give one with --plugin PATH",
                    tried.empty() ? std::string("nothing") : tried));
}

int run(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    auto parsed = parse_command_line(args);
    if (!parsed) return fail(parsed.error() + " (see --help)", exit_usage);
    const Options& o = *parsed;
    if (o.help) {
        std::fputs(help_text().c_str(), stdout);
        return 0;
    }
    if (o.list_factory) {
        std::fputs(factory_list_text().c_str(), stdout);
        return 0;
    }

    // What to play; nothing when only a preset is written.
    const bool render = o.source != Source::none;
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

    std::vector<uint8_t> state_in;
    if (!o.state_in.empty()) {
        auto bytes = read_state_file(o.state_in);
        if (!bytes) return fail(bytes.error());
        state_in = std::move(*bytes);
    }

    std::optional<quillet::Preset> preset;
    if (!o.preset.empty()) {
        auto read = read_preset_file(o.preset);
        if (!read) return fail(read.error());
        preset = std::move(*read);
    }

    auto plugin_path = find_plugin(o);
    if (!plugin_path) return fail(plugin_path.error());
    auto loaded = ClapPlugin::load(*plugin_path);
    if (!loaded) return fail(loaded.error());
    ClapPlugin& plugin = **loaded;

    // Everything the plug-in must accept is checked before the output file is created.
    if ((!o.state_in.empty() || !o.state_out.empty()) && !plugin.has_state())
        return fail("plug-in does not offer clap.state");
    if (!o.state_in.empty()) {
        if (auto r = plugin.load_state(state_in); !r)
            return fail(format_text("state file \"{}\": {}", o.state_in, r.error()));
    }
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
        for (const auto& [id, value] : factory->values) assign_param(plan.params, ParamValue{id, value});
        applied.push_back("factory preset " + factory->category + "/" + factory->name);
    }
    std::optional<std::string> comment;
    if (!o.random.empty()) {
        auto random = random_values(o.random);
        if (!random) return fail(random.error());
        for (const auto& [id, value] : random->values) assign_param(plan.params, ParamValue{id, value});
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
        applied.push_back(param->name + " = " + plugin.value_text(*param, *value));
    }

    // The preset to save holds the values as set, read back from the plug-in.
    std::vector<uint8_t> preset_out;
    if (!o.save_preset.empty()) {
        if (!plan.params.empty()) plugin.flush_params(plan.params);
        auto text = current_preset_text(plugin, preset_name_for(o.save_preset), comment);
        if (!text) return fail(text.error());
        preset_out.assign(text->begin(), text->end());
    }
    if (!render) {
        if (auto w = write_file(o.save_preset, preset_out); !w) return fail(w.error());
        std::printf("%s\n", plugin.description().c_str());
        if (preset) std::printf("preset \"%s\" from %s\n", preset->name.c_str(), o.preset.c_str());
        for (const std::string& a : applied)
            std::printf("%s%s\n", a.starts_with("factory preset") || a.starts_with("random patch") ? "" : "set ", a.c_str());
        std::printf("saved preset to %s\n", o.save_preset.c_str());
        return 0;
    }

    auto writer = WavWriter::open(o.output, o.rate, o.format);
    if (!writer) return fail(writer.error());

    const bool show_progress = ::isatty(STDERR_FILENO) == 1;
    bool drew = false;
    auto progress = [&](uint64_t rendered, uint64_t total) {
        if (!show_progress || total == 0) return;
        const double fraction =
            std::min(0.99, static_cast<double>(rendered) / static_cast<double>(total));
        std::fprintf(
            stderr, "\r%s",
            progress_line(fraction, rendered / plan.sample_rate, total / plan.sample_rate).c_str());
        std::fflush(stderr);
        drew = true;
    };
    auto report = render_score(plugin, *score, plan, *writer, progress);
    if (drew) std::fputs("\r\033[K", stderr);
    if (!report) return fail(report.error());  // the writer drops its temporary file
    if (auto closed = writer->close(); !closed) return fail(closed.error());

    if (!o.state_out.empty()) {
        auto bytes = plugin.save_state();
        if (!bytes) return fail(bytes.error());
        if (auto w = write_file(o.state_out, *bytes); !w) return fail(w.error());
    }
    if (!o.save_preset.empty()) {
        if (auto w = write_file(o.save_preset, preset_out); !w) return fail(w.error());
    }

    const double seconds = static_cast<double>(report->frames) / plan.sample_rate;
    std::printf("%s\n", plugin.description().c_str());
    if (preset) std::printf("preset \"%s\" from %s\n", preset->name.c_str(), o.preset.c_str());
    for (const std::string& a : applied)
        std::printf("%s%s\n", a.starts_with("factory preset") || a.starts_with("random patch") ? "" : "set ", a.c_str());
    std::printf("wrote %s: %.3f s, %llu frames at %d Hz, %s, stereo\n", o.output.c_str(), seconds,
                static_cast<unsigned long long>(report->frames), o.rate,
                o.format == SampleFormat::f32 ? "32-bit float" : "24-bit PCM");
    std::printf("left   peak %s  RMS %s\n", dbfs_text(report->left.peak()).c_str(),
                dbfs_text(report->left.rms()).c_str());
    std::printf("right  peak %s  RMS %s\n", dbfs_text(report->right.peak()).c_str(),
                dbfs_text(report->right.rms()).c_str());
    if (report->process_seconds > 0.0 && seconds > 0.0) {
        // Time inside process over the length rendered: below 1 is faster than real time.
        const double factor = report->process_seconds / seconds;
        std::printf(
            "real-time factor %.4f (%.1fx %s than real time), latency %u samples compensated\n",
            factor, factor <= 1.0 ? 1.0 / factor : factor, factor <= 1.0 ? "faster" : "slower",
            report->latency);
    }
    if (report->midi_dropped > 0)
        std::printf("note: %llu MIDI events dropped (the note input takes no MIDI)\n",
                    static_cast<unsigned long long>(report->midi_dropped));
    if (!report->left.finite() || !report->right.finite())
        return fail("the plug-in produced non-finite samples");
    if (!o.state_out.empty()) std::printf("saved state to %s\n", o.state_out.c_str());
    if (!o.save_preset.empty()) std::printf("saved preset to %s\n", o.save_preset.c_str());
    const std::string log = plugin.take_log();
    if (!log.empty()) std::printf("plug-in said: %s\n", log.c_str());
    return 0;
}

}  // namespace
}  // namespace ostrel::render

int main(int argc, char** argv) {
    try {
        return ostrel::render::run(argc, argv);
    } catch (const std::exception& e) {
        return ostrel::render::fail(e.what());
    } catch (...) {
        return ostrel::render::fail("unexpected failure");
    }
}
