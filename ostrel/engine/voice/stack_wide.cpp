// The AVX2 kernel set's tables of 8-lane operator stack kernels (stack_kernel_wide.h).
// Compiled with -mavx2 -mfma -ffp-contract=off (files named *_wide.cpp); only the tables leave this
// object file, so no inline function compiled for AVX2 here can be picked by the linker for
// baseline code.

#include "ostrel/engine/voice/stack_kernel_wide.h"

namespace ostrel::engine {
namespace {

template <bool AllPans, std::size_t... I>
constexpr std::array<StackTickFn, kAlgorithms> make_wide_table(std::index_sequence<I...>) {
    return {&stack_tick_wide<static_cast<int>(I) + 1, AllPans>...};
}

}  // namespace

const std::array<StackTickFn, kAlgorithms> kStackTick8Wide =
    make_wide_table<true>(std::make_index_sequence<kAlgorithms>{});
const std::array<StackTickFn, kAlgorithms> kStackTick8WideCarriers =
    make_wide_table<false>(std::make_index_sequence<kAlgorithms>{});

}  // namespace ostrel::engine
