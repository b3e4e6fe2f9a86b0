/*
 * Runs one chunk of voices through the ladder lanes. Each voice's filter state is loaded into its
 * pair of lanes, the ladder filters every lane and adds the result into the bus, and the states
 * are then written back to the voices. The vector and scalar entry points share this body and
 * differ only in which ladder run it calls.
 */
#include "ostrel/engine/filter_chunk.h"

#include <array>

namespace ostrel::engine {

namespace {

// Input of lanes without a voice.
constexpr std::array<float, kMaxStackBlock> kSilence{};

template <bool Scalar>
void chunk(OtaLadderLanes& lanes, std::span<const FilterVoiceBlock> voices, std::size_t n,
           FilterMode mode, FilterSlope slope, float* bus_left, float* bus_right,
           KernelSet kernels) noexcept {
    // Caps n so that reads from kSilence stay within its kMaxStackBlock samples.
    if (n > kMaxStackBlock) n = kMaxStackBlock;
    const std::size_t count =
        voices.size() < kFilterVoicesPerChunk ? voices.size() : kFilterVoicesPerChunk;
    if (count == 0 || n == 0 || bus_left == nullptr || bus_right == nullptr) return;

    std::array<const float*, kFilterLanes> in;
    in.fill(kSilence.data());
    bool use_gain = false;
    // Loops over all 8 slots, not only count, so a slot without a voice is cleared instead of
    // keeping a previous chunk's state. A voice with a null channel pointer reads silence on that
    // lane.
    for (std::size_t slot = 0; slot < kFilterVoicesPerChunk; ++slot) {
        const FilterVoiceBlock* v = slot < count ? &voices[slot] : nullptr;
        if (v == nullptr || v->filter == nullptr) {
            lanes.clear_slot(slot);
            continue;
        }
        lanes.load_voice(slot, *v->filter, n);
        if (v->left != nullptr) in[OtaLadderLanes::lane_of(slot, 0)] = v->left;
        if (v->right != nullptr) in[OtaLadderLanes::lane_of(slot, 1)] = v->right;
        // Tells the ladder whether any lane needs the self-oscillation gain; it stays false while
        // every gain and target is 1.
        use_gain = use_gain || v->filter->gain != 1.0f || v->filter->gain_target != 1.0f;
    }

    if constexpr (Scalar) {
        run_ladder_scalar(lanes, in, count, n, mode, slope, use_gain, bus_left, bus_right);
    } else {
        run_ladder(lanes, in, count, n, mode, slope, use_gain, bus_left, bus_right, kernels);
    }

    for (std::size_t slot = 0; slot < count; ++slot) {
        if (voices[slot].filter != nullptr) lanes.store_voice(slot, *voices[slot].filter);
    }
}

}  // namespace

void filter_chunk(OtaLadderLanes& lanes, std::span<const FilterVoiceBlock> voices, std::size_t n,
                  FilterMode mode, FilterSlope slope, float* bus_left, float* bus_right,
                  KernelSet kernels) noexcept {
    chunk<false>(lanes, voices, n, mode, slope, bus_left, bus_right, kernels);
}

void filter_chunk_scalar(OtaLadderLanes& lanes, std::span<const FilterVoiceBlock> voices,
                         std::size_t n, FilterMode mode, FilterSlope slope, float* bus_left,
                         float* bus_right) noexcept {
    // The scalar body ignores kernels, so the value passed here has no effect.
    chunk<true>(lanes, voices, n, mode, slope, bus_left, bus_right, KernelSet::Baseline);
}

}  // namespace ostrel::engine
