#pragma once
// The telemetry the editor keeps between ticks: the meters' ballistics and shown levels, the
// oscilloscope's history and window, the engine's readout values and meter pairs. Part of the
// editor state, so meters keep their fall and peak hold across windows; fed by the view's tick
// from the engine link's telemetry reader. Main thread only.

#include <array>
#include <cstdint>
#include <vector>

#include "quillet-bridge/telemetry.h"
#include "quillet-core/layout.h"
#include "quillet-core/meter.h"
#include "quillet-core/scope.h"

namespace quillet {

// What a meter shows: the output peaks, or one of the engine's four meter pairs.
struct MeterSource {
    bool output = true;
    uint8_t pair = 0;  // engine meter pair 0..3 when not the output
    static MeterSource output_peaks() { return {}; }
    static MeterSource engine_pair(uint8_t m) { return {false, m}; }
    bool operator==(const MeterSource&) const = default;
};

struct MeterRecord {
    ControlId control = 0;
    MeterSource source;
    Ballistics ballistics;
    MeterLevels display;   // what the meter shows
    uint64_t version = 0;  // raised whenever `display` changes
};

inline constexpr std::size_t kScopeWindow = 1024;  // samples shown by a scope

struct Live {
    std::vector<MeterRecord> meters;  // one per meter control, layout order
    MeterConfig meter_config;
    std::array<float, bridge::kScopeLength> scope_history{};
    std::vector<float> scope_window;  // the samples shown, empty until the first capture
    uint64_t scope_version = 0;
    uint64_t scope_captures = 0;  // raised whenever new scope samples were read
    ScopeConfig scope_config;
    std::array<float, bridge::kEngineValues> engine_values{};
    uint64_t engine_version = 0;
    std::array<std::array<float, 2>, bridge::kEngineMeters> engine_pairs{};  // last tick's

    MeterRecord* meter(ControlId control);
    const MeterRecord* meter(ControlId control) const;
};

}  // namespace quillet
