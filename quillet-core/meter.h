#pragma once
// The segmented level meter: two columns of segments coloured by level, with a peak-hold
// segment and a faint ghost of the colour on unlit segments, and the ballistics that turn
// peak amplitudes read every tick into the levels it shows. Main thread only: the owner
// fills the levels from the telemetry channel and the widget only reads them.

#include <array>
#include <cstdint>
#include <limits>
#include <memory>

#include "quillet-core/widget.h"

namespace quillet {

inline constexpr float kSilenceDb = -std::numeric_limits<float>::infinity();

// What a meter shows: 0, 1 or 2 channels, level and held peak per channel in dB (minus
// infinity for silence). With one channel both columns show it.
struct MeterLevels {
    uint32_t channels = 0;
    std::array<float, 2> level = {kSilenceDb, kSilenceDb};
    std::array<float, 2> peak = {kSilenceDb, kSilenceDb};
    bool operator==(const MeterLevels&) const = default;
};

struct ColorStop {
    float db = 0.0f;
    Color color;
};

struct MeterConfig {
    Color off = Color::rgb8(20, 18, 19);  // an unlit segment before its ghost is mixed in
    double peak_hold_ms = 1500.0;
    float floor_db = -48.0f;
    float ceiling_db = 6.0f;
    float gap = 1.0f;  // layout units between segments and between the two columns
    std::array<ColorStop, 3> stops = {ColorStop{-18.0f, Color::rgb8(47, 196, 75)},
                                      ColorStop{-6.0f, Color::rgb8(242, 165, 26)},
                                      ColorStop{0.0f, Color::rgb8(226, 38, 46)}};  // ascending
    float ghost = 0.18f;      // how much of a segment's colour shows when unlit, 0..1
    float fall = 24.0f;       // dB per second
    float peak_fall = 24.0f;  // dB per second, once the hold has ended
    uint16_t segments = 27;
};

// The colour of the stops at `db`: the first stop's below it, the last one's above it, a
// linear blend of the two neighbours between.
Color stop_color(const std::array<ColorStop, 3>& stops, float db);

class Meter : public Widget {
  public:
    Meter() = default;
    Meter(std::shared_ptr<MeterLevels> levels, MeterConfig config)
        : levels(std::move(levels)), config(config) {}

    void draw(Canvas& target, const Rect& rect, const Transform& t,
              const ControlState& state) override;

    std::shared_ptr<MeterLevels> levels = std::make_shared<MeterLevels>();
    MeterConfig config;
};

// Level and peak-hold ballistics, advanced once per tick by the meter's owner.
class Ballistics {
  public:
    // Takes `count` channels (at most 2 count) of peak amplitudes at `now_ms`. The level
    // follows rises at once and falls at `fall`; the peak holds for the hold time, then falls at
    // `peak_fall` but never below the level; anything below floor - 1 dB is silence. Returns
    // whether anything visible changed: more channels, or a level or peak moved by 0.05 dB.
    bool update(uint32_t count, std::array<float, 2> peaks, double now_ms,
                const MeterConfig& config);

    // The levels to show: the channels seen so far, levels and peaks.
    MeterLevels levels() const;

    uint32_t channels() const { return channels_; }
    float level(size_t c) const { return level_[c]; }
    float peak(size_t c) const { return peak_[c]; }

  private:
    bool has_previous_ = false;
    double previous_ms_ = 0.0;
    uint32_t channels_ = 0;
    std::array<float, 2> level_ = {kSilenceDb, kSilenceDb};
    std::array<float, 2> peak_ = {kSilenceDb, kSilenceDb};
    std::array<double, 2> peak_ms_ = {0.0, 0.0};
};

}  // namespace quillet
