#pragma once
// Dot products of float buffers: the 4-wide kernel used by the polyphase FIR filters and its
// scalar twin. Both accept any length; the vector kernel handles the tail scalar-wise.

#include <cstddef>

namespace tolvane::dsp {

float dot_f32(const float* __restrict a, const float* __restrict b, std::size_t n) noexcept;
float dot_f32_scalar(const float* __restrict a, const float* __restrict b, std::size_t n) noexcept;

}  // namespace tolvane::dsp
