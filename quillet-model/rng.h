#pragma once
// The random source of the Random command: a 64-bit xorshift generator with a multiplicative
// output step, and the 25-bit seed that determines one random patch, with its five-character
// text. Pure code; any thread (the editor uses it on the main thread).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quillet {

// The multiplier of the output step.
inline constexpr uint64_t kRngOutputMultiplier = 0x2545F4914F6CDD1Dull;

// splitmix64 of `x`; a result of 0 becomes 1, so it can seed an `Rng`.
uint64_t splitmix64_nonzero(uint64_t x) noexcept;

// One xorshift step of a state word (12, 25, 27).
constexpr uint64_t rng_step(uint64_t s) noexcept {
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    return s;
}

// A value with its weight for `Rng::pick`.
template <class T>
struct Weighted {
    T value;
    float weight;
};

class Rng {
  public:
    // A zero state would stay zero for ever; it becomes 1.
    explicit Rng(uint64_t state) noexcept : state_(state != 0 ? state : 1) {}

    uint64_t state() const noexcept { return state_; }

    // Advances the state and returns the output word.
    uint64_t step() noexcept {
        state_ = rng_step(state_);
        return state_ * kRngOutputMultiplier;
    }
    // A float in [0, 1) with 24 bits: the top 24 bits of the next output.
    float unit() noexcept { return static_cast<float>(step() >> 40) * 0x1p-24f; }
    // A whole number in 0..n-1 (n > 0): the next output mod n.
    uint32_t below(uint32_t n) noexcept { return static_cast<uint32_t>(step() % n); }
    // A whole number in lo..hi (inclusive), uniform.
    int between(int lo, int hi) noexcept {
        return lo + static_cast<int>(below(static_cast<uint32_t>(hi - lo + 1)));
    }

    // One draw: r = unit × (sum of weights); the first item whose weight exceeds what is left
    // of r, else (rounding) the last item with a positive weight. An empty list or one without
    // a positive weight is a programming error.
    template <class T>
    T pick(std::span<const Weighted<T>> items) noexcept {
        float total = 0;
        for (const auto& it : items) total += it.weight;
        float r = unit() * total;
        const Weighted<T>* last_positive = nullptr;
        for (const auto& it : items) {
            if (it.weight > 0) last_positive = &it;
            if (r < it.weight) return it.value;
            r -= it.weight;
        }
        return last_positive != nullptr ? last_positive->value : items.back().value;
    }
    template <class T, std::size_t N>
    T pick(const Weighted<T> (&items)[N]) noexcept {
        return pick(std::span<const Weighted<T>>(items, N));
    }

  private:
    uint64_t state_;
};

// A whole number in 0..2^25 - 1 that determines one random patch.
struct Seed {
    static constexpr uint32_t kBits = 25;
    static constexpr uint32_t kMask = (1u << kBits) - 1;

    uint32_t value = 0;

    // The generator of this seed: seeded with splitmix64 of the seed.
    Rng rng() const noexcept { return Rng(splitmix64_nonzero(value)); }
    // Five characters of "0123456789ABCDEFGHJKMNPQRSTVWXYZ", most significant five bits first.
    std::string text() const;
    // The seed of a five-character text (letters in either case); nothing for any other text.
    static std::optional<Seed> from_text(std::string_view text);

    bool operator==(const Seed&) const = default;
};

}  // namespace quillet
