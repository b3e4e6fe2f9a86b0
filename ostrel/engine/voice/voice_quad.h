#pragma once
// Four (eight on the AVX2 kernel set) density-1 voices rendered as one: lane j of a packed Stack
// holds lane 0 of member j, so the 4-lane kernel (the 8-wide kernel) advances four (eight)
// voices per tick. A lone voice's tick is bound by latency (every operator waits for the
// previous tick's outputs); independent voices side by side fill the vector lanes instead of
// leaving them idle. Each member's operator arithmetic is the same as in its own kernel, so its
// operator outputs are bit-identical; only the stereo sum adds the operators in a different
// order (and, on the AVX2 set, with FMA). Audio thread only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "ostrel/engine/voice/stack.h"
#include "ostrel/engine/voice/voice_config.h"

namespace ostrel::engine {

// Per-tick increments of the packed lanes, laid out like a Stack's lanes (lane j is member j).
// A member whose ramp kind is off has zero increments there.
struct QuadRamps {
    alignas(64) float level[kOperators][kLanes] = {};
    alignas(64) float pan_left[kOperators][kLanes] = {};
    alignas(64) float pan_right[kOperators][kLanes] = {};
    alignas(64) std::uint32_t phase[kOperators][kLanes] = {};  // wrapping phase-offset steps
    bool level_active = false;
    bool pan_active = false;
    bool phase_active = false;
};

class VoiceQuad {
  public:
    // Members of a quad on the baseline set, and at most on any set.
    static constexpr int kMembers = kLaneGroup;
    static constexpr int kMaxMembers = kLanes;
    // Most ticks one render call takes: one engine block at the highest factor, the length the
    // engine sizes its quad output buffers for.
    static constexpr std::size_t kMaxTicks = kMaxStackBlock;

    VoiceQuad() noexcept;

    // The kernel set: the baseline packs kMembers voices, the AVX2 and AVX-512 sets kMaxMembers
    // (each only where the CPU runs it, else the widest set below it that runs). Not while packed.
    // Main thread (engine construction) or audio thread.
    void set_kernel_set(KernelSet set) noexcept;
    // Members a full pack holds on the current kernel set (4 or 8).
    int capacity() const noexcept { return lanes_; }

    // True when a voice can join a quad: sounding, one lane, between host samples.
    static bool can_join(const Stack& s) noexcept;

    // Packs 1..capacity() members (can_join, one algorithm, one oversampling factor). Lanes without
    // a member are silent. The members must not be touched, except through refresh_pitch, until
    // unpack.
    void pack(std::span<Stack* const> members) noexcept;
    // Sets member j's ramp increments for the following render calls (zero for kinds that are off).
    void set_ramps(int j, const MemberRamps& ramps) noexcept;
    // Re-reads member j's increments and Nyquist gains after its pitch changed.
    void refresh_pitch(int j) noexcept;
    // Runs n ticks (n <= kMaxTicks). Per tick t the members' stereo outputs go to
    // out_l[capacity() t + j] and out_r[capacity() t + j] (j = member; lanes without a member
    // give 0).
    void render(std::size_t n, float* out_l, float* out_r) noexcept;
    // True when this pack and `other` can render in one loop (render_with): both packed with
    // eight lanes on a wide kernel set, with the same algorithm and oversampling factor.
    bool can_render_with(const VoiceQuad& other) const noexcept;
    // Runs n ticks of this pack and of `other` together (can_render_with), each pack's outputs
    // laid out as render gives them: this pack's to out_l, out_r, the other's to other_l,
    // other_r. The same results as two render calls (but for the sign of a zero sum, where only
    // one of the packs needs the modulators' pan products).
    void render_with(VoiceQuad& other, std::size_t n, float* out_l, float* out_r, float* other_l,
                     float* other_r) noexcept;
    // Hands the advanced state (phases, outputs, history, ramped values) back to the members.
    void unpack() noexcept;

    int count() const noexcept { return count_; }

  private:
    // Decides all_pans_ on the first render after pack.
    void decide_pans() noexcept;

    Stack pack_;
    QuadRamps ramps_;
    std::array<Stack*, kMaxMembers> members_{};
    std::array<std::uint8_t, kMaxMembers>
        member_write_{};  // each member's write index at pack time
    int count_ = 0;
    int lanes_ = kMembers;  // capacity(): 4 on the baseline set, 8 on the wider sets
    KernelSet kernels_ = KernelSet::Baseline;  // the set the octet render comes from
    unsigned ticks_ = 0;                       // ticks rendered since pack
    int all_pans_ = -1;  // 1: kernel with every pan product, 0: carriers only, -1: not decided
};

using QuadRenderFn = void (*)(Stack& pack, const QuadRamps& ramps, std::size_t n, float* out_l,
                              float* out_r) noexcept;

// Indexed by algorithm - 1; the second table leaves out the modulators' pan products (see
// Stack::carrier_pan_tick_fn).
extern const std::array<QuadRenderFn, kAlgorithms> kQuadRender;
extern const std::array<QuadRenderFn, kAlgorithms> kQuadRenderCarriers;
// The AVX2 set's eight-member render (one 8-wide vector per operator), with and without the
// modulators' pan products. Only for a CPU that runs AVX2 and FMA.
extern const std::array<QuadRenderFn, kAlgorithms> kOctetRenderWide;
extern const std::array<QuadRenderFn, kAlgorithms> kOctetRenderWideCarriers;
// The AVX-512 set's eight-member render (two operators per 16-wide vector), with and without the
// modulators' pan products. Only for a CPU that runs the AVX-512 set.
extern const std::array<QuadRenderFn, kAlgorithms> kOctetRenderAvx512;
extern const std::array<QuadRenderFn, kAlgorithms> kOctetRenderAvx512Carriers;

// Two packs of eight rendered in one loop, tick for tick (render_with): pack a's outputs to a_l,
// a_r, pack b's to b_l, b_r, as QuadRenderFn lays them out. AVX2 and AVX-512 sets, with and
// without the modulators' pan products.
using QuadPairRenderFn = void (*)(Stack& a, const QuadRamps& ramps_a, Stack& b,
                                  const QuadRamps& ramps_b, std::size_t n, float* a_l, float* a_r,
                                  float* b_l, float* b_r) noexcept;
extern const std::array<QuadPairRenderFn, kAlgorithms> kOctetPairRenderWide;
extern const std::array<QuadPairRenderFn, kAlgorithms> kOctetPairRenderWideCarriers;
extern const std::array<QuadPairRenderFn, kAlgorithms> kOctetPairRenderAvx512;
extern const std::array<QuadPairRenderFn, kAlgorithms> kOctetPairRenderAvx512Carriers;

}  // namespace ostrel::engine
