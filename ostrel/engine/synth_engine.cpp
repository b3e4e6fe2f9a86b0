/*
 * Renders the synthesizer one host block at a time. `process_block` picks an oversampling factor
 * and lets the allocator age glides and voices. It then ticks LFO 1 and the envelopes and cooks
 * each voice's coefficients. Next it renders the sounding voices either straight into a stack-rate
 * sum or through per-voice filters, cross-fading when the filter is switched. The result is
 * decimated to the host rate, then run through the effects, the limiter and a patch-change fade.
 * Parameters arrive as snapshots of SharedParams, and `apply_block_params` derives the effects,
 * matrix routes, note-start records and algorithm state from each one. A patch change moves from
 * Idle through FadingOut to Apply, and Apply resets the engine at the next snapshot.
 */
#include "ostrel/engine/synth_engine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ostrel/engine/filter_chunk.h"
#include "ostrel/engine/matrix/snapshot_slots.h"
#include "ostrel/engine/shared_params.h"
#include "ostrel/engine/voice/algorithms.h"
#include "ostrel/engine/voice/cook_op.h"
#include "ostrel/engine/voice/snapshot_params.h"
#include "tolvane-dsp/simd4.h"

namespace ostrel::engine {

namespace {

// `filter_serial_` starts out filled with this value. A voice whose allocator serial differs from
// its stored serial gets its filter restarted in `render_filtered`.
constexpr std::uint64_t kNoSerial = std::numeric_limits<std::uint64_t>::max();

namespace simd4 = tolvane::dsp::simd4;
using simd4::F4;

// Pair sums of four 4-lane rows: {a0 + a1, a2 + a3, b0 + b1, b2 + b3} and the same for c, d.
[[gnu::always_inline]] inline F4 pair_sums(F4 a, F4 b) noexcept {
    // Lanes 0..3 of each shuffle come from `a` and lanes 4..7 from `b`. The even picks and the odd
    // picks therefore line up pair for pair.
    return __builtin_shufflevector(a, b, 0, 2, 4, 6) + __builtin_shufflevector(a, b, 1, 3, 5, 7);
}

// The lane sums (v0 + v1) + (v2 + v3) of four rows, one row per lane of the result.
[[gnu::always_inline]] inline F4 row_sums(const float* r0, const float* r1, const float* r2,
                                          const float* r3) noexcept {
    const F4 p01 = pair_sums(simd4::load(r0), simd4::load(r1));
    const F4 p23 = pair_sums(simd4::load(r2), simd4::load(r3));
    // The second pairing adds each row's two pair sums. Lane 0 then holds
    // (r0[0]+r0[1])+(r0[2]+r0[3]), the same grouping the scalar tail uses.
    return pair_sums(p01, p23);
}

// Adds each tick's member sum of a quad's output (`members` values per tick, 4 or 8) to
// mix[0..n): (l0 + l1) + (l2 + l3) for four members, that plus (l4 + l5) + (l6 + l7) for eight.
// Four ticks per vector, with the same additions in the same order as one tick at a time.
void add_member_sums(const float* lanes, std::size_t members, std::size_t n, float* mix) noexcept {
    std::size_t t = 0;
    for (; t + 4 <= n; t += 4) {
        const float* r = lanes + members * t;
        // The lanes are tick-major, so rows `r`, `r + members`, and so on are four consecutive
        // ticks.
        F4 sum = row_sums(r, r + members, r + 2 * members, r + 3 * members);
        // With eight members, the upper halves of the same four ticks start at offsets 4, 12, 20
        // and 28. The result is ((l0+l1)+(l2+l3)) + ((l4+l5)+(l6+l7)), exactly as in the scalar
        // loop.
        if (members == 8) sum += row_sums(r + 4, r + 12, r + 20, r + 28);
        simd4::store(mix + t, simd4::load(mix + t) + sum);
    }
    // This handles ticks left over from the groups of four. For example, n = 10 gives two vector
    // steps and then two scalar ticks.
    for (; t < n; ++t) {
        const float* l = lanes + members * t;
        float sum = (l[0] + l[1]) + (l[2] + l[3]);
        if (members == 8) sum += (l[4] + l[5]) + (l[6] + l[7]);
        mix[t] += sum;
    }
}

float finite_or(float v, float fallback) noexcept {
    return std::isfinite(v) ? v : fallback;
}

// Sum over the algorithm's carriers of lane 0's operator envelope output.
float carrier_envelope(const Stack& s) noexcept {
    // Bit i of `carrier_mask` marks operator i as a carrier. Only lane 0's envelope level is read.
    const unsigned carriers = algorithm_record(s.algorithm).carrier_mask;
    float sum = 0.0f;
    for (int i = 0; i < kOperators; ++i)
        if ((carriers >> i) & 1u) sum += s.eg[i][0].level;
    return sum;
}

std::uint8_t fixed_mask_of(const EngineParams& p) noexcept {
    // Bit k is set when operator k is in fixed mode. `apply_block_params` compares this mask to
    // decide whether to rebuild the pitch sets.
    std::uint8_t mask = 0;
    for (std::size_t k = 0; k < kOperatorCount; ++k)
        if (p.ops[k].fixed_mode) mask = static_cast<std::uint8_t>(mask | (1u << k));
    return mask;
}

}  // namespace

// This is a field-by-field copy of the snapshot. `quality_high` and the tempo come from the caller
// because they are not snapshot fields here.
tolvane::fx::FxParams fx_params_from(const EngineParams& p, bool quality_high,
                                     float tempo_bpm) noexcept {
    tolvane::fx::FxParams f;
    f.delay.sync_index = p.delay.sync_index;
    f.delay.time_ms = p.delay.time_ms;
    f.delay.feedback = p.delay.feedback;
    f.delay.mix = p.delay.mix;
    f.delay.colour = p.delay.colour;
    f.delay.on = p.delay.on;
    f.delay.sync = p.delay.sync;
    f.delay.pingpong = p.delay.ping_pong;
    f.hp_cutoff_hz = p.hp_cutoff;
    f.dynamics.threshold_db = p.dynamics.threshold;
    f.dynamics.ratio = p.dynamics.ratio;
    f.dynamics.attack_ms = p.dynamics.attack_ms;
    f.dynamics.release_ms = p.dynamics.release_ms;
    f.dynamics.makeup_db = p.dynamics.makeup;
    f.dynamics.drive_db = p.dynamics.drive;
    f.dynamics.mix = p.dynamics.mix;
    f.dynamics.on = p.dynamics.on;
    f.phaser.rate_hz = p.phaser.rate;
    f.phaser.depth = p.phaser.depth;
    f.phaser.feedback = p.phaser.feedback;
    f.phaser.mix = p.phaser.mix;
    f.phaser.spread = p.phaser.stereo_spread;  // already degrees / 180 in the snapshot
    f.phaser.on = p.phaser.on;
    f.reverb.size = p.reverb.size;
    f.reverb.decay_s = p.reverb.decay;
    f.reverb.damping = p.reverb.damping;
    f.reverb.mix = p.reverb.mix;
    f.reverb.on = p.reverb.on;
    f.master_volume_db = p.master_volume;
    f.limiter_on = p.limiter_on;
    f.quality_high = quality_high;
    f.tempo_bpm = tempo_bpm;
    return f;
}

// A non-finite or non-positive sample rate falls back to 48000, and `max_block` is clamped to
// 1..`kMaxBlock`. The transition and fade lengths are in host samples, truncated, and may be 0.
// `voice_in_` gives each voice a left run and then a right run of `kMaxStackBlock` floats.
Engine::Engine(float sample_rate, std::size_t max_block)
    : sample_rate_(std::isfinite(sample_rate) && sample_rate > 0.0f ? sample_rate : 48000.0f),
      max_block_(std::clamp<std::size_t>(max_block, 1, kMaxBlock)),
      transition_len_(static_cast<std::size_t>(EngineConfig::filter_transition_s * sample_rate_)),
      fade_len_(static_cast<std::size_t>(EngineConfig::patch_fade_s * sample_rate_)),
      voices_(std::make_unique<VoiceArray>()),
      cook_(std::make_unique<std::array<VoiceCookState, kVoices>>()),
      quad_(std::make_unique<VoiceQuad>()),
      quad2_(std::make_unique<VoiceQuad>()),
      lanes_(std::make_unique<OtaLadderLanes>()),
      work_l_(kMaxStackBlock),
      work_r_(kMaxStackBlock),
      plain_l_(kMaxStackBlock),
      plain_r_(kMaxStackBlock),
      voice_in_(static_cast<std::size_t>(kVoices) * 2 * kMaxStackBlock),
      quad_l_(static_cast<std::size_t>(VoiceQuad::kMaxMembers) * kMaxStackBlock),
      quad_r_(static_cast<std::size_t>(VoiceQuad::kMaxMembers) * kMaxStackBlock),
      quad2_l_(static_cast<std::size_t>(VoiceQuad::kMaxMembers) * kMaxStackBlock),
      quad2_r_(static_cast<std::size_t>(VoiceQuad::kMaxMembers) * kMaxStackBlock),
      host_l_(kMaxBlock),
      host_r_(kMaxBlock),
      fx_(static_cast<double>(sample_rate_)) {
    const SharedParams initial;
    // `params_` must hold the initial patch before `reset`, because `reset` derives everything
    // from it through `apply_block_params`.
    params_.snapshot_from(initial);
    late_.copy_into(params_);
    filter_serial_.fill(kNoSerial);
    set_kernel_set(process_kernel_set());
    reset();
}

void Engine::set_kernel_set(KernelSet set) noexcept {
    // The set actually used comes from `runnable_kernel_set`, given the request and the CPU's set.
    // It is pushed to every voice and both packs. Any set other than Baseline switches the output
    // stage and the effects to their wide kernels.
    kernels_ = runnable_kernel_set(set, cpu_kernel_set());
    for (Stack& s : *voices_) s.set_kernel_set(kernels_);
    quad_->set_kernel_set(kernels_);
    quad2_->set_kernel_set(kernels_);
    const bool wide = kernels_ != KernelSet::Baseline;
    output_.use_wide_kernels(wide);
    fx_.use_wide_kernels(wide);
}

Engine::~Engine() = default;

// ---------------------------------------------------------------------------------------------
// Snapshot and parameters

void Engine::snapshot_params(const SharedParams& store) noexcept {
    // Idle takes the store and re-derives at once. FadingOut ignores the store. Apply takes the
    // store and resets, and the reset runs `apply_block_params` itself.
    switch (patch_state_) {
        case PatchChange::Idle:
            params_.snapshot_from(store);
            // This runs after `snapshot_from`, so the late values overwrite those fields of the
            // fresh snapshot.
            late_.copy_into(params_);
            apply_block_params();
            break;
        case PatchChange::FadingOut:
            break;  // the old patch plays until the fade has ended
        case PatchChange::Apply:
            params_.snapshot_from(store);
            late_.copy_into(params_);
            patch_state_ = PatchChange::Idle;
            reset();
            break;
    }
}

void Engine::refresh_note_params() noexcept {
    // These records are what `note_on` and `note_off` hand to the allocator. A change here reaches
    // the allocator only through calls made after it.
    note_params_ = note_start_params(params_);
    stack_params_ = stack_params(params_);
    mode_ = mode_settings(params_);
}

void Engine::apply_fx_params() noexcept {
    // Rebuilding from the snapshot drops any modulated delay or reverb mix. The modulated flags
    // are cleared because the snapshot's own mixes are now in effect.
    const bool high = late_.current().quality_high;
    fx_params_ = fx_params_from(params_, high, tempo_);
    fx_.set_params(fx_params_, high);
    delay_mix_modulated_ = false;
    reverb_mix_modulated_ = false;
}

void Engine::apply_block_params() noexcept {
    VoiceArray& voices = *voices_;

    // Effects (with the current tempo for the synced delay).
    apply_fx_params();

    // Matrix: slots converted and compiled once per snapshot.
    slots_ = matrix_slots_from(params_);
    // The route list and its flags are rebuilt from the slots every snapshot. `routed_.lfo1_rate`
    // then gates LFO 1 rate modulation in `process_block`.
    routes_ = RouteList::from_slots(slots_);
    routed_ = routes_.flags();

    // Allocator and the records voices read at note start.
    refresh_note_params();
    alloc_.set_mode(voices, mode_.assign);

    // Algorithm change: voices whose key is up fade out rather than jump to the new routing.
    const int algorithm = clamp_algorithm(params_.algorithm);
    if (algorithm != algorithm_in_effect_) {
        for (Stack& s : voices)
            if (s.sounding() && s.key_held == 0) s.start_declick();
        algorithm_in_effect_ = algorithm;
    }
    for (Stack& s : voices) {
        // This loop also covers idle voices, so a later note already has the current algorithm.
        // Feedback is set on every voice each snapshot.
        if (s.algorithm != algorithm_in_effect_) s.set_algorithm(algorithm_in_effect_);
        s.set_feedback(params_.feedback);
    }

    // Operator sets of the Op N Stack Pitch destinations.
    const std::uint8_t fixed = fixed_mask_of(params_);
    // The pitch sets are cached and rebuilt only when the clamped algorithm or the fixed-operator
    // mask changes.
    if (algorithm != pitch_sets_algorithm_ || fixed != pitch_sets_fixed_mask_) {
        pitch_sets_ = stack_pitch_sets_for_algorithm(algorithm, fixed);
        pitch_sets_algorithm_ = algorithm;
        pitch_sets_fixed_mask_ = fixed;
    }
}

void Engine::set_late(std::size_t index, float value) noexcept {
    // Indices that are not late are ignored. While a patch change is pending, nothing is
    // re-derived. Otherwise Quality or Delay Colour rebuilds the effect parameters, and Mod Env
    // Delay or Hold rebuilds the note records.
    if (!LateParams::is_late(index)) return;
    const bool pending = patch_state_ != PatchChange::Idle;
    late_.set(index, value, pending, params_);
    if (pending) return;
    if (index == idx::kQuality || index == idx::kDelayColour) apply_fx_params();
    if (index == idx::kModEnvDelay || index == idx::kModEnvHold) refresh_note_params();
}

void Engine::apply_pending_late() noexcept {
    // Pending late values are copied into `params_`, but no effect parameters or note records are
    // re-derived here.
    late_.apply_pending();
    late_.copy_into(params_);
}

void Engine::begin_patch_change() noexcept {
    // A second request during a change is ignored. The fade runs only if fade_len_ > 0 and a block
    // has rendered since the last reset. Otherwise Apply mutes output until the next
    // `snapshot_params`.
    if (patch_state_ != PatchChange::Idle) return;
    if (fade_len_ > 0 && rendered_) {
        patch_state_ = PatchChange::FadingOut;
        fade_remaining_ = fade_len_;
    } else {
        patch_state_ = PatchChange::Apply;
    }
}

// ---------------------------------------------------------------------------------------------
// Controllers and notes

void Engine::set_mod_wheel(float v) noexcept {
    // NaN and infinity become 0 before the clamp to 0..1. The same holds for aftertouch below.
    mod_wheel_ = std::clamp(finite_or(v, 0.0f), 0.0f, 1.0f);
}

void Engine::set_aftertouch(float v) noexcept {
    aftertouch_ = std::clamp(finite_or(v, 0.0f), 0.0f, 1.0f);
}

void Engine::set_tempo(float bpm) noexcept {
    // Non-finite and non-positive tempos are ignored, and 1500 becomes 999. The stored effect
    // parameters get the tempo too, so later restores of the snapshot's delay carry it.
    if (!std::isfinite(bpm) || bpm <= 0.0f) return;
    tempo_ = std::clamp(bpm, 1.0f, 999.0f);
    fx_params_.tempo_bpm = tempo_;
    fx_.set_tempo(tempo_);
}

void Engine::note_on(int key, int velocity) noexcept {
    // The key is clamped to 0..127 (200 becomes 127), and velocity is clamped to 1..127. A
    // velocity of 0 therefore starts a note at velocity 1.
    alloc_.note_on(*voices_, mode_, stack_params_, note_params_, std::clamp(key, 0, 127),
                   std::clamp(velocity, 1, 127), stack_rate());
}

void Engine::note_off(int key) noexcept {
    alloc_.note_off(*voices_, mode_, stack_params_, note_params_, std::clamp(key, 0, 127),
                    stack_rate());
}

void Engine::set_bend(float semitones) noexcept {
    // NaN becomes 0, and the bend is limited to ±2 semitones.
    alloc_.set_bend(*voices_, std::clamp(finite_or(semitones, 0.0f), -2.0f, 2.0f));
}

void Engine::set_sustain(bool down) noexcept {
    alloc_.set_sustain(*voices_, down);
}

void Engine::all_notes_off() noexcept {
    alloc_.all_notes_off(*voices_);
}

int Engine::sounding_voices() const noexcept {
    int n = 0;
    for (const Stack& s : *voices_) n += s.sounding() ? 1 : 0;
    return n;
}

// ---------------------------------------------------------------------------------------------
// Block processing

void Engine::choose_oversampling() noexcept {
    // Quality high forces 4×. Otherwise 2× holds while the filter is on, still engaged, or
    // cross-fading, so switching the filter off keeps 2× until the transition settles. In every
    // other case the factor is 1×.
    int want = 1;
    if (late_.current().quality_high)
        want = 4;
    else if (params_.filter.on || filter_engaged_ || transition_ != FilterTransition::Settled)
        want = 2;
    if (want == factor_) return;
    for (Stack& s : *voices_) s.rescale_rate(factor_, want);  // also restarts the sub-tick count
    factor_ = want;
    // The output stage is told the new factor too, so that decimation matches the new stack rate.
    output_.on_os_change(want);
}

void Engine::apply_global_fx_mod(float delay_mod, float reverb_mod) noexcept {
    delay_mod = finite_or(delay_mod, 0.0f);
    reverb_mod = finite_or(reverb_mod, 0.0f);
    // A mix raised or lowered by modulation lasts only while the modulation does: once it is
    // gone the snapshot's own mix is restored.
    if (delay_mod != 0.0f) {
        tolvane::fx::DelayParams d = fx_params_.delay;
        d.mix = std::clamp(d.mix + delay_mod, 0.0f, 1.0f);
        fx_.set_delay_params(d);
        delay_mix_modulated_ = true;
    } else if (delay_mix_modulated_) {
        fx_.set_delay_params(fx_params_.delay);
        delay_mix_modulated_ = false;
    }
    if (reverb_mod != 0.0f) {
        tolvane::fx::ReverbParams r = fx_params_.reverb;
        r.mix = std::clamp(r.mix + reverb_mod, 0.0f, 1.0f);
        fx_.set_reverb_params(r);
        reverb_mix_modulated_ = true;
    } else if (reverb_mix_modulated_) {
        fx_.set_reverb_params(fx_params_.reverb);
        reverb_mix_modulated_ = false;
    }
}

void Engine::render_voice(int v, std::size_t ns, float* out_l, float* out_r, bool add) noexcept {
    Stack& s = (*voices_)[static_cast<std::size_t>(v)];
    VoiceCookState& st = (*cook_)[static_cast<std::size_t>(v)];
    // This is the number of stack-rate ticks between pitch-smoothing updates. Scaling it by the
    // factor keeps the spacing the same in host samples.
    const std::size_t interval =
        EngineConfig::pitch_update_interval * static_cast<std::size_t>(factor_);
    // Pans only change by their ramps, so while none ramps a silent modulator stays silent.
    const bool carriers_only =
        !(st.ramp.ramping && st.ramp.pan_active) && s.modulator_pans_silent();
    // A non-null function means a wider kernel set; it renders whole intervals. When the voice
    // isn't ramping it gets an empty `MemberRamps`.
    if (const StackRenderFn render = s.wide_render_fn(carriers_only); render != nullptr) {
        // The wider sets run the sample loop and the ramp steps inside their kernel.
        const RampRecord& r = st.ramp;
        const MemberRamps ramps = r.ramping ? r.view() : MemberRamps{};
        for (std::size_t start = 0; start < ns; start += interval) {
            update_pitch_smoothing(s, st);
            const std::size_t len = std::min(interval, ns - start);
            render(s, ramps, len, out_l + start, out_r + start, add);
        }
        return;
    }
    // The baseline path ticks one sample at a time. It uses the carrier-only tick when the same
    // condition as above holds.
    const StackTickFn tick = carriers_only ? s.carrier_pan_tick_fn() : s.tick_fn;
    for (std::size_t start = 0; start < ns; start += interval) {
        update_pitch_smoothing(s, st);
        const std::size_t end = std::min(start + interval, ns);
        // Each ramp steps once after each tick, so ramps advance one stack-rate sample per output
        // sample.
        if (st.ramp.ramping) {
            for (std::size_t l = start; l < end; ++l) {
                const StereoSample o = tick(s);
                advance_ramps(s, st.ramp);
                out_l[l] = add ? out_l[l] + o.left : o.left;
                out_r[l] = add ? out_r[l] + o.right : o.right;
            }
        } else if (add) {
            for (std::size_t l = start; l < end; ++l) {
                const StereoSample o = tick(s);
                out_l[l] += o.left;
                out_r[l] += o.right;
            }
        } else {
            for (std::size_t l = start; l < end; ++l) {
                const StereoSample o = tick(s);
                out_l[l] = o.left;
                out_r[l] = o.right;
            }
        }
    }
}

float* Engine::voice_input(int v) noexcept {
    // Voice v's left input starts at 2·v·`kMaxStackBlock` and its right input `kMaxStackBlock`
    // later. For example, voice 3's left input starts at 6·`kMaxStackBlock`.
    return voice_in_.data() + static_cast<std::size_t>(v) * 2 * kMaxStackBlock;
}

void Engine::render_one(int v, std::size_t ns, bool mix) noexcept {
    // When mixing, the voice adds into the shared work sum. Otherwise it overwrites its own input
    // buffer, which is later read by its filter.
    if (mix) {
        render_voice(v, ns, work_l_.data(), work_r_.data(), true);
    } else {
        float* in = voice_input(v);
        render_voice(v, ns, in, in + kMaxStackBlock, false);
    }
}

void Engine::render_quad(const int* v, int count, const int* w, int w_count, std::size_t ns,
                         bool mix) noexcept {
    // quad_ takes voices v, quad2_ (when w_count > 0) voices w.
    VoiceQuad* packs[2] = {quad_.get(), quad2_.get()};
    const int* voices[2] = {v, w};
    const int counts[2] = {count, w_count};
    const int used = w_count > 0 ? 2 : 1;
    Stack* members[2][VoiceQuad::kMaxMembers];  // the first counts[p] of each are set
    for (int p = 0; p < used; ++p) {
        for (int j = 0; j < counts[p]; ++j)
            members[p][j] = &(*voices_)[static_cast<std::size_t>(voices[p][j])];
        packs[p]->pack(std::span<Stack* const>(members[p], static_cast<std::size_t>(counts[p])));
        for (int j = 0; j < counts[p]; ++j) {
            const RampRecord& r = (*cook_)[static_cast<std::size_t>(voices[p][j])].ramp;
            // Only ramping members are given ramps, and each gets its own view.
            if (r.ramping) packs[p]->set_ramps(j, r.view());
        }
    }
    const std::size_t interval =
        EngineConfig::pitch_update_interval * static_cast<std::size_t>(factor_);
    float* lanes_l[2] = {quad_l_.data(), quad2_l_.data()};
    float* lanes_r[2] = {quad_r_.data(), quad2_r_.data()};
    // The lane buffers hold `stride` values per tick, member j at offset j, laid out by `quad_`'s
    // capacity. For example, with stride 8, tick 3 of member 2 is at index 26.
    const std::size_t stride = static_cast<std::size_t>(quad_->capacity());
    for (std::size_t start = 0; start < ns; start += interval) {
        for (int p = 0; p < used; ++p)
            for (int j = 0; j < counts[p]; ++j)
                if (update_pitch_smoothing(*members[p][j],
                                           (*cook_)[static_cast<std::size_t>(voices[p][j])]))
                    packs[p]->refresh_pitch(j);
        const std::size_t len = std::min(interval, ns - start);
        if (used == 2)
            packs[0]->render_with(*packs[1], len, lanes_l[0], lanes_r[0], lanes_l[1], lanes_r[1]);
        else
            packs[0]->render(len, lanes_l[0], lanes_r[0]);
        for (int p = 0; p < used; ++p) {
            // In mix mode every tick's lanes are summed into the work sum, using the same grouping
            // as `add_member_sums`.
            if (mix) {
                add_member_sums(lanes_l[p], stride, len, work_l_.data() + start);
                add_member_sums(lanes_r[p], stride, len, work_r_.data() + start);
                continue;
            }
            // Otherwise each member's lane is de-interleaved into its own voice input buffer, at
            // the interval's offset.
            for (int j = 0; j < counts[p]; ++j) {
                float* in_l = voice_input(voices[p][j]) + start;
                float* in_r = in_l + kMaxStackBlock;
                for (std::size_t t = 0; t < len; ++t) {
                    in_l[t] = lanes_l[p][stride * t + static_cast<std::size_t>(j)];
                    in_r[t] = lanes_r[p][stride * t + static_cast<std::size_t>(j)];
                }
            }
        }
    }
    // Each pack in use is unpacked once, after the last interval.
    for (int p = 0; p < used; ++p) packs[p]->unpack();
}

bool Engine::render_voices(std::size_t ns, bool mix) noexcept {
    // Density-1 voices waiting for a pack, per algorithm. On the baseline a full pack renders at
    // once and the rest after the scan (a lone voice on its own). The wider sets render two
    // packs of an algorithm in one loop, tick for tick: a full pack waits for a second one, and
    // after the scan takes whatever is left of its algorithm along.
    using Members = std::array<int, VoiceQuad::kMaxMembers>;
    std::array<Members, kAlgorithms> waiting;
    std::array<Members, kAlgorithms> held;  // a full pack waiting for a partner (wider sets)
    std::array<std::uint8_t, kAlgorithms> waiting_count{};  // at most a pack's capacity
    std::array<bool, kAlgorithms> holding{};
    // `in_pairs` holds only when a full pack has `kMaxMembers` slots. That is the case in which
    // full packs wait for a partner.
    const int full = quad_->capacity();
    const bool in_pairs = full == VoiceQuad::kMaxMembers;
    bool any = false;
    for (int v = 0; v < kVoices; ++v) {
        const Stack& s = (*voices_)[static_cast<std::size_t>(v)];
        if (!s.sounding()) continue;
        any = true;
        // A voice renders alone if it can't join a pack or if its tick rate differs from the
        // current factor.
        if (!VoiceQuad::can_join(s) || s.ticks_per_sample != factor_) {
            render_one(v, ns, mix);
            continue;
        }
        // Algorithms are 1-based here, so algorithm 1 uses row 0.
        const std::size_t a = static_cast<std::size_t>(s.algorithm - 1);
        waiting[a][waiting_count[a]++] = v;
        if (waiting_count[a] < full) continue;
        waiting_count[a] = 0;
        if (!in_pairs) {
            render_quad(waiting[a].data(), full, nullptr, 0, ns, mix);
        } else if (holding[a]) {
            render_quad(held[a].data(), full, waiting[a].data(), full, ns, mix);
            holding[a] = false;
        } else {
            held[a] = waiting[a];
            holding[a] = true;
        }
    }
    // Leftovers after the scan are handled here. A held full pack takes any remainder along; with
    // no remainder, `w_count` 0 makes it render alone. For example, with 2·full + 3 voices in pair
    // mode, the two full packs render together during the scan and the 3 left render here as one
    // pack.
    for (std::size_t a = 0; a < waiting.size(); ++a) {
        const int n = waiting_count[a];
        if (holding[a])
            render_quad(held[a].data(), full, waiting[a].data(), n, ns, mix);
        else if (n == 1)
            render_one(waiting[a][0], ns, mix);
        else if (n > 1)
            render_quad(waiting[a].data(), n, nullptr, 0, ns, mix);
    }
    // True when any voice sounded. `render_direct` passes this on, and `process_block` treats
    // false as idle.
    return any;
}

bool Engine::render_direct(std::size_t ns) noexcept {
    // The work sum is cleared here because every voice adds into it.
    std::fill_n(work_l_.begin(), ns, 0.0f);
    std::fill_n(work_r_.begin(), ns, 0.0f);
    return render_voices(ns, true);
}

bool Engine::render_filtered(std::size_t n, std::size_t ns, bool transition) noexcept {
    const FilterParams& fp = params_.filter;
    // Smoothing advances by the host block length `n`, not by the stack-rate length.
    filter_smoothing_.update(fp.cutoff, fp.drive, fp.resonance, n, sample_rate_);
    FilterBlockParams p;
    p.cutoff = filter_smoothing_.cutoff();
    p.resonance = filter_smoothing_.resonance;
    p.drive = filter_smoothing_.drive();
    p.key_tracking = fp.key_tracking;
    // The mode is limited to 0..3, and the coefficients are computed at the stack rate.
    p.mode = static_cast<FilterMode>(std::min<unsigned>(fp.mode, 3));
    p.slope = fp.four_pole ? FilterSlope::FourPole : FilterSlope::TwoPole;
    const float fs = static_cast<float>(stack_rate());

    std::fill_n(work_l_.begin(), ns, 0.0f);
    std::fill_n(work_r_.begin(), ns, 0.0f);
    if (transition) {
        std::fill_n(plain_l_.begin(), ns, 0.0f);
        std::fill_n(plain_r_.begin(), ns, 0.0f);
    }

    // Each sounding voice overwrites its own input buffer. The return value is unused because
    // ringing filters count as activity too.
    render_voices(ns, false);

    std::array<FilterVoiceBlock, kFilterVoicesPerChunk> chunk{};
    std::size_t count = 0;
    int processed = 0;
    auto flush = [&]() noexcept {
        if (count == 0) return;
        filter_chunk(*lanes_, std::span<const FilterVoiceBlock>(chunk.data(), count), ns, p.mode,
                     p.slope, work_l_.data(), work_r_.data(), kernels_);
        count = 0;
    };

    for (int v = 0; v < kVoices; ++v) {
        const std::size_t vi = static_cast<std::size_t>(v);
        Stack& s = (*voices_)[vi];
        VoiceFilter& vf = filters_[vi];
        const bool sounding = s.sounding();
        // A voice that has stopped sounding but whose filter still rings is still filtered until
        // the ring dies.
        if (!sounding && !vf.ringing()) continue;
        // A changed serial means a new note on this voice slot, so the filter is restarted for it.
        if (sounding && filter_serial_[vi] != alloc_.serial(v)) {
            filter_serial_[vi] = alloc_.serial(v);
            vf.begin_note();
        }
        const MatrixRows& rows = (*cook_)[vi].rows;
        FilterVoiceInputs in;
        in.note = static_cast<float>(s.note);
        in.cutoff_row = rows.row[MatrixDestRow::cutoff][0];
        in.resonance_row = rows.row[MatrixDestRow::resonance][0];
        in.drive_row = rows.row[MatrixDestRow::filter_drive][0];
        in.carrier_env = carrier_envelope(s);
        set_stack_filter_coeffs(vf, p, in, fs);

        float* in_l = voice_input(v);
        float* in_r = in_l + kMaxStackBlock;
        if (!sounding) {
            // A voice that stopped sounding still holds its last note's samples in its input
            // buffer. Zeroing the buffer lets its filter ring out on silence.
            std::fill_n(in_l, ns, 0.0f);
            std::fill_n(in_r, ns, 0.0f);
        }
        if (transition) {
            for (std::size_t l = 0; l < ns; ++l) {
                // The unfiltered sum is collected only during a transition, for
                // `blend_transition`.
                plain_l_[l] += in_l[l];
                plain_r_[l] += in_r[l];
            }
        }
        chunk[count++] = FilterVoiceBlock{&vf, in_l, in_r};
        ++processed;
        // Voices are filtered `kFilterVoicesPerChunk` at a time. The flush after the loop takes a
        // partial chunk.
        if (count == chunk.size()) flush();
    }
    flush();
    // True when any voice sounded or rang.
    return processed > 0;
}

void Engine::blend_transition(std::size_t ns) noexcept {
    // This is a raised-cosine cross-fade over `transition_len_` host samples, measured from before
    // this block's decrement. The span is length - 1, at least 1.
    const float done = static_cast<float>(transition_len_ - transition_remaining_);
    const float span = static_cast<float>(std::max<std::size_t>(transition_len_, 2) - 1);
    const float inv_factor = 1.0f / static_cast<float>(factor_);
    const bool fading_out = transition_ == FilterTransition::FadingOut;
    for (std::size_t l = 0; l < ns; ++l) {
        // Stack-rate sample l sits l / factor host samples into the block. For example, with
        // length 100, factor 2 and done = 0, l = 99 gives p = 0.5 and w = 0.5.
        const float p = std::min((static_cast<float>(l) * inv_factor + done) / span, 1.0f);
        float w = 0.5f - 0.5f * std::cos(std::numbers::pi_v<float> * p);
        // `w` is the weight of the filtered sum. It rises from 0 to 1 when fading in and falls
        // from 1 to 0 when fading out.
        if (fading_out) w = 1.0f - w;
        work_l_[l] = plain_l_[l] * (1.0f - w) + work_l_[l] * w;
        work_r_[l] = plain_r_[l] * (1.0f - w) + work_r_[l] * w;
    }
}

void Engine::apply_patch_fade(std::span<float> left, std::span<float> right,
                              std::size_t n) noexcept {
    // Apply mutes the whole block until `snapshot_params` applies the new patch and resets.
    if (patch_state_ == PatchChange::Apply) {
        std::fill_n(left.begin(), n, 0.0f);
        std::fill_n(right.begin(), n, 0.0f);
        return;
    }
    if (patch_state_ != PatchChange::FadingOut) return;
    const float done = static_cast<float>(fade_len_ - fade_remaining_);
    const float span = static_cast<float>(std::max<std::size_t>(fade_len_, 2) - 1);
    for (std::size_t i = 0; i < n; ++i) {
        // The gain falls from 1 to 0 across the fade, and samples past its end get 0. For example,
        // with a fade of 480 and blocks of 256, the second block starts at done = 256 and switches
        // to Apply.
        const float x = std::min((static_cast<float>(i) + done) / span, 1.0f);
        const float g = 0.5f * std::cos(std::numbers::pi_v<float> * x) + 0.5f;
        left[i] *= g;
        right[i] *= g;
    }
    if (n >= fade_remaining_) {
        patch_state_ = PatchChange::Apply;
        fade_remaining_ = 0;
    } else {
        fade_remaining_ -= n;
    }
}

void Engine::process_block(std::span<float> left, std::span<float> right) noexcept {
    // A block covers the shorter span, limited to `max_block_`. `dt` is in host seconds.
    const std::size_t n = std::min({left.size(), right.size(), max_block_});
    if (n == 0) return;
    const float dt = static_cast<float>(n) / sample_rate_;
    VoiceArray& voices = *voices_;

    // Mark the engine as having rendered, and pick this block's oversampling factor.
    rendered_ = true;
    // The factor is chosen before `ns` is derived and before any voice is ticked, so this whole
    // block runs at one stack rate.
    choose_oversampling();
    const std::size_t ns = n * static_cast<std::size_t>(factor_);

    // Glides, and retiring idle voices.
    alloc_.block_bookkeeping(voices, dt);

    // LFO 1, its rate raised by the previous block's averaged LFO 1 Rate row when routed.
    const float lfo1_mult =
        routed_.lfo1_rate ? std::exp2(std::clamp(lfo1_rate_mod_, -16.0f, 16.0f)) : 1.0f;
    const float lfo1 = lfo1_.tick(params_.lfo1, dt, tempo_, lfo1_mult);

    // Envelopes and end of voice. The increments that follow from the new pitch-envelope
    // values are computed by cooking, which runs apply_pitch_mult for every sounding voice.
    for (Stack& s : voices) {
        if (!s.sounding()) continue;
        s.tick_envelopes(dt);
        s.update_end_of_voice();
    }

    // Cook every sounding voice's operator coefficients for the block.
    const CookInputs inputs{params_, routes_, pitch_sets_,         lfo1, mod_wheel_, aftertouch_,
                            tempo_,  dt,      static_cast<int>(ns)};
    const CookSums sums = cook_stacks_block(voices, *cook_, alloc_, inputs);

    // Voice-averaged modulation of LFO 1 Rate, Delay Mix and Reverb Mix.
    if (sums.voices > 0) {
        const float c = static_cast<float>(sums.voices);
        lfo1_rate_mod_ = routed_.lfo1_rate ? finite_or(sums.lfo1_rate / c, 0.0f) : 0.0f;
        apply_global_fx_mod(sums.delay_mix / c, sums.reverb_mix / c);
    } else {
        apply_global_fx_mod(0.0f, 0.0f);
    }

    // Voices into the stack-rate sum: direct, filtered, or blending between the two.
    bool idle = false;
    const bool filter_on = params_.filter.on;
    if (filter_on == filter_engaged_ && transition_ == FilterTransition::Settled) {
        // When settled, the block is idle if nothing sounded, counting ringing filters when the
        // filter is on.
        idle = filter_on ? !render_filtered(n, ns, false) : !render_direct(ns);
    } else {
        // A toggle starts a transition of the full length. A toggle during a transition restarts
        // it in the other direction.
        if (filter_on != filter_engaged_) {
            filter_engaged_ = filter_on;
            transition_ = filter_on ? FilterTransition::FadingIn : FilterTransition::FadingOut;
            transition_remaining_ = transition_len_;
        }
        // During a transition, voices always go through the filters while the plain sum is
        // captured. Idle stays false.
        render_filtered(n, ns, true);
        blend_transition(ns);
        // The remaining length is counted in host samples, like `n`.
        if (n >= transition_remaining_) {
            transition_ = FilterTransition::Settled;
            transition_remaining_ = 0;
        } else {
            transition_remaining_ -= n;
        }
    }

    // Down to the host rate.
    output_.decimate_block(
        std::span<const float>(work_l_.data(), ns), std::span<const float>(work_r_.data(), ns),
        std::span<float>(host_l_.data(), n), std::span<float>(host_r_.data(), n), factor_, idle);

    // Effects and limiter.
    fx_.process(std::span<float>(host_l_.data(), n), std::span<float>(host_r_.data(), n),
                left.first(n), right.first(n));
    // The limiter runs after the effects. The patch fade comes last, so it also scales the limited
    // output.
    fx_.limit(params_.limiter_on, left.first(n), right.first(n));

    // Patch change fade.
    apply_patch_fade(left, right, n);
}

void Engine::reset() noexcept {
    // Clearing `rendered_` makes the next patch change skip the fade until a block has rendered.
    rendered_ = false;
    // Voices are cleared at the current factor, so they match the stack rate that
    // `choose_oversampling` compares against.
    alloc_.clear(*voices_, factor_);
    fx_.reset();

    filter_smoothing_.reset();
    lfo1_.reset_phase();
    lfo1_rate_mod_ = 0.0f;
    for (VoiceCookState& st : *cook_) st.reset();
    for (VoiceFilter& f : filters_) f.clear();
    filter_serial_.fill(kNoSerial);

    std::fill(work_l_.begin(), work_l_.end(), 0.0f);
    std::fill(work_r_.begin(), work_r_.end(), 0.0f);
    std::fill(plain_l_.begin(), plain_l_.end(), 0.0f);
    std::fill(plain_r_.begin(), plain_r_.end(), 0.0f);
    std::fill(voice_in_.begin(), voice_in_.end(), 0.0f);
    std::fill(host_l_.begin(), host_l_.end(), 0.0f);
    std::fill(host_r_.begin(), host_r_.end(), 0.0f);
    *lanes_ = OtaLadderLanes();
    output_.reset();

    // The engaged state is matched to the snapshot, so no filter transition starts after a reset.
    filter_engaged_ = params_.filter.on;
    transition_ = FilterTransition::Settled;
    transition_remaining_ = 0;

    // This derives everything from the current snapshot, so a reset from Apply leaves the new
    // patch fully in effect.
    apply_block_params();
    fx_.set_master_gain_direct(params_.master_volume);
}

}  // namespace ostrel::engine
