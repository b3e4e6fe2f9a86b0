#pragma once
// Four-stage transconductance (OTA) ladder with drive, solved without a unit delay in its
// feedback loop. Sixteen lanes (8 voices x 2 channels) run per pass in four 4-wide groups,
// two groups interleaved at a time; a sample costs one division for the feedback solve (with
// the previous sample's stage gains) and one rational tanh(v)/v per stage. Audio thread only.

#include <array>
#include <cstddef>
#include <cstdint>

#include "ostrel/engine/filter_config.h"
#include "ostrel/engine/voice/kernel_set.h"

namespace ostrel::engine {

enum class FilterMode : std::uint8_t { Lp = 0, Hp = 1, Bp = 2, Notch = 3 };
enum class FilterSlope : std::uint8_t { TwoPole = 0, FourPole = 1 };

// One voice's coefficients, equal for both channels; set once per block.
struct LadderCoeffs {
    float g = 0.5f;  // stage gain G = tan(pi f / fs) / (1 + tan(pi f / fs)), 1e-5..0.999
    float k = 0.0f;  // feedback, 0..4.2
    float d = 1.0f;  // drive applied ahead of each stage's tanh, >= 1e-4
    FilterMode mode = FilterMode::Lp;
    FilterSlope slope = FilterSlope::FourPole;
};

// One channel's ladder: trapezoidal integrator states and the stage gains tanh(v)/v of the
// previous sample.
struct LadderChannel {
    std::array<float, kLadderStages> s{};
    std::array<float, kLadderStages> sigma{1.0f, 1.0f, 1.0f, 1.0f};
};

// A voice slot's filter. Persists across notes on the slot (a new note inherits the decaying
// state); cleared by an engine reset. Owned by the engine, audio thread.
struct VoiceFilter {
    LadderCoeffs coeffs{};
    std::array<LadderChannel, kFilterChannels> channels{};
    float gain = 1.0f;         // self-oscillation gain reached at the end of the last block
    float gain_target = 1.0f;  // gain to reach at the end of the current block
    float env_peak = 0.0f;     // peak of the carrier envelope sum (linear) since the note began
    // A stage input of the vector ladder reached the clip point of the stage gains in the last
    // block: the next block runs with the clip test from its start. Only a hint for speed.
    bool saturating = false;

    // True while any state is at least kFilterTailThreshold in magnitude: the filter of a
    // silent voice still rings and must keep being filtered.
    bool ringing() const noexcept;
    // States 0, stage gains 1, self-oscillation gain 1, envelope peak 0.
    void clear() noexcept;
    // Call at note start: the self-oscillation gain follows the new note's envelope peak.
    void begin_note() noexcept { env_peak = 0.0f; }
};

// The working set of one pass: 16 lanes in struct-of-arrays form. Lane of voice slot v
// (0..7), channel c: group (v / 4) * 2 + c, position v % 4, so groups 0 and 2 feed the left
// bus and groups 1 and 3 the right bus.
struct OtaLadderLanes {
    alignas(16) std::array<std::array<float, kFilterLanes>, kLadderStages> s{};
    alignas(16) std::array<std::array<float, kFilterLanes>, kLadderStages> sigma{};
    alignas(16) std::array<float, kFilterLanes> g{};
    alignas(16) std::array<float, kFilterLanes> k{};
    alignas(16) std::array<float, kFilterLanes> d{};
    alignas(16) std::array<float, kFilterLanes> gain{};       // self-oscillation gain, ramped
    alignas(16) std::array<float, kFilterLanes> gain_step{};  // gain increment per sample
    // Per voice slot: VoiceFilter::saturating, carried in and out by load_voice and store_voice.
    std::array<bool, kFilterVoicesPerChunk> saturating{};

    // Every lane as a lane without a voice: states 0, stage gains 1, G 0.5, k 0, d 1, gain 1.
    OtaLadderLanes() noexcept;

    static constexpr std::size_t lane_of(std::size_t slot, std::size_t channel) noexcept {
        return (slot / kFilterLaneWidth) * (kFilterChannels * kFilterLaneWidth) +
               channel * kFilterLaneWidth + slot % kFilterLaneWidth;
    }

    void clear_lane(std::size_t lane) noexcept;
    // Both lanes of a voice slot as lanes without a voice.
    void clear_slot(std::size_t slot) noexcept;
    // Loads a voice into slot 0..7: coefficients, states and a gain ramp from vf.gain to
    // vf.gain_target over n samples.
    void load_voice(std::size_t slot, const VoiceFilter& vf, std::size_t n) noexcept;
    // Writes the slot's states back and sets the voice's gain to its target.
    void store_voice(std::size_t slot, VoiceFilter& vf) const noexcept;
};

// A stage's gain tanh(v) / v for v = |x| as the ladder evaluates it: the shared rational tanh
// (tolvane::dsp::fast_tanh) divided by v, so one division, and 1 / v from its clip point up.
float ota_stage_gain(float x) noexcept;

// Runs the lanes of voice slots 0..slots-1 (rounded up to whole groups of 4 slots) over n
// stack-rate samples (n <= kMaxStackBlock) and adds their outputs into the left and
// right buses. in[lane] points at n input samples (a lane without a voice points at silence).
// With use_gain the input is divided by the lane's gain ramp (at least 0.001) and the output
// multiplied by it; without, the gains are taken as 1. The mode and slope pick the output
// tap once per call. The AVX2 set (only where the CPU runs it) runs each pair of groups as one
// 8-wide vector; its results are bit-identical to the baseline's.
void run_ladder(OtaLadderLanes& lanes, const std::array<const float*, kFilterLanes>& in,
                std::size_t slots, std::size_t n, FilterMode mode, FilterSlope slope, bool use_gain,
                float* __restrict bus_left, float* __restrict bus_right,
                KernelSet kernels = KernelSet::Baseline) noexcept;

// Plain scalar twin of run_ladder, lane by lane, with the same operation order (its results
// are bit-identical to the vector kernel's).
void run_ladder_scalar(OtaLadderLanes& lanes, const std::array<const float*, kFilterLanes>& in,
                       std::size_t slots, std::size_t n, FilterMode mode, FilterSlope slope,
                       bool use_gain, float* __restrict bus_left,
                       float* __restrict bus_right) noexcept;

}  // namespace ostrel::engine
