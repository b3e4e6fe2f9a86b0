/*
 * Picks and runs the OTA ladder kernels and moves voice filter state in and out of the lane
 * arrays. load_voice copies a voice into its two lanes, run_ladder or run_ladder_scalar processes
 * the lanes, and store_voice copies the states back. Mode and slope become one output tap. The tap
 * and the gain flag then select a compile-time kernel, vector or scalar, or a kLadderKernelsWide
 * entry when AVX2 with FMA is allowed.
 */
#include "ostrel/engine/ota_ladder.h"

#include <cmath>

#include "ostrel/engine/ota_ladder_kernel.h"

namespace ostrel::engine {

namespace {

// Notch has one tap whatever the slope; any other mode value falls back to low-pass.
Tap tap_of(FilterMode mode, FilterSlope slope) noexcept {
    const bool four = slope == FilterSlope::FourPole;
    switch (mode) {
        case FilterMode::Hp:
            return four ? kHp4 : kHp2;
        case FilterMode::Bp:
            return four ? kBp4 : kBp2;
        case FilterMode::Notch:
            return kNotch;
        case FilterMode::Lp:
        default:
            return four ? kLp4 : kLp2;
    }
}

using Kernel = LadderKernel;

// Tap and gain are template arguments of the kernels, so this switch maps each runtime pair to one
// of 14 instantiations. The template template parameter lets the vector and scalar families share
// the switch. An unknown tap gives four-pole low-pass.
template <template <int, bool> class Pick>
Kernel pick_kernel(Tap tap, bool gain) noexcept {
    switch (tap) {
        case kLp2:
            return gain ? Pick<kLp2, true>::fn : Pick<kLp2, false>::fn;
        case kHp2:
            return gain ? Pick<kHp2, true>::fn : Pick<kHp2, false>::fn;
        case kHp4:
            return gain ? Pick<kHp4, true>::fn : Pick<kHp4, false>::fn;
        case kBp2:
            return gain ? Pick<kBp2, true>::fn : Pick<kBp2, false>::fn;
        case kBp4:
            return gain ? Pick<kBp4, true>::fn : Pick<kBp4, false>::fn;
        case kNotch:
            return gain ? Pick<kNotch, true>::fn : Pick<kNotch, false>::fn;
        case kLp4:
        default:
            return gain ? Pick<kLp4, true>::fn : Pick<kLp4, false>::fn;
    }
}

template <int Out, bool Gain>
struct VectorKernel {
    static constexpr Kernel fn = &run_vector<Out, Gain, F4x2>;
};
template <int Out, bool Gain>
struct ScalarKernel {
    static constexpr Kernel fn = &run_scalar<Out, Gain>;
};

}  // namespace

// stage_gain<true> also tracks a peak, which this wrapper discards.
float ota_stage_gain(float x) noexcept {
    float peak = 0.0f;
    return stage_gain<true>(x, peak);
}

bool VoiceFilter::ringing() const noexcept {
    for (const LadderChannel& c : channels) {
        for (float v : c.s) {
            // A non-finite state also counts as ringing so it is run (and sanitised) rather
            // than silently kept.
            if (!(std::fabs(v) < kFilterTailThreshold)) return true;
        }
    }
    return false;
}

// The coefficients are left as they are.
void VoiceFilter::clear() noexcept {
    for (LadderChannel& c : channels) c = LadderChannel{};
    gain = 1.0f;
    gain_target = 1.0f;
    env_peak = 0.0f;
    saturating = false;
}

OtaLadderLanes::OtaLadderLanes() noexcept {
    for (std::size_t i = 0; i < kFilterLanes; ++i) clear_lane(i);
}

void OtaLadderLanes::clear_lane(std::size_t lane) noexcept {
    for (std::size_t st = 0; st < kLadderStages; ++st) {
        s[st][lane] = 0.0f;
        sigma[st][lane] = 1.0f;
    }
    g[lane] = 0.5f;
    k[lane] = 0.0f;
    d[lane] = 1.0f;
    gain[lane] = 1.0f;
    gain_step[lane] = 0.0f;
}

void OtaLadderLanes::clear_slot(std::size_t slot) noexcept {
    clear_lane(lane_of(slot, 0));
    clear_lane(lane_of(slot, 1));
    saturating[slot] = false;
}

void OtaLadderLanes::load_voice(std::size_t slot, const VoiceFilter& vf, std::size_t n) noexcept {
    // The per-sample step reaches gain_target after n steps: gain 1, target 0.5 and n 32 give
    // -0.015625. An n of 0 gives a flat ramp instead of a division by zero.
    const float step = n > 0 ? (vf.gain_target - vf.gain) / static_cast<float>(n) : 0.0f;
    for (std::size_t c = 0; c < kFilterChannels; ++c) {
        const std::size_t lane = lane_of(slot, c);
        for (std::size_t st = 0; st < kLadderStages; ++st) {
            s[st][lane] = vf.channels[c].s[st];
            sigma[st][lane] = vf.channels[c].sigma[st];
        }
        g[lane] = vf.coeffs.g;
        k[lane] = vf.coeffs.k;
        d[lane] = vf.coeffs.d;
        gain[lane] = vf.gain;
        gain_step[lane] = step;
    }
    saturating[slot] = vf.saturating;
}

void OtaLadderLanes::store_voice(std::size_t slot, VoiceFilter& vf) const noexcept {
    for (std::size_t c = 0; c < kFilterChannels; ++c) {
        const std::size_t lane = lane_of(slot, c);
        for (std::size_t st = 0; st < kLadderStages; ++st) {
            vf.channels[c].s[st] = s[st][lane];
            vf.channels[c].sigma[st] = sigma[st][lane];
        }
    }
    // The ramped lane gain isn't read back; the voice takes the exact target as the next block's
    // starting gain. Coefficients are not written back.
    vf.gain = vf.gain_target;
    vf.saturating = saturating[slot];
}

void run_ladder(OtaLadderLanes& lanes, const std::array<const float*, kFilterLanes>& in,
                std::size_t slots, std::size_t n, FilterMode mode, FilterSlope slope, bool use_gain,
                float* __restrict bus_left, float* __restrict bus_right,
                KernelSet kernels) noexcept {
    // n is capped to kMaxStackBlock rather than rejected, and nothing is touched when there are no
    // slots or no samples.
    if (n > kMaxStackBlock) n = kMaxStackBlock;
    if (slots == 0 || n == 0) return;
    const Tap tap = tap_of(mode, slope);
    const Kernel k =
        at_least(kernels, KernelSet::Avx2Fma)
            ? kLadderKernelsWide[static_cast<std::size_t>(tap) * 2 + (use_gain ? 1 : 0)]
            : pick_kernel<VectorKernel>(tap, use_gain);
    k(lanes, in, groups_for(slots), n, bus_left, bus_right);
}

void run_ladder_scalar(OtaLadderLanes& lanes, const std::array<const float*, kFilterLanes>& in,
                       std::size_t slots, std::size_t n, FilterMode mode, FilterSlope slope,
                       bool use_gain, float* __restrict bus_left,
                       float* __restrict bus_right) noexcept {
    if (n > kMaxStackBlock) n = kMaxStackBlock;
    if (slots == 0 || n == 0) return;
    // Takes no kernel set, so this path is always scalar.
    pick_kernel<ScalarKernel>(tap_of(mode, slope), use_gain)(lanes, in, groups_for(slots), n,
                                                             bus_left, bus_right);
}

}  // namespace ostrel::engine
