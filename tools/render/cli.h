#pragma once
// The ostrel-render command line.

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/render/wav_writer.h"

namespace ostrel::render {

// `none` only with --save-preset and no -o: the run writes the preset and renders nothing.
enum class Source { none, midi, notes, demo };

struct ParamSetting {
    std::string name;   // display name as the plug-in's get_info reports it
    std::string value;  // text for the plug-in's text_to_value
};

struct Options {
    bool help = false;
    std::string plugin;  // empty: the default search
    Source source = Source::none;
    std::string midi_path;
    std::string notes;
    std::vector<ParamSetting> settings;
    std::string state_in;
    std::string state_out;
    std::string preset;       // --preset: applied before the --set values
    std::string save_preset;  // --save-preset: written with the values as set
    int rate = 48000;
    int block = 256;
    std::optional<double> seconds;
    SampleFormat format = SampleFormat::f32;
    std::string output;
    bool list_factory = false;  // print the factory presets and stop
    bool list_presets = false;  // print what the plug-in's preset discovery reports and stop
    std::string factory;        // "Category/Name" or a unique name: render with that preset
    std::string random;         // a seed's five-character text: render with its random patch
};

inline constexpr int min_rate = 8000;
inline constexpr int max_rate = 384000;
inline constexpr int max_block = 8192;
inline constexpr double max_seconds = 3600.0;

// Parses the arguments after the program name. `--help` anywhere wins over other errors
// of the remaining arguments only if it comes before them.
std::expected<Options, std::string> parse_command_line(std::span<const std::string_view> args);

std::string help_text();

// Where to look for the plug-in when --plugin is absent, in order: the one built next to
// this program (`built`, may be empty), then ~/.clap/ostrel.clap under `home`.
std::vector<std::string> default_plugin_paths(std::string_view built, const char* home);

}  // namespace ostrel::render
