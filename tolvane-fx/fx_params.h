#pragma once
// Per-block parameters of the effects chain, filled by the engine from its parameter snapshot.
// Plain units as the parameter table gives them (Hz, ms, s, dB, 0..1 amounts) except where
// noted. Defaults are the parameter table's defaults. Written and read on the audio thread.

#include <cstdint>
#include <type_traits>

namespace tolvane::fx {

struct DelayParams {
    std::uint64_t sync_index = 10;  // tempo division 0..17 (10 = "1/8.")
    float time_ms = 375.0f;         // free time, 1..4000 ms
    float feedback = 0.45f;         // 0..0.95
    float mix = 0.25f;              // 0..1
    float colour = 0.0f;            // tilt of the repeats, -1 (darker) .. +1 (brighter)
    bool on = false;
    bool sync = true;  // time from the tempo division instead of time_ms
    bool pingpong = false;
};

struct DynamicsParams {
    float threshold_db = -12.0f;  // -60..0
    float ratio = 4.0f;           // 1..20
    float attack_ms = 10.0f;      // 0.1..200
    float release_ms = 100.0f;    // 5..1000
    float makeup_db = 0.0f;       // 0..24
    float drive_db = 0.0f;        // 0..36
    float mix = 1.0f;             // 0..1
    bool on = false;
};

struct PhaserParams {
    float rate_hz = 0.4f;   // LFO rate, clamped to 0.05..10
    float depth = 0.6f;     // 0..1 (1 sweeps +-2 octaves around 600 Hz)
    float feedback = 0.3f;  // -0.9..0.9
    float mix = 0.5f;       // 0..1
    float spread = 1.0f;    // stereo LFO offset 0..1 (the "Phaser Stereo" degrees / 180)
    bool on = false;
};

struct ReverbParams {
    float size = 0.55f;    // 0..1
    float decay_s = 2.4f;  // time to fall 60 dB, 0.1..20
    float damping = 0.5f;  // 0..1 (20 kHz .. 500 Hz)
    float mix = 0.2f;      // 0..1
    bool on = false;
};

struct FxParams {
    DelayParams delay;
    float hp_cutoff_hz = 20.0f;  // 20..18000
    DynamicsParams dynamics;
    PhaserParams phaser;
    ReverbParams reverb;
    float master_volume_db = -20.0f;  // -60..6
    bool limiter_on = false;
    bool quality_high = false;  // "Quality" High: the phaser runs at twice the host rate
    // Host tempo in beats per minute for the synced delay time. 0 (or any value that is not a
    // positive number) keeps the tempo last given, initially 120, e.g. through TailFx::set_tempo.
    float tempo_bpm = 0.0f;
};

static_assert(std::is_trivially_copyable_v<FxParams>);

}  // namespace tolvane::fx
