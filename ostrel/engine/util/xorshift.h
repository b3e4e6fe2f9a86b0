#pragma once
// 64-bit xorshift generator with a multiplicative output step. Used per voice (lane random
// values, sample-and-hold LFO lanes) and by the random patch generator. Deterministic for a
// given seed; no global state.

#include <cstdint>

namespace ostrel::engine {

// A zero state would stay zero forever; it is replaced by this constant.
inline constexpr std::uint64_t kXorshiftZeroReplacement = 0xDEADBEEFDEADBEEFull;

// One generator step: x ^= x << 13; x ^= x >> 7; x ^= x << 17.
constexpr std::uint64_t xorshift_step(std::uint64_t x) noexcept {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
}

// The draw of a state: the top 24 bits of state x 0x2545F4914F6CDD1D (wrapping), scaled to
// [0, 1) with a resolution of 2^-24. Exactly representable as float.
constexpr float xorshift_unit(std::uint64_t state) noexcept {
    return static_cast<float>((state * 0x2545F4914F6CDD1Dull) >> 40) * 0x1p-24f;
}

struct Xorshift64 {
    std::uint64_t state = kXorshiftZeroReplacement;

    constexpr Xorshift64() noexcept = default;
    constexpr explicit Xorshift64(std::uint64_t seed) noexcept
        : state(seed != 0 ? seed : kXorshiftZeroReplacement) {}

    // Steps the generator and returns the new state.
    constexpr std::uint64_t next() noexcept {
        state = xorshift_step(state);
        return state;
    }
    // Steps the generator and returns its draw in [0, 1).
    constexpr float next_unit() noexcept { return xorshift_unit(next()); }
};

}  // namespace ostrel::engine
