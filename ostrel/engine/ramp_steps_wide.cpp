// The AVX2 set's per-sample ramp steps for voices with 8 lanes: one 8-wide vector per
// operator and kind instead of two 4-wide groups, one routine per combination of armed kinds
// so the loop carries no flag tests. The additions are the baseline's, lane for lane, so the
// results are identical. Compiled with -mavx2 -mfma -ffp-contract=off (files named
// *_wide.cpp); only the table leaves this object file.

#include <utility>

#include "ostrel/engine/cook_stacks.h"
#include "tolvane-dsp/simd8.h"

namespace ostrel::engine {
namespace {

namespace simd8 = tolvane::dsp::simd8;

template <bool Level, bool Pan, bool Phase>
void step_ramps_wide(Stack& s, const RampRecord& r) noexcept {
    for (int i = 0; i < kOperators; ++i) {
        if constexpr (Level)
            simd8::store(s.level_ramp[i], simd8::load(s.level_ramp[i]) + simd8::load(r.level[i]));
        if constexpr (Pan) {
            simd8::store(s.pan_left[i], simd8::load(s.pan_left[i]) + simd8::load(r.pan_left[i]));
            simd8::store(s.pan_right[i], simd8::load(s.pan_right[i]) + simd8::load(r.pan_right[i]));
        }
        if constexpr (Phase)  // wrapping 32-bit additions
            simd8::store(s.phase_offset[i],
                         simd8::load(s.phase_offset[i]) + simd8::load(r.phase[i]));
    }
}

template <std::size_t... I>
constexpr std::array<RampStepFn, 8> make_table(std::index_sequence<I...>) {
    return {&step_ramps_wide<(I & 1u) != 0, (I & 2u) != 0, (I & 4u) != 0>...};
}

}  // namespace

const std::array<RampStepFn, 8> kRampSteps8Wide = make_table(std::make_index_sequence<8>{});

}  // namespace ostrel::engine
