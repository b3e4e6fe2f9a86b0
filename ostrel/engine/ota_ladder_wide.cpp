// The OTA ladder's kernels for the AVX2 kernel set: each pair of 4-wide lane groups (a voice
// chunk's left and right channels) runs as one 8-wide vector. Compiled with -mavx2 -mfma
// -ffp-contract=off (files named *_wide.cpp only): no contraction, so every lane evaluates the
// baseline's operations in the baseline's order and the results are bit-identical. Only the
// table leaves this object file.

#include <utility>

#include "ostrel/engine/ota_ladder_kernel.h"

namespace ostrel::engine {
namespace {

template <int Tap, bool Gain>
constexpr LadderKernel kernel_of() noexcept {
    return &run_vector<Tap, Gain, F8>;
}

template <std::size_t... I>
constexpr std::array<LadderKernel, kLadderTaps * 2> make_table(std::index_sequence<I...>) {
    return {kernel_of<static_cast<int>(I / 2), (I % 2) != 0>()...};
}

}  // namespace

const std::array<LadderKernel, kLadderTaps* 2> kLadderKernelsWide =
    make_table(std::make_index_sequence<kLadderTaps * 2>{});

}  // namespace ostrel::engine
