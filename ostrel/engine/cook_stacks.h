#pragma once
// Per-block cooking of the voices: turns the parameter snapshot, the modulation matrix and each
// voice's freshly ticked envelopes into the per-operator, per-lane control values the sample
// loop consumes (envelope level and its ramp, pans, phase offsets, feedback gains, phase
// increments). Values that move within a block are handed on as a target plus a per-sample
// increment (the ramp record), so the stack-rate loop only adds. Audio thread only.

#include <cstdint>
#include <limits>
#include <span>

#include "ostrel/engine/engine_params.h"
#include "ostrel/engine/matrix/cascade_bank.h"
#include "ostrel/engine/matrix/route_eval.h"
#include "ostrel/engine/matrix/route_list.h"
#include "ostrel/engine/matrix/stack_pitch.h"
#include "ostrel/engine/poly_alloc.h"
#include "ostrel/engine/voice/stack.h"

namespace ostrel::engine {

// Per-sample increments armed by cooking for one block, at the stack rate. The flags let the
// sample loop skip groups that do not move.
struct RampRecord {
    alignas(16) float level[kOperators][kLanes] = {};         // level_ramp per sample
    alignas(16) float pan_left[kOperators][kLanes] = {};      // pan_left per sample
    alignas(16) float pan_right[kOperators][kLanes] = {};     // pan_right per sample
    alignas(16) std::int32_t phase[kOperators][kLanes] = {};  // phase_offset per sample (wrapping)
    bool level_active = false;
    bool pan_active = false;
    bool phase_active = false;
    bool ramping = false;  // any of the three flags

    // The record as the render kernels and packs take it.
    MemberRamps view() const noexcept {
        return {level, pan_left, pan_right, phase, level_active, pan_active, phase_active};
    }
};

// The cooking stages keep small caches, each with one rule for when its values still hold. A new
// note invalidates every one of them.

// Matrix rows: they are a function of the route list, the stack-pitch sets and the lanes of the
// sources those routes read (the other sources' lanes are stale). While none of these changes,
// the rows stand as they are. `valid` is false until the first evaluation.
struct RowCache {
    MatrixSources sources{};
    RouteList routes{};
    StackPitchSets pitch_sets{};
    bool valid = false;
};

// Levels: the envelope levels of the previous block, so the amplitude eg_level + level_ramp stays
// continuous across the block boundary.
struct LevelCache {
    alignas(16) float prev_eg_level[kOperators][kLanes] = {};
};

// Pans: the carrier pan gains last computed from lane_pan, recomputed when the pan rows or the
// algorithm move (`algorithm` 0 before the first). While the gains sit on these targets with zero
// increments (`settled`), cooking leaves them alone.
struct PanCache {
    alignas(16) float left_target[kOperators][kLanes] = {};
    alignas(16) float right_target[kOperators][kLanes] = {};
    std::uint8_t algorithm = 0;
    bool settled = false;
};

// Phases: the smoothed operator phase parameters (0..1 cycles) the targets are made from, whether
// an Op N Phase row was routed when they were made, and whether the offsets sit on them with zero
// increments (`settled`); settled offsets with standing targets stay.
struct PhaseCache {
    float smoothed[kOperators] = {};
    bool targets_routed = false;
    bool settled = false;
};

// Pitch: the smoothing bank of the pitch rows, and the inputs and outputs of the last increment
// update made by cooking, per operator and lane of the voice's lane groups. While every one of
// them still holds, apply_pitch_mult would write the same values again and is skipped; `valid`
// is false before the first. `bank_settled` is set when the bank found nothing to smooth toward
// the rows; the bank and the rows change only by cooking and by a smoothing tick, so until
// cooking clears it every further check would find the same.
struct PitchCache {
    CascadeBank bank{};  // Op 1..6 Pitch, Global Pitch, LFO 2 Phase
    bool bank_settled = false;
    alignas(16) float op[kOperators][kLanes] = {};            // op_pitch
    alignas(16) std::uint32_t base[kOperators][kLanes] = {};  // base_inc
    alignas(16) std::uint32_t inc[kOperators][kLanes] = {};   // inc
    alignas(16) float gain[kOperators][kLanes] = {};          // nyquist_gain
    alignas(16) float eg[kLanes] = {};                        // pitch-envelope values
    alignas(16) float global[kLanes] = {};                    // global_pitch
    alignas(16) float detune[kLanes] = {};                    // lane_detune
    float bend = 0.0f;
    float glide = 0.0f;
    std::uint8_t carriers = 0;
    std::uint8_t density = 0;
    bool valid = false;
};

// Cooking state the engine keeps per voice, next to its Stack. Lives as long as the engine.
struct VoiceCookState {
    static constexpr std::uint64_t kNoGeneration = std::numeric_limits<std::uint64_t>::max();

    MatrixRows rows{};  // the 51 destination rows of this block (also read by the filter path)
    RowCache row_cache{};
    RampRecord ramp{};
    LevelCache levels{};
    PitchCache pitch{};
    PhaseCache phases{};
    float detune_mod = 0.0f;             // smoothed Stack Detune modulation (lane 0)
    float spread_mod = 0.0f;             // smoothed Stack Spread modulation (lane 0)
    float prev_lfo2_phase[kLanes] = {};  // smoothed LFO 2 Phase row of the previous block, cycles
    std::uint64_t generation = kNoGeneration;  // copy of the allocator's serial for this voice
    PanCache pans{};
    // True while the ramp record is all zero because the voice is silent (set when cooking
    // clears it, reset when the voice is cooked again).
    bool ramp_cleared = false;

    // Back to the state after construction (engine reset): rows, ramps, smoothing cleared.
    void reset() noexcept;
};

// What one block's cooking reads. The references must stay valid for the call.
struct CookInputs {
    const EngineParams& params;        // the block's snapshot
    const RouteList& routes;           // the snapshot's matrix slots compiled for this block
    const StackPitchSets& pitch_sets;  // operator sets of the Op N Stack Pitch destinations
    float lfo1 = 0.0f;                 // global LFO 1 value of this block, -1..1
    float mod_wheel = 0.0f;            // 0..1
    float aftertouch = 0.0f;           // channel pressure, 0..1
    float tempo_bpm = 120.0f;          // host tempo, for a synced LFO 2
    float dt = 0.0f;                   // block duration in seconds (host samples / host rate)
    int stack_samples = 1;             // n_s: host samples x oversampling factor, 1..kMaxStackBlock
};

// Sums over the cooked voices of the lane-0 values of the global rows; the caller divides by
// `voices` (when non-zero) to get the voice-averaged modulation.
struct CookSums {
    float lfo1_rate = 0.0f;  // octaves
    float delay_mix = 0.0f;
    float reverb_mix = 0.0f;
    int voices = 0;  // number of voices cooked (sounding)
};

// Cooks every sounding voice for one block, in index order. Call after the envelope, pitch
// envelope and mod envelope ticks of all voices. `alloc` supplies each voice's generation
// (its note serial): a voice whose serial differs from the copy in its cook state is cooked as
// a new note. Voices that are not sounding only get their ramp record cleared.
CookSums cook_stacks_block(std::span<Stack, kVoices> voices,
                           std::span<VoiceCookState, kVoices> states, const PolyAlloc& alloc,
                           const CookInputs& in) noexcept;

// One stack-rate step of the ramps cooking armed for this block: adds the increments to
// level_ramp, pan_left, pan_right and phase_offset of the voice's active lane groups.
void advance_ramps(Stack& stack, const RampRecord& ramp) noexcept;

// Pitch smoothing update of the sample loop (every 16 host samples): when any target row has
// moved by more than the bank's threshold, ticks the bank, copies its output to op_pitch and
// global_pitch and recomputes the increments. Returns whether the voice changed.
bool update_pitch_smoothing(Stack& stack, VoiceCookState& state) noexcept;

}  // namespace ostrel::engine
