/*
 * Turns the arguments of ostrel-render into an Options value or a one-line error, and supplies the
 * help text and the list of places to look for the plug-in. parse_command_line reads the arguments
 * once, left to right. It splits each "--name=value" and matches on the name, using small local
 * helpers to fetch a value, to refuse a repeated option and to allow only one source of notes. The
 * first error found ends the parse. After the loop it checks rules that depend on the whole line:
 * --list-presets alone, --factory against --random, and a render against a preset-only run.
 */
#include "tools/render/cli.h"

#include <charconv>
#include <cmath>

#include "quillet-model/rng.h"
#include "tools/render/text_format.h"

namespace ostrel::render {
namespace {

// Succeeds only when the whole text is one integer: an empty text, leading spaces, a leading '+'
// or trailing text such as "48000x" all fail, because from_chars must stop exactly at the end.
bool to_int(std::string_view s, int& out) {
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && ec == std::errc{} && end == s.data() + s.size();
}

// Fixed format stops before an exponent, so "1e3" leaves "e3" unread and fails the end test; the
// isfinite test refuses any infinite or NaN result.
bool to_double(std::string_view s, double& out) {
    const auto [end, ec] =
        std::from_chars(s.data(), s.data() + s.size(), out, std::chars_format::fixed);
    return !s.empty() && ec == std::errc{} && end == s.data() + s.size() && std::isfinite(out);
}

}  // namespace

std::expected<Options, std::string> parse_command_line(std::span<const std::string_view> args) {
    Options o;
    // Rate, block and format have defaults in Options, so their field alone cannot show whether
    // they were given; these flags record that instead, both for repeats and for the
    // --list-presets check.
    bool have_rate = false, have_block = false, have_format = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        std::optional<std::string_view> inline_value;
        // Only "--" options are split at the first '=', so "--rate=44100" becomes "--rate" with
        // value "44100", while "-o=x" stays whole and is reported as an unknown option.
        if (arg.starts_with("--")) {
            if (const std::size_t eq = arg.find('='); eq != std::string_view::npos) {
                inline_value = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
            }
        }
        // Uses the inline value if there is one, else consumes the next argument and advances i so
        // the loop skips it; that argument is taken even when it starts with a dash, so "--notes
        // --demo" sets the note list to "--demo".
        auto value = [&]() -> std::expected<std::string_view, std::string> {
            if (inline_value) return *inline_value;
            if (i + 1 >= args.size()) return std::unexpected(format_text("{} needs a value", arg));
            return args[++i];
        };
        auto once = [&](bool& seen) -> std::expected<void, std::string> {
            if (seen) return std::unexpected(format_text("{} given twice", arg));
            seen = true;
            return {};
        };
        // Any second source option is refused, even a repeat of the same one: for "--midi a --midi
        // b" this check runs before string_once, so the error is "give only one of ..." rather
        // than "given twice".
        auto take_source = [&](Source s) -> std::expected<void, std::string> {
            if (o.source != Source::none)
                return std::unexpected("give only one of --midi, --notes and --demo");
            o.source = s;
            return {};
        };
        // A repeat is detected by the slot being non-empty, which is reliable only because an
        // empty value is never stored; the repeat is reported before any value is consumed.
        auto string_once = [&](std::string& slot) -> std::expected<void, std::string> {
            if (!slot.empty()) return std::unexpected(format_text("{} given twice", arg));
            auto v = value();
            if (!v) return std::unexpected(v.error());
            if (v->empty()) return std::unexpected(format_text("{} needs a non-empty value", arg));
            slot = std::string(*v);
            return {};
        };

        // Starts out as success; branches that only set it are checked after the if-chain, while
        // branches that fail early return at once.
        std::expected<void, std::string> r;
        // Returns as soon as help is seen, so any errors in earlier arguments have already ended
        // the parse, and later arguments are never read.
        if (arg == "-h" || arg == "--help") {
            if (inline_value) return std::unexpected("--help takes no value");
            o.help = true;
            return o;
        } else if (arg == "--list-factory") {
            if (inline_value) return std::unexpected("--list-factory takes no value");
            o.list_factory = true;
            return o;
        } else if (arg == "--list-presets") {
            if (inline_value) return std::unexpected("--list-presets takes no value");
            o.list_presets = true;
        } else if (arg == "--factory") {
            r = string_once(o.factory);
        } else if (arg == "--random") {
            r = string_once(o.random);
            // The seed text is checked only after it was stored; a repeat or missing value is
            // reported first.
            if (r && !quillet::Seed::from_text(o.random))
                return std::unexpected(
                    format_text("--random \"{}\": expected a seed of five characters from "
                                "0123456789ABCDEFGHJKMNPQRSTVWXYZ, such as 0SJFX",
                                o.random));
        } else if (arg == "--plugin") {
            r = string_once(o.plugin);
        } else if (arg == "--midi") {
            r = take_source(Source::midi);
            if (r) r = string_once(o.midi_path);
        } else if (arg == "--notes") {
            r = take_source(Source::notes);
            if (r) r = string_once(o.notes);
        } else if (arg == "--demo") {
            if (inline_value) return std::unexpected("--demo takes no value");
            r = take_source(Source::demo);
        } else if (arg == "--set") {
            auto v = value();
            if (!v) return std::unexpected(v.error());
            const std::size_t eq = v->find('=');
            if (eq == std::string_view::npos || eq == 0)
                return std::unexpected(format_text("--set \"{}\": expected NAME=VALUE", *v));
            o.settings.push_back(
                ParamSetting{std::string(v->substr(0, eq)), std::string(v->substr(eq + 1))});
        } else if (arg == "--state-in") {
            r = string_once(o.state_in);
        } else if (arg == "--state-out") {
            r = string_once(o.state_out);
        } else if (arg == "--preset") {
            r = string_once(o.preset);
        } else if (arg == "--save-preset") {
            r = string_once(o.save_preset);
        } else if (arg == "-o" || arg == "--output") {
            r = string_once(o.output);
        } else if (arg == "--rate") {
            r = once(have_rate);
            if (!r) return std::unexpected(r.error());
            auto v = value();
            if (!v) return std::unexpected(v.error());
            // Negative numbers parse but fail the range test, for example "--rate -1"; values from
            // 8000 to 384000 are accepted.
            if (!to_int(*v, o.rate) || o.rate < min_rate || o.rate > max_rate)
                return std::unexpected(
                    format_text("--rate \"{}\": expected a whole number of Hz, {}..{}", *v,
                                min_rate, max_rate));
        } else if (arg == "--block") {
            r = once(have_block);
            if (!r) return std::unexpected(r.error());
            auto v = value();
            if (!v) return std::unexpected(v.error());
            if (!to_int(*v, o.block) || o.block < 1 || o.block > max_block)
                return std::unexpected(format_text(
                    "--block \"{}\": expected a whole number of frames, 1..{}", *v, max_block));
        } else if (arg == "--seconds") {
            // Repeats are detected by the optional already holding a value. Accepted lengths are
            // above 0 and at most 3600 s, so "0" and "3600.5" are refused.
            if (o.seconds) return std::unexpected("--seconds given twice");
            auto v = value();
            if (!v) return std::unexpected(v.error());
            double s = 0.0;
            if (!to_double(*v, s) || s <= 0.0 || s > max_seconds)
                return std::unexpected(format_text(
                    "--seconds \"{}\": expected a number of seconds above 0, at most {}", *v,
                    max_seconds));
            o.seconds = s;
        } else if (arg == "--format") {
            r = once(have_format);
            if (!r) return std::unexpected(r.error());
            auto v = value();
            if (!v) return std::unexpected(v.error());
            if (*v == "f32")
                o.format = SampleFormat::f32;
            else if (*v == "s24")
                o.format = SampleFormat::s24;
            else
                return std::unexpected(format_text("--format \"{}\": expected f32 or s24", *v));
        } else if (arg.starts_with("-")) {
            return std::unexpected(format_text("unknown option {}", arg));
        } else {
            return std::unexpected(format_text("unexpected argument \"{}\"", arg));
        }
        if (!r) return std::unexpected(r.error());
    }
    // Every field that another option could set is tested against its empty or default state, so
    // any option other than --plugin makes --list-presets an error.
    if (o.list_presets) {
        const bool only_plugin = o.source == Source::none && o.settings.empty() &&
                                 o.state_in.empty() && o.state_out.empty() && o.preset.empty() &&
                                 o.save_preset.empty() && o.output.empty() && !o.seconds &&
                                 o.factory.empty() && o.random.empty() && !have_rate &&
                                 !have_block && !have_format;
        if (!only_plugin) return std::unexpected("--list-presets takes no option but --plugin");
        return o;
    }
    // Checked after the loop so the error does not depend on which of the two came first.
    if (!o.factory.empty() && !o.random.empty())
        return std::unexpected("give only one of --factory and --random");
    // With no source, the only valid run is preset-only: --save-preset given, and -o and
    // --state-out absent, since both of those need a render.
    if (o.source == Source::none) {
        if (o.save_preset.empty() || !o.output.empty())
            return std::unexpected(
                "give one of --midi FILE, --notes LIST or --demo (or only --save-preset FILE to "
                "write a preset without rendering)");
        if (!o.state_out.empty())
            return std::unexpected("--state-out needs a render: give --midi, --notes or --demo");
        return o;
    }
    // Reached only with a source set, which always needs an output file.
    if (o.output.empty()) return std::unexpected("give the output file with -o OUT.wav");
    return o;
}

// Examples: built "" and home "/h" give only "/h/.clap/ostrel.clap"; a null or empty home adds
// nothing, so the list can be empty.
std::vector<std::string> default_plugin_paths(std::string_view built, const char* home) {
    std::vector<std::string> paths;
    if (!built.empty()) paths.emplace_back(built);
    if (home && *home) paths.push_back(std::string(home) + "/.clap/ostrel.clap");
    return paths;
}

// The ranges and defaults quoted here (rate 48000 within 8000..384000, block 256 within 1..8192)
// match min_rate, max_rate, max_block and the Options defaults; change them together.
std::string help_text() {
    return R"(Usage: ostrel-render [--plugin PATH] (--midi FILE | --notes LIST | --demo)
                     [--preset FILE] [--set "NAME=VALUE"]... [--state-in FILE]
                     [--state-out FILE] [--save-preset FILE] [--rate HZ] [--block FRAMES]
                     [--seconds S] [--format f32|s24] -o OUT.wav
       ostrel-render [--plugin PATH] [--state-in FILE] [--preset FILE]
                     [--set "NAME=VALUE"]... --save-preset FILE
       ostrel-render [--plugin PATH] --list-presets

Renders the ostrel CLAP instrument offline to a stereo WAV file. The plug-in is loaded
and driven only through the CLAP interface, as a DAW would.

What to play (exactly one):
  --midi FILE        a Standard MIDI File, format 0 or 1. Tracks are merged; tempo
                     changes, note on/off, controllers, pitch bend and channel pressure
                     are played; other events are skipped.
  --notes LIST       a note list "key:velocity:start:duration[,...]": MIDI key 0..127,
                     velocity 0..127, start and duration in seconds, for example
                     --notes "60:100:0:1,64:90:0.5:1.5"
  --demo             a built-in phrase of about ten seconds: chords, a melody, a mod
                     wheel swell and a pitch bend.

Sound:
  --set "NAME=VALUE" sets a parameter before the first note, by its display name and
                     a value text the plug-in itself parses, for example
                     --set "Filter Cutoff=800 Hz" --set "Limiter=On". Repeatable.
  --state-in FILE    loads a saved plug-in state (clap.state) before rendering; --set
                     values apply on top of it.
  --state-out FILE   saves the plug-in state after rendering.
  --preset FILE      loads a .preset text file (at most 1 MiB) as the editor does:
                     every parameter takes the preset's value, or its default when the
                     preset does not list it. It applies after --state-in; --set values
                     apply on top of it. A preset that names another product, or
                     another major.minor version, is refused.
  --save-preset FILE writes every parameter's value, after --state-in, --preset and
                     --set are applied, as a preset text named after the file (its name
                     without folder and extension). Without --midi/--notes/--demo and
                     without -o, only the preset is written and nothing is rendered.
  --factory PRESET   renders with a factory preset loaded, named "Category/Name" or
                     by its name alone when that is unique; --set values apply on top.
  --list-factory     prints the factory presets, one "Category/Name" a line.
  --list-presets     prints the presets a host's preset browser finds through the
                     plug-in's preset discovery, one a line: location, load key (a
                     factory preset's "Category/Name", a user preset's file), name
                     and category, tab-separated. Takes only --plugin.
  --random SEED      renders with the patch the Random command makes from SEED, the five
                     characters at the end of a random preset's comment (for example
                     0SJFX); --set values apply on top. With --save-preset the patch is
                     kept as a preset whose comment names the flavour and the seed.

Output:
  -o, --output FILE  the WAV file to write (required unless only a preset is saved).
  --format FMT       f32 (32-bit float, default) or s24 (24-bit PCM, clipped).
  --rate HZ          sample rate, default 48000 (8000..384000).
  --block FRAMES     frames per process call, default 256 (1..8192).
  --seconds S        length of the file. Without it the render runs to the end of the
                     music, then on while release and effect tails sound, until the
                     output stays below -90 dBFS for one second, and at most 4 s more.

Plug-in:
  --plugin PATH      the ostrel.clap to load. Default: the one built with this program,
                     else ~/.clap/ostrel.clap.

Also: -h, --help     this text.

The plug-in's latency is compensated: the file starts with the first note's sound.
At the end the peak and RMS level of each channel (dBFS) and the real-time factor are
printed; a progress bar is shown on standard error when it is a terminal. Every error
is one line on standard error, and the exit status is non-zero (2 for a bad command
line, 1 for anything else).
)";
}

}  // namespace ostrel::render
