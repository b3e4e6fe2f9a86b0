#pragma once
// The synth core: kVoices voices with their allocator, the parameter snapshot, LFO 1 and the
// global controllers, the voice filters, the output stage and the effects chain. It renders
// blocks of at most kMaxBlock host samples; the adapter (OstrelEngine) cuts host buffers into
// such pieces.
//
// Built (and every buffer sized) on the main thread for one sample rate; everything else runs
// on the audio thread, is noexcept and never allocates, locks or waits.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "ostrel/engine/cook_stacks.h"
#include "ostrel/engine/engine_config.h"
#include "ostrel/engine/engine_params.h"
#include "ostrel/engine/filter_coeffs.h"
#include "ostrel/engine/late_params.h"
#include "ostrel/engine/matrix/matrix_slot.h"
#include "ostrel/engine/matrix/route_list.h"
#include "ostrel/engine/matrix/stack_pitch.h"
#include "ostrel/engine/ota_ladder.h"
#include "ostrel/engine/output_stage.h"
#include "ostrel/engine/poly_alloc.h"
#include "ostrel/engine/voice/kernel_set.h"
#include "ostrel/engine/voice/lfo.h"
#include "ostrel/engine/voice/stack.h"
#include "ostrel/engine/voice/voice_quad.h"
#include "tolvane-fx/fx_params.h"
#include "tolvane-fx/tail_fx.h"

namespace ostrel::engine {

struct SharedParams;

// Clean patch change after a preset load: fade out, then apply (silence, snapshot, reset).
enum class PatchChange : std::uint8_t { Idle = 0, FadingOut = 1, Apply = 2 };

// Voice-filter switch blend: the state the renderer is moving toward, or settled.
enum class FilterTransition : std::uint8_t { FadingOut = 0, FadingIn = 1, Settled = 2 };

// The effects chain's per-block record from the snapshot, the Quality flag and the tempo.
tolvane::fx::FxParams fx_params_from(const EngineParams& p, bool quality_high,
                                     float tempo_bpm) noexcept;

class Engine {
  public:
    // Builds every part for the sample rate (Hz, > 0) with the initial patch; max_block is the
    // largest piece process_block accepts (at most kMaxBlock).
    explicit Engine(float sample_rate, std::size_t max_block = kMaxBlock);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Takes a new snapshot from the store unless a patch fade is running (see PatchChange).
    void snapshot_params(const SharedParams& store) noexcept;
    // Hands the snapshot to the effects, matrix, allocator and voices.
    void apply_block_params() noexcept;
    // Renders n = min(left.size(), right.size()) host samples (at most max_block) into both
    // outputs, overwriting them. Nothing happens for n = 0.
    void process_block(std::span<float> left, std::span<float> right) noexcept;
    // Silences every voice and tail and restarts all state; parameters stay.
    void reset() noexcept;

    // Patch change: starts one (only while idle); `cancel` drops one without fading.
    void begin_patch_change() noexcept;
    void cancel_patch_change() noexcept { patch_state_ = PatchChange::Idle; }
    PatchChange patch_change() const noexcept { return patch_state_; }

    // Late values (Quality, mod env delay and hold, delay colour) by table index 331..334.
    // While a patch change is under way they wait until apply_pending_late. Other indices are
    // ignored.
    void set_late(std::size_t index, float value) noexcept;
    void apply_pending_late() noexcept;
    const LateParams& late() const noexcept { return late_; }

    // Global controllers: 0..1 each (clamped; NaN gives 0), tempo in beats per minute.
    void set_mod_wheel(float v) noexcept;
    void set_aftertouch(float v) noexcept;
    void set_tempo(float bpm) noexcept;
    void reset_lfo1_phase() noexcept { lfo1_.reset_phase(); }

    // The allocator's note calls. key 0..127, velocity 1..127, bend in semitones.
    void note_on(int key, int velocity) noexcept;
    void note_off(int key) noexcept;
    void set_bend(float semitones) noexcept;
    void set_sustain(bool down) noexcept;
    void all_notes_off() noexcept;

    // Limiter gain reduction (dB, <= 0) since the previous call.
    float take_gain_reduction_db() noexcept { return fx_.take_gain_reduction_db(); }

    // Read access for the adapter, diagnostics and tests.
    const EngineParams& params() const noexcept { return params_; }
    float sample_rate() const noexcept { return sample_rate_; }
    float mod_wheel() const noexcept { return mod_wheel_; }
    float aftertouch() const noexcept { return aftertouch_; }
    float tempo() const noexcept { return tempo_; }
    const Lfo1& lfo1() const noexcept { return lfo1_; }
    int oversampling() const noexcept { return factor_; }
    bool filter_engaged() const noexcept { return filter_engaged_; }
    FilterTransition filter_transition() const noexcept { return transition_; }
    int sounding_voices() const noexcept;
    const Stack& voice(int i) const noexcept { return (*voices_)[static_cast<std::size_t>(i)]; }
    const PolyAlloc& allocator() const noexcept { return alloc_; }

    // The kernel set the voices run: at construction the process's choice (CPU, OS and
    // OSTREL_KERNELS). set_kernel_set overrides it (tests, benchmarks); a set the CPU does not run
    // falls back to the widest one below it that runs. Main thread, not while processing.
    KernelSet kernel_set() const noexcept { return kernels_; }
    void set_kernel_set(KernelSet set) noexcept;
    const tolvane::fx::TailFx& effects() const noexcept { return fx_; }

  private:
    using VoiceArray = std::array<Stack, kVoices>;

    double stack_rate() const noexcept { return static_cast<double>(sample_rate_) * factor_; }
    void choose_oversampling() noexcept;
    void refresh_note_params() noexcept;
    void apply_fx_params() noexcept;
    void apply_global_fx_mod(float delay_mix_mod, float reverb_mix_mod) noexcept;
    // Renders voice v alone over ns stack samples, adding into (or, with add = false, writing)
    // out_l and out_r: the per-sample loop with pitch-smoothing updates and ramp steps.
    void render_voice(int v, std::size_t ns, float* out_l, float* out_r, bool add) noexcept;
    // Renders every sounding voice over ns stack samples: added into work_l_/work_r_ (mix) or
    // each into its own filter input in voice_in_. Density-1 voices of one algorithm run four at
    // a time through quad_ on the baseline, eight at a time on the wider sets (two packs at once
    // through quad_ and quad2_). Returns whether any voice sounded.
    bool render_voices(std::size_t ns, bool mix) noexcept;
    void render_one(int v, std::size_t ns, bool mix) noexcept;
    // Packs voices v (count of them) and, when w_count > 0, voices w into a second pack rendered
    // in the same loop, and renders them over ns stack samples as render_voices says.
    void render_quad(const int* v, int count, const int* w, int w_count, std::size_t ns,
                     bool mix) noexcept;
    float* voice_input(int v) noexcept;
    bool render_direct(std::size_t ns) noexcept;
    bool render_filtered(std::size_t n, std::size_t ns, bool transition) noexcept;
    void blend_transition(std::size_t ns) noexcept;
    void apply_patch_fade(std::span<float> left, std::span<float> right, std::size_t n) noexcept;

    // Construction constants.
    KernelSet kernels_ = KernelSet::Baseline;
    float sample_rate_;
    std::size_t max_block_;
    std::size_t transition_len_;  // host samples of the filter blend
    std::size_t fade_len_;        // host samples of the patch-change fade

    // Voices and their allocator.
    std::unique_ptr<VoiceArray> voices_;
    PolyAlloc alloc_;
    std::unique_ptr<std::array<VoiceCookState, kVoices>> cook_;
    std::unique_ptr<VoiceQuad> quad_;
    std::unique_ptr<VoiceQuad> quad2_;  // the second pack of a pair (wider sets)

    // Snapshot and what is derived from it.
    EngineParams params_;
    LateParams late_;
    std::array<MatrixSlot, MatrixConfig::slots> slots_{};
    RouteList routes_{};
    RoutedFlags routed_{};
    tolvane::fx::FxParams fx_params_{};  // effects record of the snapshot, unmodulated
    NoteStartParams note_params_{};
    StackParams stack_params_{};
    ModeSettings mode_{};
    StackPitchSets pitch_sets_{};
    int pitch_sets_algorithm_ = -1;
    std::uint8_t pitch_sets_fixed_mask_ = 0;
    int algorithm_in_effect_ = 1;

    // Global controllers and LFO 1.
    float mod_wheel_ = 0.0f;
    float aftertouch_ = 0.0f;
    float tempo_ = 120.0f;
    Lfo1 lfo1_{};
    float lfo1_rate_mod_ = 0.0f;  // averaged LFO 1 Rate row of the previous block

    // Oversampling.
    int factor_ = 1;

    // Filter path.
    bool filter_engaged_ = false;
    FilterTransition transition_ = FilterTransition::Settled;
    std::size_t transition_remaining_ = 0;
    FilterSmoothing filter_smoothing_{};
    std::array<VoiceFilter, kVoices> filters_{};
    std::array<std::uint64_t, kVoices> filter_serial_{};  // note serial the filter last saw
    std::unique_ptr<OtaLadderLanes> lanes_;

    // Patch change.
    PatchChange patch_state_ = PatchChange::Idle;
    std::size_t fade_remaining_ = 0;
    bool rendered_ = false;

    // Effects: whether the last block ran the delay or reverb with a modulated mix.
    bool delay_mix_modulated_ = false;
    bool reverb_mix_modulated_ = false;

    // Buffers (sized at construction from engine_limits.h): stack rate max_stack_block samples,
    // host rate max_block.
    std::vector<float> work_l_, work_r_;    // voice sum (filtered sum in the filter path)
    std::vector<float> plain_l_, plain_r_;  // unfiltered sum during a filter transition
    std::vector<float> voice_in_;           // per-voice filter input, [voice][channel][sample]
    std::vector<float> quad_l_, quad_r_;    // quad outputs, [stack sample][member]
    std::vector<float> quad2_l_, quad2_r_;  // the second pack's outputs
    std::vector<float> host_l_, host_r_;    // decimated sum at the host rate

    OutputStage output_;
    tolvane::fx::TailFx fx_;
};

}  // namespace ostrel::engine
