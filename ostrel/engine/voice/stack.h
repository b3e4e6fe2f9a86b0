#pragma once
// One voice: six sine operators connected by one of 32 algorithms, run as up to eight detuned
// unison lanes. Audio thread only. Control values (levels, pans, increments, offsets) are
// written per block by cooking; tick_stereo runs once per stack-rate sample.

#include <array>
#include <cstddef>
#include <cstdint>

#include "ostrel/engine/voice/eg.h"
#include "ostrel/engine/voice/kernel_set.h"
#include "ostrel/engine/voice/lfo.h"
#include "ostrel/engine/voice/mod_env.h"
#include "ostrel/engine/voice/pitch_eg.h"
#include "ostrel/engine/voice/voice_config.h"

namespace ostrel::engine {

enum class StackDistrib : std::uint8_t { Linear = 0, Geometric = 1, Random = 2 };

// The Stack Detune, Spread, Phase, Density and Distrib values of the snapshot.
struct StackParams {
    float detune_cents = 0.0f;
    float spread = 0.0f;
    float phase = 0.0f;  // 0..1: how far lanes' start phases are spread by their random values
    int density = 1;     // lanes that sound, clamped to 1..8
    StackDistrib distrib = StackDistrib::Linear;
};

// One operator's values as the snapshot holds them (already rounded and clamped there; clamped
// again where a value indexes a table).
struct OpParams {
    bool fixed_mode = false;
    int num = 1;    // 1..32
    int denom = 1;  // 1..8 (0 counts as 1)
    float fixed_hz = 440.0f;
    int fine = 0;      // -100..100, hundredths of the ratio
    int detune = 0;    // -100..100 cents
    int level = 99;    // 0..99
    int vel_sens = 0;  // 0..7
    EgParams eg;
    int break_point = 60;  // MIDI note
    int left_depth = 0;    // 0..99
    int right_depth = 0;   // 0..99
    int ks_rate = 0;       // 0..7
    int left_curve = 0;    // 0 "-Lin", 1 "+Lin", 2 "-Exp", 3 "+Exp"
    int right_curve = 2;
    EgCurve eg_curve = EgCurve::Exp;
    float pan = 0.0f;    // -1..1
    float phase = 0.0f;  // 0..1
};

// Snapshot values a voice reads at note start; the engine fills this from its parameter snapshot.
struct NoteStartParams {
    std::array<OpParams, kOperators> ops{};
    int algorithm = 1;
    float feedback = 0.0f;  // 0..7
    std::uint8_t lfo2_shape = 0;
    PitchEgParams pitch_eg{};
    ModEnvParams mod_env{};
    float master_tune_cents = 0.0f;
};

struct StereoSample {
    float left = 0.0f;
    float right = 0.0f;
};

struct Stack;
using StackTickFn = StereoSample (*)(Stack&) noexcept;

// A voice's ramp increments as cooking arms them (per operator and lane; in a pack, lane 0 is
// the member's lane), with the flags that say which kinds move this block.
struct MemberRamps {
    const float (*level)[kLanes] = nullptr;
    const float (*pan_left)[kLanes] = nullptr;
    const float (*pan_right)[kLanes] = nullptr;
    const std::int32_t (*phase)[kLanes] = nullptr;
    bool level_active = false;
    bool pan_active = false;
    bool phase_active = false;
};

// Renders n ticks of one voice: per tick the kernel, then the armed ramp steps, the stereo
// output stored into (add: added to) out_l[t] and out_r[t].
using StackRenderFn = void (*)(Stack& stack, const MemberRamps& ramps, std::size_t n, float* out_l,
                               float* out_r, bool add) noexcept;

// Voice states of Stack::state.
enum : std::uint8_t { kVoiceIdle = 0, kVoiceHeld = 1, kVoiceReleased = 2, kVoiceDeclicking = 3 };

struct Stack {
    using OpLanes = float[kOperators][kLanes];
    using OpLanesU = std::uint32_t[kOperators][kLanes];

    // Note state.
    std::uint8_t note = 0;
    std::uint8_t velocity = 0;
    std::uint8_t density = 1;    // 1..8
    std::uint8_t algorithm = 1;  // 1..32
    std::uint8_t state = kVoiceIdle;
    std::uint8_t key_held = 0;  // 1 from note start until note off or declick
    std::uint8_t end_pending = 0;
    StackTickFn tick_fn;           // the routing kernel for algorithm and lane count
    std::uint8_t lane_groups = 1;  // 1: 4-lane variant (density <= 4), 2: 8-lane variant
    float lane_gain = 1.0f;        // 1 / sqrt(density)
    // The kernel set tick_fn comes from; set by the engine (main thread).
    KernelSet kernels = KernelSet::Baseline;

    // Per lane.
    float lane_offset[kLanes] = {};  // -1..1, from Stack Distrib
    float lane_random[kLanes] = {};  // 0..1, fixed at note start
    std::uint8_t lane_index[kLanes] = {};
    Lfo2State lfo2{};
    PitchEgState pitch_eg[kLanes] = {};
    alignas(16) float global_pitch[kLanes] = {};  // semitones
    alignas(16) float lane_detune[kLanes] = {};   // semitones

    // Per voice.
    ModEnvState mod_env{};
    float stack_detune = 0.0f;  // cents, latched at note start
    float stack_spread = 0.0f;  // latched at note start
    float bend_offset = 0.0f;   // semitones
    float glide_offset = 0.0f;  // semitones

    // Per operator.
    EgState eg[kOperators][kLanes] = {};
    float op_pan[kOperators] = {};    // operator pan parameter latched at note start
    double op_freq[kOperators] = {};  // Hz, note-start frequency before master tune

    // Per operator and lane; phases and increments are unsigned 32-bit (a cycle is 2^32). Each
    // row set is 192 bytes, aligned to 64 so that two operators' rows (16 lanes) fill whole cache
    // lines for the AVX-512 kernels.
    alignas(64) OpLanesU phase = {};
    alignas(64) OpLanesU inc = {};
    alignas(64) OpLanesU base_inc = {};
    alignas(64) OpLanesU phase_offset = {};
    alignas(64) OpLanes fb_gain = {};
    alignas(64) OpLanes op_pitch = {};  // semitones
    alignas(64) OpLanes lane_pan = {};
    alignas(64) OpLanes level_ramp = {};
    alignas(64) OpLanes nyquist_gain;
    alignas(64) OpLanes eg_level = {};
    alignas(64) OpLanes pan_left = {};
    alignas(64) OpLanes pan_right = {};
    alignas(64) OpLanes latch = {};  // operator outputs of the previous tick

    // Output history: the last 16 frames of operator outputs, written at write_index.
    alignas(64) float history[kHistoryFrames][kOperators][kLanes] = {};
    std::uint8_t write_index = 0;
    std::uint8_t ticks_per_sample = 1;  // R: stack ticks per host sample (oversampling factor)
    std::uint8_t sub_tick = 0;          // 0..R-1
    std::uint8_t fb_interp = 0;         // interpolated feedback enabled (R >= 2)
    alignas(16) float fb_blend[kLanes] = {};

    Stack() noexcept;

    bool sounding() const noexcept { return state != kVoiceIdle; }

    // Starts the voice. stack_rate is the host rate times the oversampling factor (Hz).
    void note_on(const StackParams& stack_params, const NoteStartParams& params, int note_number,
                 int note_velocity, std::uint64_t note_serial, double stack_rate) noexcept;
    // Releases every envelope.
    void note_off() noexcept;
    // Legato: new note and velocity without restarting envelopes, phases or LFO 2.
    void retarget_pitch(const StackParams& stack_params, const NoteStartParams& params,
                        int note_number, int note_velocity, double stack_rate) noexcept;
    // Fades the voice out linearly in 5 ms (voice steal, algorithm change on a released voice).
    void start_declick() noexcept;
    // Oversampling change from factor a to factor b: rescales increments and re-times history.
    void rescale_rate(int old_factor, int new_factor) noexcept;

    // Selects the routing kernel for an algorithm at the current density (4- or 8-lane) from the
    // kernel set.
    void set_algorithm(int algorithm_number) noexcept;
    // Chooses the kernel set (the caller checks that the CPU runs it) and reselects the kernel.
    void set_kernel_set(KernelSet set) noexcept;
    // Feedback gains from the Feedback value (0..7) on the algorithm's feedback source operator.
    void set_feedback(float feedback) noexcept;
    // Carrier pan gains from lane_pan and the latched operator pans; 0 for modulators and
    // silent lanes.
    void pan_targets(OpLanes& left, OpLanes& right) const noexcept;

    // One stack-rate sample through the kernel chosen for algorithm and density.
    StereoSample tick_stereo() noexcept { return tick_fn(*this); }
    // The kernel for algorithm and density that leaves out the modulators' pan products; it
    // gives tick_stereo's result only while modulator_pans_silent() holds.
    StackTickFn carrier_pan_tick_fn() const noexcept;
    // On the AVX2 and AVX-512 sets from two lanes up: the render of n ticks with their ramp
    // steps in one call (carriers_only as for carrier_pan_tick_fn). Null otherwise (tick by
    // tick).
    StackRenderFn wide_render_fn(bool carriers_only) const noexcept;
    // True when every modulator's pan gains are exactly zero in the lanes the kernel runs (as
    // pan_targets gives them; not while pans ramp after an algorithm change).
    bool modulator_pans_silent() const noexcept;
    // Plain scalar twin of the kernels: same arithmetic, one lane at a time.
    StereoSample tick_stereo_scalar() noexcept;

    // Ticks the operator envelopes of the sounding lanes, the pitch envelopes and the mod
    // envelope by dt seconds (once per block).
    void tick_envelopes(float dt) noexcept;
    // True when every operator envelope of every sounding lane is idle.
    bool envelopes_idle() const noexcept;
    // End-of-voice test, once per block after the envelope ticks: the first block that finds
    // every sounding lane's envelopes idle sets end_pending, the next one ends the voice.
    // Returns true when the voice ended.
    bool update_end_of_voice() noexcept;
};

// Kernel tables indexed by algorithm - 1: the 8-lane and 4-lane variants.
extern const std::array<StackTickFn, kAlgorithms> kStackTick8;
extern const std::array<StackTickFn, kAlgorithms> kStackTick4;
// The 8-lane variants as one 8-wide vector (AVX2 with FMA): with and without the modulators'
// pan products. Only for a CPU that runs AVX2 and FMA.
extern const std::array<StackTickFn, kAlgorithms> kStackTick8Wide;
extern const std::array<StackTickFn, kAlgorithms> kStackTick8WideCarriers;
// Those kernels with their ramp steps, n ticks per call (the sample loop inside the AVX2 code).
extern const std::array<StackRenderFn, kAlgorithms> kStackRender8Wide;
extern const std::array<StackRenderFn, kAlgorithms> kStackRender8WideCarriers;
// One lane group (density 2 to 4) on the AVX2 set: operator pairs in 8-wide vectors, with the
// ramp steps, n ticks per call; with and without the modulators' pan products.
extern const std::array<StackRenderFn, kAlgorithms> kStackRender4Pairs;
extern const std::array<StackRenderFn, kAlgorithms> kStackRender4PairsCarriers;
// Density 1: the six operators of the single lane share the vectors.
extern const std::array<StackTickFn, kAlgorithms> kStackTick1;
// The 8-lane and 4-lane variants without the modulators' pan products.
extern const std::array<StackTickFn, kAlgorithms> kStackTick8Carriers;
extern const std::array<StackTickFn, kAlgorithms> kStackTick4Carriers;
// The 8-lane variants as two operators per 16-wide vector (AVX-512), with and without the
// modulators' pan products, and their renders. Only for a CPU that runs the AVX-512 set.
extern const std::array<StackTickFn, kAlgorithms> kStackTick8Avx512;
extern const std::array<StackTickFn, kAlgorithms> kStackTick8Avx512Carriers;
extern const std::array<StackRenderFn, kAlgorithms> kStackRender8Avx512;
extern const std::array<StackRenderFn, kAlgorithms> kStackRender8Avx512Carriers;

// Feedback parameter (0..7, fractional) to gain: 0 at or below 0, fb / 128 below 1, 2^(fb - 8)
// above.
float feedback_gain(float feedback) noexcept;

// Seed of a voice's generator from note, velocity and the allocator's note serial.
std::uint64_t stack_seed(int note_number, int note_velocity, std::uint64_t note_serial) noexcept;

}  // namespace ostrel::engine
