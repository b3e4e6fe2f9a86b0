#pragma once
// LFOs: the global LFO 1 and the per-voice, per-lane LFO 2. Both advance once per engine block
// (dt seconds) on the audio thread and yield values in -1..1. Phases are unsigned 32-bit
// accumulators (a full cycle is 2^32).

#include <cstdint>
#include <limits>

#include "ostrel/engine/engine_params.h"
#include "ostrel/engine/voice/voice_config.h"

namespace ostrel::engine {

enum class LfoShape : std::uint8_t {
    Sine = 0,
    Tri = 1,
    SawUp = 2,
    SawDown = 3,
    Pulse = 4,
    SampleHold = 5
};

// Output of a shape at phase (the held value is used by S&H only).
float lfo_shape_value(std::uint32_t phase, std::uint8_t shape, float held) noexcept;
// Phase at which LFO 2 lanes start for a shape, so that all but "Pulse" start at output 0.
std::uint32_t lfo_start_phase(std::uint8_t shape) noexcept;
// Synced rate in Hz: tempo / 60 / beats of the division.
double lfo_synced_rate(float tempo_bpm, unsigned sync_index) noexcept;
// LfoParams is the snapshot's LFO record (shape above 5 counts as S&H; sync index clamped to 17).
// Rate in Hz for the params, tempo and rate multiplier (multiplied rates clamp to 0.001..400 Hz).
double lfo_rate(const LfoParams& params, float tempo_bpm, float rate_multiplier) noexcept;
// Phase increment for dt seconds at rate Hz: dt * rate * 2^32 in double, saturated to 64 bits;
// only the low 32 bits act on the phase.
std::uint32_t lfo_phase_increment(double dt, double rate_hz) noexcept;

// Advances one LFO phase; on a wrap the generator steps and the held value is redrawn in -1..1.
void lfo_advance(std::uint32_t& phase, float& held, std::uint64_t& rng, std::uint32_t inc) noexcept;

// The global LFO 1.
struct Lfo1 {
    std::uint32_t phase = 0;
    float held = 0.0f;
    std::uint64_t rng = 0xDEADBEEFDEADBEEFull;
    float value = 0.0f;

    // Restarts the phase (engine reset, transport start while synced).
    void reset_phase() noexcept { phase = 0; }
    // Advances by dt and returns the value in -1..1.
    float tick(const LfoParams& params, float dt, float tempo_bpm, float rate_multiplier) noexcept;
};

// LFO 2 of one voice: a phase, held value and generator per lane, one elapsed time and rate
// multiplier per voice.
struct Lfo2State {
    std::uint32_t phase[kLanes] = {};
    float held[kLanes] = {};
    std::uint64_t rng[kLanes] = {};
    float elapsed = std::numeric_limits<float>::infinity();  // seconds since note start
    float rate_multiplier = 1.0f;

    // Note start: elapsed 0, multiplier 1, lane phases at the shape's start phase, held values 0.
    // Generator states are seeded by the stack.
    void start(std::uint8_t shape) noexcept;
    // Advances all lanes by dt and writes each lane's value (shape x fade-in gain, using the
    // params' delay and fade) to out.
    void tick(const LfoParams& params, float dt, float tempo_bpm, float (&out)[kLanes]) noexcept;
    // The same step with the phase increment given (lfo_phase_increment of dt and the rate),
    // over the first `lanes` lanes only (1..8; the others keep their state). With `out` given,
    // writes those lanes' values to out[0..lanes); without it, only the state advances.
    void advance(const LfoParams& params, float dt, std::uint32_t inc, int lanes,
                 float* out) noexcept;
    // Fade-in gain for the current elapsed time.
    float fade_gain(float delay_ms, float fade_ms) const noexcept;
};

}  // namespace ostrel::engine
