#pragma once
// Pitch envelope: four rates and four levels in semitones, one per voice lane. Ticked once per
// engine block on the audio thread.

#include <cstdint>

namespace ostrel::engine {

struct PitchEgParams {
    std::uint8_t rates[4] = {99, 99, 99, 99};  // 0..99
    std::int8_t levels[4] = {0, 0, 0, 0};      // -99..99
    float depth = 0.0f;                        // semitones at level 99
};

// Rate in semitones per second of a pitch-envelope rate parameter 0..99.
float pitch_eg_rate(int rate) noexcept;

struct PitchEgState {
    float value = 0.0f;               // semitones
    float targets[4] = {0, 0, 0, 0};  // L1..L4, semitones
    float rates[4] = {0, 0, 0, 0};    // R1..R4, semitones per second
    std::uint8_t stage = 0;           // 0 idle, 1..3 toward L1..L3, 4 sustain, 5 release

    // Note start: new targets and rates, stage 1; the value continues from where it is.
    void start(const PitchEgParams& params) noexcept;
    // Note off: release toward L4 unless idle.
    void release() noexcept;
    // Envelope-rate modulation: multiplies the four rates by factor (> 0).
    void scale_rates(float factor) noexcept {
        for (float& r : rates) r *= factor;
    }
    // Advances by dt seconds and returns the value in semitones.
    float tick(float dt) noexcept;
};

}  // namespace ostrel::engine
