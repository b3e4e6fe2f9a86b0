/*
 * Drives one voice stack, a set of lanes that each run the same operators with their own detune,
 * pan, start phase and random values. note_on seeds per-lane randomness from the note, cooks each
 * operator, starts every envelope, and sets start phases and pan gains. set_algorithm and
 * set_kernel_set choose the tick kernel from tables indexed by algorithm, density and kernel set.
 * tick_stereo_scalar is a scalar per-tick path that reads a ring of past operator frames for
 * modulation and feedback. Envelopes advance once per block through tick_envelopes, and
 * update_end_of_voice ends the voice only after two calls find every envelope idle.
 */
#include "ostrel/engine/voice/stack.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

#include "ostrel/engine/util/xorshift.h"
#include "ostrel/engine/voice/algorithms.h"
#include "ostrel/engine/voice/cook_op.h"
#include "ostrel/engine/voice/stack_kernel.h"

namespace ostrel::engine {
namespace {

template <int Groups, bool AllPans, std::size_t... I>
constexpr std::array<StackTickFn, kAlgorithms> make_tick_table(std::index_sequence<I...>) {
    // I + 1 is the algorithm number and Groups 2 means 8 lanes. AllPans false builds the Carriers
    // tables that carrier_pan_tick_fn returns.
    return {&kernel_detail::stack_tick<static_cast<int>(I) + 1, Groups, AllPans>...};
}

template <std::size_t... I>
constexpr std::array<StackTickFn, kAlgorithms> make_single_table(std::index_sequence<I...>) {
    return {&kernel_detail::stack_tick_single<static_cast<int>(I) + 1>...};
}

template <typename T>
void clear(T& array) noexcept {
    // Zero bits mean 0.0f for the float arrays and 0 for the integer arrays cleared this way.
    std::memset(&array, 0, sizeof array);
}

}  // namespace

const std::array<StackTickFn, kAlgorithms> kStackTick8 =
    make_tick_table<2, true>(std::make_index_sequence<kAlgorithms>{});
const std::array<StackTickFn, kAlgorithms> kStackTick4 =
    make_tick_table<1, true>(std::make_index_sequence<kAlgorithms>{});
const std::array<StackTickFn, kAlgorithms> kStackTick8Carriers =
    make_tick_table<2, false>(std::make_index_sequence<kAlgorithms>{});
const std::array<StackTickFn, kAlgorithms> kStackTick4Carriers =
    make_tick_table<1, false>(std::make_index_sequence<kAlgorithms>{});
const std::array<StackTickFn, kAlgorithms> kStackTick1 =
    make_single_table(std::make_index_sequence<kAlgorithms>{});

// Worked values: NaN or anything at or below 0 gives 0, 0.5 gives 0.5 / 128, 1 gives 2^-7 (the
// same 1/128 the linear part reaches), and 7 or more gives 0.5.
float feedback_gain(float feedback) noexcept {
    const float fb = std::isnan(feedback) ? 0.0f : std::clamp(feedback, 0.0f, 7.0f);
    if (fb <= 0.0f) return 0.0f;
    if (fb < 1.0f) return fb / 128.0f;
    return std::exp2(fb - 8.0f);
}

std::uint64_t stack_seed(int note_number, int note_velocity, std::uint64_t note_serial) noexcept {
    const std::uint64_t seed = static_cast<std::uint64_t>(note_number) * 0x9E3779B97F4A7C15ull ^
                               static_cast<std::uint64_t>(note_velocity) * 0xBB67AE8584CAA73Bull ^
                               note_serial * 0xC2B2AE3D27D4EB4Full;
    // A xorshift state of zero never leaves zero, so a zero mix is replaced.
    return seed != 0 ? seed : kXorshiftZeroReplacement;
}

// The constructor gives tick_fn a valid kernel before any note, and the nyquist gains start at 1.
Stack::Stack() noexcept : tick_fn(kStackTick4[0]) {
    for (auto& row : nyquist_gain)
        for (float& g : row) g = 1.0f;
}

void Stack::set_algorithm(int algorithm_number) noexcept {
    // The tables are indexed with algorithm - 1, so every later lookup depends on this clamped
    // number being at least 1.
    algorithm = static_cast<std::uint8_t>(clamp_algorithm(algorithm_number));
    // This reads density, so note_on sets density before calling here. Example: density 5 gives
    // two lane groups and an 8-lane kernel, density 3 gives the 4-lane kernel, and density 1 gives
    // the single-lane kernel.
    lane_groups = density > kLaneGroup ? 2 : 1;
    const std::array<StackTickFn, kAlgorithms>& eight =
        kernels == KernelSet::Avx512    ? kStackTick8Avx512
        : kernels == KernelSet::Avx2Fma ? kStackTick8Wide
                                        : kStackTick8;
    tick_fn = (density > kLaneGroup ? eight
               : density == 1       ? kStackTick1
                                    : kStackTick4)[algorithm - 1];
}

void Stack::set_kernel_set(KernelSet set) noexcept {
    kernels = set;
    // This re-runs the selection with the current algorithm and density so that tick_fn follows
    // the new set.
    set_algorithm(algorithm);
}

StackTickFn Stack::carrier_pan_tick_fn() const noexcept {
    if (density == 1) return tick_fn;  // the single-lane kernel sums its pans as vectors
    // Up to one lane group uses the 4-lane carrier kernel, whatever the kernel set.
    if (density <= kLaneGroup) return kStackTick4Carriers[algorithm - 1];
    return (kernels == KernelSet::Avx512    ? kStackTick8Avx512Carriers
            : kernels == KernelSet::Avx2Fma ? kStackTick8WideCarriers
                                            : kStackTick8Carriers)[algorithm - 1];
}

StackRenderFn Stack::wide_render_fn(bool carriers_only) const noexcept {
    // A null result means no wide renderer applies: the kernel set is below Avx2Fma or the stack
    // has a single lane.
    if (!at_least(kernels, KernelSet::Avx2Fma) || density < 2) return nullptr;
    // One lane group: operator pairs in 8-wide vectors on both wide sets.
    if (lane_groups < 2)
        return (carriers_only ? kStackRender4PairsCarriers : kStackRender4Pairs)[algorithm - 1];
    switch (kernels) {
        case KernelSet::Avx512:
            return (carriers_only ? kStackRender8Avx512Carriers
                                  : kStackRender8Avx512)[algorithm - 1];
        case KernelSet::Avx2Fma:
            return (carriers_only ? kStackRender8WideCarriers : kStackRender8Wide)[algorithm - 1];
        default:
            return nullptr;
    }
}

bool Stack::modulator_pans_silent() const noexcept {
    const unsigned carriers = algorithm_record(algorithm).carrier_mask;
    // Only lanes of the active groups are checked: 4 with one group, all kLanes with two.
    const int lanes = lane_groups > 1 ? kLanes : kLaneGroup;
    bool silent = true;
    for (int i = 0; i < kOperators; ++i) {
        if ((carriers >> i) & 1u) continue;
        for (int j = 0; j < lanes; ++j)
            silent = silent && pan_left[i][j] == 0.0f && pan_right[i][j] == 0.0f;
    }
    return silent;
}

void Stack::set_feedback(float feedback) noexcept {
    const int from = algorithm_record(algorithm).fb_from - 1;
    const float gain = feedback_gain(feedback);
    for (int i = 0; i < kOperators; ++i)
        for (int j = 0; j < kLanes; ++j) fb_gain[i][j] = i == from ? gain : 0.0f;
}

// The order of steps matters. density is set before set_algorithm, the random draws run in a fixed
// order, the pitch rows are cleared before cook_op, and apply_pitch_mult runs after cooking. The
// envelope levels are copied only after the envelopes have started.
void Stack::note_on(const StackParams& sp, const NoteStartParams& p, int note_number,
                    int note_velocity, std::uint64_t note_serial, double stack_rate) noexcept {
    note = static_cast<std::uint8_t>(std::clamp(note_number, 0, 127));
    velocity = static_cast<std::uint8_t>(std::clamp(note_velocity, 0, 127));
    state = kVoiceHeld;
    key_held = 1;
    end_pending = 0;
    density = static_cast<std::uint8_t>(std::clamp(sp.density, 1, kLanes));
    lane_gain = 1.0f / std::sqrt(static_cast<float>(density));
    set_algorithm(p.algorithm);

    // Lanes at or beyond density map to index 0.
    for (int j = 0; j < kLanes; ++j) lane_index[j] = static_cast<std::uint8_t>(j < density ? j : 0);

    // Lane random values and sample-and-hold generators: steps 1..8 from the note's seed.
    Xorshift64 rng(stack_seed(note, velocity, note_serial));
    for (int j = 0; j < kLanes; ++j) {
        const std::uint64_t x = rng.next();
        lane_random[j] = xorshift_unit(x);
        // Each lane's first draw both sets its random value and seeds its LFO2 sample-and-hold
        // generator.
        lfo2.rng[j] = x != 0 ? x : kXorshiftZeroReplacement;
    }

    // Lane offsets in -1..1 across the sounding lanes.
    const int last = density - 1;
    // Example with density 5 (last 4): Linear gives -1, -0.5, 0, 0.5, 1, and Geometric gives -1,
    // -0.707, 0, 0.707, 1. Random takes one further draw per sounding lane, in lane order. Density
    // 1 leaves every offset at 0 and takes no draws.
    for (int j = 0; j < kLanes; ++j) {
        float offset = 0.0f;
        if (last > 0 && j < density) {
            const float x = 2.0f * static_cast<float>(j) / static_cast<float>(last) - 1.0f;
            switch (sp.distrib) {
                case StackDistrib::Linear:
                    offset = x;
                    break;
                case StackDistrib::Geometric:
                    offset = std::copysign(std::sqrt(std::fabs(x)), x);
                    break;
                default:
                    offset = 2.0f * rng.next_unit() - 1.0f;
                    break;
            }
        }
        lane_offset[j] = offset;
    }

    lfo2.start(p.lfo2_shape);

    // Pitch rows are cleared before the increments are first computed.
    clear(op_pitch);
    clear(global_pitch);
    clear(lane_detune);

    // The tune is in cents, so 1200 cents doubles the pitch; a non-finite tune counts as 0, giving
    // a multiplier of 1.
    const double pitch_mult = std::exp2(
        static_cast<double>(std::isfinite(p.master_tune_cents) ? p.master_tune_cents : 0.0f) /
        1200.0);
    stack_detune = std::isfinite(sp.detune_cents) ? sp.detune_cents : 0.0f;
    stack_spread = std::isfinite(sp.spread) ? sp.spread : 0.0f;
    for (int i = 0; i < kOperators; ++i) {
        cook_op(*this, i, p.ops[static_cast<std::size_t>(i)], note, velocity, stack_rate,
                pitch_mult, stack_detune);
        // Envelopes start on every lane, including lanes that are not sounding.
        for (int j = 0; j < kLanes; ++j) eg[i][j].start();
    }

    set_feedback(p.feedback);

    for (int j = 0; j < kLanes; ++j) pitch_eg[j].start(p.pitch_eg);
    mod_env.start(p.mod_env);

    apply_pitch_mult(*this);

    // Start phases: a lane's random fraction of Stack Phase, scaled by each operator's ratio to
    // the key frequency so that all operators of a lane share one time reference.
    const double f_key = 440.0 * std::exp2((note - 69) / 12.0);
    const float spread_phase = std::isnan(sp.phase) ? 0.0f : sp.phase;
    for (int i = 0; i < kOperators; ++i) {
        for (int j = 0; j < kLanes; ++j) {
            const double u =
                std::clamp(static_cast<double>(lane_random[j] * spread_phase), 0.0, 1.0);
            // Example: a lane random of 0.5 with Stack Phase 1, on an operator at 1.5 times the
            // key frequency, gives 0.75 cycles, which is phase 3221225472. The min keeps a product
            // that rounds up to 2^32 inside uint32, and non-finite cycles start at 0.
            double cycles = u * op_freq[i] / f_key;
            cycles -= std::floor(cycles);
            phase[i][j] =
                std::isfinite(cycles)
                    ? static_cast<std::uint32_t>(std::min(cycles * 4294967296.0, 4294967295.0))
                    : 0u;
        }
    }

    // Clearing the history means the first ticks read silence for modulation and feedback.
    clear(history);
    clear(latch);
    clear(lane_pan);
    clear(level_ramp);
    clear(phase_offset);
    clear(fb_blend);
    fb_interp = 0;
    for (int i = 0; i < kOperators; ++i) {
        // Each lane's level starts at its envelope's start level.
        for (int j = 0; j < kLanes; ++j) eg_level[i][j] = eg[i][j].level;
        const float pan = p.ops[static_cast<std::size_t>(i)].pan;
        op_pan[i] = std::isnan(pan) ? 0.0f : pan;
    }
    // Runs last because the pan gains need op_pan set and lane_pan cleared.
    pan_targets(pan_left, pan_right);
}

// Releases the envelopes of all lanes; the voice stays in kVoiceReleased until update_end_of_voice
// ends it.
void Stack::note_off() noexcept {
    state = kVoiceReleased;
    key_held = 0;
    for (auto& op : eg)
        for (EgState& e : op) e.release();
    for (PitchEgState& peg : pitch_eg) peg.release();
    mod_env.release();
}

// Unlike note_on, this leaves phases, envelopes, lane randomness, history, density, algorithm and
// pans unchanged, and only re-cooks the operators with the new note and velocity.
void Stack::retarget_pitch(const StackParams& sp, const NoteStartParams& p, int note_number,
                           int note_velocity, double stack_rate) noexcept {
    note = static_cast<std::uint8_t>(std::clamp(note_number, 0, 127));
    velocity = static_cast<std::uint8_t>(std::clamp(note_velocity, 0, 127));
    state = kVoiceHeld;
    key_held = 1;
    end_pending = 0;
    stack_detune = std::isfinite(sp.detune_cents) ? sp.detune_cents : 0.0f;
    const double pitch_mult = std::exp2(
        static_cast<double>(std::isfinite(p.master_tune_cents) ? p.master_tune_cents : 0.0f) /
        1200.0);
    for (int i = 0; i < kOperators; ++i)
        cook_op(*this, i, p.ops[static_cast<std::size_t>(i)], note, velocity, stack_rate,
                pitch_mult, stack_detune);
    apply_pitch_mult(*this);
}

void Stack::start_declick() noexcept {
    state = kVoiceDeclicking;
    key_held = 0;
    for (auto& op : eg)
        for (EgState& e : op) e.start_declick();
}

// a and b are the old and new ticks per sample. Increments scale by a / b because more ticks per
// sample need smaller steps. Example: going from 1 to 2 turns an increment of 1000 into 500. The
// 64-bit product cannot overflow, and the result saturates at the uint32 maximum.
void Stack::rescale_rate(int old_factor, int new_factor) noexcept {
    const std::uint64_t a = static_cast<std::uint64_t>(std::clamp(old_factor, 1, kMaxFactor));
    const std::uint64_t b = static_cast<std::uint64_t>(std::clamp(new_factor, 1, kMaxFactor));
    for (auto& op : base_inc)
        for (std::uint32_t& v : op)
            v = static_cast<std::uint32_t>(std::min<std::uint64_t>(v * a / b, 0xFFFFFFFFull));
    apply_pitch_mult(*this);

    // Re-time the history: the frame c ticks back (new rate) is read c * a / b ticks back at
    // the old rate, interpolated between neighbouring old frames.
    OpFrame old[kHistoryFrames];
    // The ring is copied first because the writes below overwrite frames that later iterations
    // still read. The mask needs kHistoryFrames to be a power of two.
    std::memcpy(old, history, sizeof old);
    const unsigned w = write_index;
    auto old_back = [&](int n) -> const OpFrame& {
        return old[(w - static_cast<unsigned>(n)) & (kHistoryFrames - 1)];
    };
    for (int c = 1; c <= kHistoryFrames; ++c) {
        // Example with a = 3 and b = 2: c = 1 gives l = 1.5, o = 1 and weight 0.5, the mean of the
        // frames 1 and 2 back. l is capped at kHistoryFrames, and o at kHistoryFrames - 1 so that
        // o + 1 stays in the ring.
        const float l =
            std::min(static_cast<float>(c) * static_cast<float>(a) / static_cast<float>(b),
                     static_cast<float>(kHistoryFrames));
        int o = std::min(static_cast<int>(std::floor(l)), kHistoryFrames - 1);
        if (o == 0) o = 1;
        const float wgt = l - static_cast<float>(o);
        const OpFrame& lo = old_back(o);
        const OpFrame& hi = old_back(o + 1);
        OpFrame& dst = history[(w - static_cast<unsigned>(c)) & (kHistoryFrames - 1)];
        for (int i = 0; i < kOperators; ++i)
            for (int j = 0; j < kLanes; ++j) dst[i][j] = lo[i][j] + (hi[i][j] - lo[i][j]) * wgt;
    }
    // The factor is applied and sub_tick restarts, so the next tick begins a host sample.
    ticks_per_sample = static_cast<std::uint8_t>(b);
    sub_tick = 0;
}

void Stack::pan_targets(OpLanes& left, OpLanes& right) const noexcept {
    const unsigned carriers = algorithm_record(algorithm).carrier_mask;
    const float e = lane_gain / std::sqrt(static_cast<float>(carrier_count(algorithm)));
    for (int i = 0; i < kOperators; ++i) {
        const bool carrier = (carriers >> i) & 1u;
        for (int j = 0; j < kLanes; ++j) {
            if (!carrier || j >= density) {
                left[i][j] = 0.0f;
                right[i][j] = 0.0f;
                continue;
            }
            float p = lane_pan[i][j] + op_pan[i];
            p = std::isnan(p) ? 0.0f : std::clamp(p, -1.0f, 1.0f);
            const float angle = (p + 1.0f) * (std::numbers::pi_v<float> / 4.0f);
            left[i][j] = std::cos(angle) * e;
            right[i][j] = std::sin(angle) * e;
        }
    }
}

// Modulation comes from the frame r ticks back, one host sample at r ticks per sample. Feedback is
// the mean of the source operator's outputs 2r and r ticks back. Example at r = 2 and k = 1: t is
// 0.5, and alt is (0.5 y(5) + y(3) + 0.5 y(1)) * 0.5, mixed in by the lane's blend.
StereoSample Stack::tick_stereo_scalar() noexcept {
    const Algorithm& a = algorithm_record(algorithm);
    const int lanes = lane_groups * kLaneGroup;
    const int c = a.fb_from - 1;
    const int d = a.fb_to - 1;
    const unsigned w = write_index, r = ticks_per_sample, k = sub_tick;
    constexpr unsigned mask = kHistoryFrames - 1;
    auto y = [&](unsigned back, int j) { return history[(w - back) & mask][c][j]; };

    float m[kOperators][kLanes] = {};
    const OpFrame& src = history[(w - r) & mask];
    for (int p = 0; p < a.pair_count; ++p)
        for (int j = 0; j < lanes; ++j) m[a.pairs[p][1] - 1][j] += src[a.pairs[p][0] - 1][j];

    // The blend weights are computed once per host sample, on sub-tick 0, and fb_interp records
    // whether any lane needs them.
    if (r >= 2 && k == 0) {
        bool any = false;
        for (int j = 0; j < lanes; ++j) {
            const float b = feedback_blend(nyquist_gain[c][j] *
                                           (level_ramp[c][j] + eg_level[c][j]) * fb_gain[c][j]);
            fb_blend[j] = b;
            any = any || b > 0.0f;
        }
        fb_interp = any ? 1 : 0;
    }
    const bool interp = k != 0 && fb_interp != 0;
    for (int j = 0; j < lanes; ++j) {
        float fb = (y(2 * r, j) + y(r, j)) * 0.5f;
        if (interp) {
            const float t = static_cast<float>(k) / static_cast<float>(r);
            const float alt = ((1.0f - t) * y(2 * r + k, j) + y(r + k, j) + t * y(k, j)) * 0.5f;
            fb = fb + (alt - fb) * fb_blend[j];
        }
        m[d][j] += fb * fb_gain[c][j];
    }

    float acc_l[kLaneGroup] = {}, acc_r[kLaneGroup] = {};
    OpFrame& frame = history[w];
    for (int i = 0; i < kOperators; ++i) {
        for (int j = 0; j < lanes; ++j) {
            const std::uint32_t x =
                phase[i][j] + phase_offset[i][j] + static_cast<std::uint32_t>(phase_mod(m[i][j]));
            const float out =
                nyquist_gain[i][j] * (level_ramp[i][j] + eg_level[i][j]) * poly_sine(x);
            // The phase advances after the sine has been read, so this tick uses the pre-increment
            // phase.
            phase[i][j] += inc[i][j];
            // Panning uses latch, the previous tick's output, so the stereo output trails the
            // operators by one tick. Lanes fold by j % 4 and are summed in hsum_f4's order.
            acc_l[j % kLaneGroup] += latch[i][j] * pan_left[i][j];
            acc_r[j % kLaneGroup] += latch[i][j] * pan_right[i][j];
            latch[i][j] = out;
            frame[i][j] = out;
        }
    }
    write_index = static_cast<std::uint8_t>((w + 1) & mask);
    sub_tick = static_cast<std::uint8_t>(k + 1 >= r ? 0 : k + 1);
    return {(acc_l[0] + acc_l[1]) + (acc_l[2] + acc_l[3]),
            (acc_r[0] + acc_r[1]) + (acc_r[2] + acc_r[3])};
}

void Stack::tick_envelopes(float dt) noexcept {
    for (int i = 0; i < kOperators; ++i)
        for (int j = 0; j < density; ++j) eg[i][j].tick(dt);
    for (int j = 0; j < density; ++j) pitch_eg[j].tick(dt);
    mod_env.tick(dt);
}

bool Stack::update_end_of_voice() noexcept {
    // The first call that finds every envelope idle only sets end_pending. A later call that finds
    // them idle again ends the voice. note_on and retarget_pitch clear the flag.
    if (state == kVoiceIdle || !envelopes_idle()) return false;
    if (end_pending != 0) {
        state = kVoiceIdle;
        end_pending = 0;
        return true;
    }
    end_pending = 1;
    return false;
}

bool Stack::envelopes_idle() const noexcept {
    for (int i = 0; i < kOperators; ++i)
        for (int j = 0; j < density; ++j)
            if (!eg[i][j].idle()) return false;
    return true;
}

}  // namespace ostrel::engine
