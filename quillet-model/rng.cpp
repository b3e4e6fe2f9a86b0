/*
 * Implements the seeding hash and the seed's five-character text, five bits per character over
 * kSeedAlphabet.
 */
#include "quillet-model/rng.h"

namespace quillet {

namespace {
// I, L, O and U are absent, so from_text refuses them.
constexpr std::string_view kSeedAlphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
}

uint64_t splitmix64_nonzero(uint64_t x) noexcept {
    uint64_t z = x + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return z != 0 ? z : 1;
}

std::string Seed::text() const {
    std::string s(5, '0');
    // Bits above the 25th are ignored; value 32 gives "00010".
    for (int i = 0; i < 5; ++i) s[4 - i] = kSeedAlphabet[(value >> (5 * i)) & 31u];
    return s;
}

std::optional<Seed> Seed::from_text(std::string_view text) {
    if (text.size() != 5) return std::nullopt;
    uint32_t v = 0;
    for (char c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        const std::size_t d = kSeedAlphabet.find(c);
        if (d == std::string_view::npos) return std::nullopt;
        // Five 5-bit digits fill exactly 25 bits, so results never exceed kMask.
        v = (v << 5) | static_cast<uint32_t>(d);
    }
    return Seed{v};
}

}  // namespace quillet
