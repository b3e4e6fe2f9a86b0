#pragma once
// One offline render: activates the plug-in, plays a score into it block by block on a
// separate audio thread (notes and MIDI sample-accurately, a transport record per block,
// parameter values at time 0), compensates its latency, and writes the kept frames to a
// WAV file while metering them. Called on the main thread.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/render/level_meter.h"
#include "tools/render/loaded_plugin.h"
#include "tools/render/score.h"
#include "tools/render/wav_writer.h"

namespace ostrel::render {

struct RenderPlan {
    double sample_rate = 48000.0;
    uint32_t block = 256;
    std::optional<double> seconds;  // fixed length; otherwise the music plus its tail
    double tail_cap_seconds = 4.0;  // longest tail after the music
    double quiet_seconds = 1.0;     // a quiet run this long ends the tail
    double margin_seconds = 0.05;   // kept after the last audible frame
    // Flushed into the plug-in before activation and sent again at time 0 of the first block.
    std::vector<ParamValue> params;
};

struct RenderReport {
    uint64_t frames = 0;  // frames in the file
    LevelMeter left, right;
    double process_seconds = 0.0;  // time spent inside the plug-in's process
    double wall_seconds = 0.0;     // whole render, writing included
    uint32_t latency = 0;          // samples compensated
    uint64_t midi_dropped = 0;  // MIDI events a note port without the MIDI dialect could not take
};

// Called on the main thread about ten times a second: frames rendered so far, and the
// expected total (a guess while a tail is open).
using ProgressFn = std::function<void(uint64_t rendered, uint64_t expected_total)>;

std::expected<RenderReport, std::string> render_score(ClapPlugin& plugin, const Score& score,
                                                      const RenderPlan& plan, WavWriter& out,
                                                      const ProgressFn& progress);

}  // namespace ostrel::render
