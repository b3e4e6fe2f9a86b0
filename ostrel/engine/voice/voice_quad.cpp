/*
 * Packs up to four or eight one-lane voices into one Stack (lane j holds member j's lane 0),
 * renders them through per-algorithm tables chosen by kernel set and pan decision, and hands the
 * advanced state back to each member. Calls go in order: set_kernel_set, pack, then any set_ramps
 * or refresh_pitch calls and render or render_with calls, then unpack. pack_, ramps_ and all_pans_
 * hold the shared lane state between those calls. ticks_ and member_write_ let unpack re-time each
 * member's history ring to where its own write index would have reached.
 */
#include "ostrel/engine/voice/voice_quad.h"

#include <algorithm>
#include <utility>

#include "ostrel/engine/voice/stack_kernel.h"

namespace ostrel::engine {
namespace {

// Wrapping a ring index with & needs kHistoryFrames to be a power of two (16 here), e.g. (0u - 1)
// & 15 = 15.
constexpr unsigned kMask = kHistoryFrames - 1;

// The kernel reads frames up to 2R + (R - 1) ticks back, and a rate change re-times at most the
// frames the old rate's kernel could read; 3R frames carry everything a member needs.
unsigned history_span(unsigned ticks_per_sample) noexcept {
    // E.g. 4 ticks per sample gives 12 frames; 8 would give 24, clamped to the 16 the ring holds.
    return std::min<unsigned>(3 * ticks_per_sample, kHistoryFrames);
}

// The ramp flags are read once before the loop; each tick writes kLaneGroup outputs, so member j's
// tick t lands at index 4t + j.
template <int Alg, bool AllPans>
void quad_render(Stack& s, const QuadRamps& r, std::size_t n, float* out_l, float* out_r) noexcept {
    const bool level = r.level_active, pan = r.pan_active, phase = r.phase_active;
    for (std::size_t t = 0; t < n; ++t) {
        F4 acc_l{}, acc_r{};
        kernel_detail::stack_tick_lanes<Alg, 1, AllPans>(s, acc_l, acc_r);
        simd4::store(out_l + kLaneGroup * t, acc_l);
        simd4::store(out_r + kLaneGroup * t, acc_r);
        // The ramps step after the tick, as for a voice rendered on its own.
        if (level)
            for (int i = 0; i < kOperators; ++i)
                simd4::store(&s.level_ramp[i][0],
                             simd4::load(&s.level_ramp[i][0]) + simd4::load(r.level[i]));
        if (pan)
            for (int i = 0; i < kOperators; ++i) {
                simd4::store(&s.pan_left[i][0],
                             simd4::load(&s.pan_left[i][0]) + simd4::load(r.pan_left[i]));
                simd4::store(&s.pan_right[i][0],
                             simd4::load(&s.pan_right[i][0]) + simd4::load(r.pan_right[i]));
            }
        // Phase-offset steps are unsigned, so the sum wraps like the phase itself.
        if (phase)
            for (int i = 0; i < kOperators; ++i)
                simd4::store(&s.phase_offset[i][0],
                             simd4::load(&s.phase_offset[i][0]) + simd4::load(r.phase[i]));
    }
}

template <bool AllPans, std::size_t... I>
constexpr std::array<QuadRenderFn, kAlgorithms> make_quad_table(std::index_sequence<I...>) {
    return {&quad_render<static_cast<int>(I) + 1, AllPans>...};
}

// Copies lane 0 of each operator of src into lane j of dst (0 when src is null).
template <typename T>
void to_lane(T (&dst)[kOperators][kLanes], const T (*src)[kLanes], int j) noexcept {
    // A lane without a member gets zeros, so it produces no sound.
    for (int i = 0; i < kOperators; ++i) dst[i][j] = src != nullptr ? src[i][0] : T{};
}

template <typename T>
void from_lane(T (&dst)[kOperators][kLanes], const T (&src)[kOperators][kLanes], int j) noexcept {
    // Only lane 0 of the member is written; the member has density 1, so its other lanes are not
    // read.
    for (int i = 0; i < kOperators; ++i) dst[i][0] = src[i][j];
}

template <typename T, typename S>
void ramp_lane(T (&dst)[kOperators][kLanes], const S (*src)[kLanes], bool on, int j) noexcept {
    // A kind that is off writes zero increments for this lane, so a kind switched on by another
    // member does not move this one.
    for (int i = 0; i < kOperators; ++i) dst[i][j] = on ? static_cast<T>(src[i][0]) : T{};
}

}  // namespace

const std::array<QuadRenderFn, kAlgorithms> kQuadRender =
    make_quad_table<true>(std::make_index_sequence<kAlgorithms>{});
const std::array<QuadRenderFn, kAlgorithms> kQuadRenderCarriers =
    make_quad_table<false>(std::make_index_sequence<kAlgorithms>{});

VoiceQuad::VoiceQuad() noexcept = default;

void VoiceQuad::set_kernel_set(KernelSet set) noexcept {
    // Falls back to the widest set the CPU runs at or below the requested one.
    kernels_ = runnable_kernel_set(set, cpu_kernel_set());
    lanes_ = at_least(kernels_, KernelSet::Avx2Fma) ? kMaxMembers : kMembers;
}

bool VoiceQuad::can_join(const Stack& s) noexcept {
    // A sub_tick of 0 means no host sample is part-way through, so all members start a render on
    // the same tick boundary.
    return s.sounding() && s.density == 1 && s.sub_tick == 0;
}

void VoiceQuad::pack(std::span<Stack* const> members) noexcept {
    // Members past the capacity are not packed.
    count_ = static_cast<int>(std::min<std::size_t>(members.size(), lanes_));
    ticks_ = 0;
    // A new pack forgets the previous pack's ramps and pan decision.
    all_pans_ = -1;
    ramps_ = QuadRamps{};
    const Stack* first = count_ > 0 ? members[0] : nullptr;
    // The first member's oversampling factor and algorithm stand for all members, which pack
    // requires to match.
    const unsigned r = first != nullptr ? first->ticks_per_sample : 1u;
    const unsigned span = history_span(r);

    Stack& p = pack_;
    p.algorithm = first != nullptr ? first->algorithm : 1;
    // Density covers every lane, so empty lanes are computed as silent lanes.
    p.density = static_cast<std::uint8_t>(lanes_);
    p.lane_groups = static_cast<std::uint8_t>(lanes_ / kLaneGroup);
    p.ticks_per_sample = static_cast<std::uint8_t>(r);
    p.sub_tick = 0;
    // The pack's ring starts at index 0, so each member's last span frames are copied to the
    // frames just behind it.
    p.write_index = 0;
    p.fb_interp = 0;

    for (int j = 0; j < lanes_; ++j) {
        Stack* m = j < count_ ? members[static_cast<std::size_t>(j)] : nullptr;
        members_[static_cast<std::size_t>(j)] = m;
        member_write_[static_cast<std::size_t>(j)] = m != nullptr ? m->write_index : 0;
        auto lane = [&](auto field) { to_lane(p.*field, m != nullptr ? m->*field : nullptr, j); };
        lane(&Stack::phase);
        lane(&Stack::inc);
        lane(&Stack::phase_offset);
        lane(&Stack::fb_gain);
        lane(&Stack::nyquist_gain);
        lane(&Stack::level_ramp);
        lane(&Stack::eg_level);
        lane(&Stack::pan_left);
        lane(&Stack::pan_right);
        lane(&Stack::latch);
        p.fb_blend[j] = m != nullptr ? m->fb_blend[0] : 0.0f;
        for (unsigned f = 1; f <= span; ++f) {
            // E.g. f = 1 fills pack frame 15 from the member's frame at (write_index - 1) & 15.
            OpFrame& dst = p.history[(0u - f) & kMask];
            const float(*src)[kLanes] =
                m != nullptr ? m->history[(m->write_index - f) & kMask] : nullptr;
            to_lane(dst, src, j);
        }
    }
}

void VoiceQuad::set_ramps(int j, const MemberRamps& r) noexcept {
    if (j < 0 || j >= count_) return;
    ramp_lane(ramps_.level, r.level, r.level_active, j);
    ramp_lane(ramps_.pan_left, r.pan_left, r.pan_active, j);
    ramp_lane(ramps_.pan_right, r.pan_right, r.pan_active, j);
    ramp_lane(ramps_.phase, r.phase, r.phase_active, j);
    // The flags are ORed across members; members whose kind is off add zeros.
    ramps_.level_active = ramps_.level_active || r.level_active;
    ramps_.pan_active = ramps_.pan_active || r.pan_active;
    // A pan ramp may make a silent modulator pan sound, so the pan decision is taken again at the
    // next render.
    all_pans_ = -1;
    ramps_.phase_active = ramps_.phase_active || r.phase_active;
}

void VoiceQuad::refresh_pitch(int j) noexcept {
    if (j < 0 || j >= count_) return;
    const Stack* m = members_[static_cast<std::size_t>(j)];
    // Only increments and Nyquist gains are read again; the other lanes keep the values the render
    // has advanced.
    to_lane(pack_.inc, m->inc, j);
    to_lane(pack_.nyquist_gain, m->nyquist_gain, j);
}

void VoiceQuad::render(std::size_t n, float* out_l, float* out_r) noexcept {
    if (count_ == 0) return;
    // Caps n at the length the engine's output buffers are sized for.
    n = std::min(n, kMaxTicks);
    decide_pans();
    const bool all = all_pans_ != 0;
    // The baseline set falls through to the four-lane tables.
    const auto& table =
        kernels_ == KernelSet::Avx512    ? (all ? kOctetRenderAvx512 : kOctetRenderAvx512Carriers)
        : kernels_ == KernelSet::Avx2Fma ? (all ? kOctetRenderWide : kOctetRenderWideCarriers)
        : all                            ? kQuadRender
                                         : kQuadRenderCarriers;
    table[static_cast<std::size_t>(pack_.algorithm - 1)](pack_, ramps_, n, out_l, out_r);
    // ticks_ tells unpack how far each member's history ring has moved.
    ticks_ += static_cast<unsigned>(n);
}

void VoiceQuad::decide_pans() noexcept {
    // Pans only change by their ramps, so while none ramps a silent modulator stays silent and
    // one look after packing holds until unpack.
    if (all_pans_ < 0) all_pans_ = ramps_.pan_active || !pack_.modulator_pans_silent() ? 1 : 0;
}

bool VoiceQuad::can_render_with(const VoiceQuad& other) const noexcept {
    return count_ > 0 && other.count_ > 0 && lanes_ == kMaxMembers && other.lanes_ == kMaxMembers &&
           kernels_ == other.kernels_ && pack_.algorithm == other.pack_.algorithm &&
           pack_.ticks_per_sample == other.pack_.ticks_per_sample &&
           pack_.sub_tick == other.pack_.sub_tick;
}

void VoiceQuad::render_with(VoiceQuad& other, std::size_t n, float* out_l, float* out_r,
                            float* other_l, float* other_r) noexcept {
    // Packs that cannot share one loop still render, each on its own.
    if (!can_render_with(other)) {
        render(n, out_l, out_r);
        other.render(n, other_l, other_r);
        return;
    }
    n = std::min(n, kMaxTicks);
    decide_pans();
    other.decide_pans();
    // The carriers-only kernel is exact only where the modulators' pans are zero; a pack whose
    // pans are zero loses nothing to the kernel with every product (its products add zeros).
    const bool all = all_pans_ != 0 || other.all_pans_ != 0;
    const auto& table = kernels_ == KernelSet::Avx512
                            ? (all ? kOctetPairRenderAvx512 : kOctetPairRenderAvx512Carriers)
                            : (all ? kOctetPairRenderWide : kOctetPairRenderWideCarriers);
    // can_render_with ensured both packs share the algorithm, so one table entry serves both.
    table[static_cast<std::size_t>(pack_.algorithm - 1)](pack_, ramps_, other.pack_, other.ramps_,
                                                         n, out_l, out_r, other_l, other_r);
    ticks_ += static_cast<unsigned>(n);
    other.ticks_ += static_cast<unsigned>(n);
}

void VoiceQuad::unpack() noexcept {
    const Stack& p = pack_;
    const unsigned span = history_span(p.ticks_per_sample);
    // Only the fields a render advances or ramps are copied back; each member keeps its own inc,
    // nyquist_gain, fb_gain and eg_level.
    for (int j = 0; j < count_; ++j) {
        Stack& m = *members_[static_cast<std::size_t>(j)];
        from_lane(m.phase, p.phase, j);
        from_lane(m.phase_offset, p.phase_offset, j);
        from_lane(m.level_ramp, p.level_ramp, j);
        from_lane(m.pan_left, p.pan_left, j);
        from_lane(m.pan_right, p.pan_right, j);
        from_lane(m.latch, p.latch, j);
        // E.g. a member packed at write index 5 after 20 ticks gets w = 25; with f = 1 its frame 8
        // takes pack frame 3 ((20 - 1) & 15).
        const unsigned w = member_write_[static_cast<std::size_t>(j)] + ticks_;
        for (unsigned f = 1; f <= span; ++f)
            from_lane(m.history[(w - f) & kMask], p.history[(ticks_ - f) & kMask], j);
        m.write_index = static_cast<std::uint8_t>(w & kMask);
        m.sub_tick = p.sub_tick;
        m.fb_blend[0] = p.fb_blend[j];
        // Feedback interpolation is on again only where the lane's blend is still positive.
        m.fb_interp = p.fb_blend[j] > 0.0f ? 1 : 0;
    }
    // With count_ at 0, render does nothing until the next pack.
    count_ = 0;
    ticks_ = 0;
}

}  // namespace ostrel::engine
