#pragma once
// Compile-time text pools for the generated names, ids and numeric labels of the parameter
// tables. A generator is run twice at compile time: once to measure the characters and
// entries, once to write them into a fixed character array. The string views of a pool point
// into a pool object of static storage duration, so the pool must be a namespace-scope
// constexpr variable.

#include <array>
#include <cstddef>
#include <string_view>

namespace ostrel::engine::text {

constexpr std::size_t decimal_length(int v) {
    std::size_t n = v < 0 ? 2 : 1;
    unsigned u = v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
    while (u >= 10) {
        u /= 10;
        ++n;
    }
    return n;
}

// First pass: counts characters and entries.
struct Measure {
    std::size_t chars = 0;
    std::size_t count = 0;
    constexpr void put(std::string_view s) { chars += s.size(); }
    constexpr void put(int v) { chars += decimal_length(v); }
    constexpr void end() { ++count; }
};

// Second pass: the characters of every entry back to back; entry i spans starts[i]..starts[i+1].
template <std::size_t Chars, std::size_t Count>
struct Pool {
    std::array<char, Chars> chars{};
    std::array<std::size_t, Count + 1> starts{};
    std::size_t pos = 0;
    std::size_t entries = 0;

    constexpr void put(std::string_view s) {
        for (char c : s) chars[pos++] = c;
    }
    constexpr void put(int v) {
        const std::size_t len = decimal_length(v);
        unsigned u = v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
        if (v < 0) chars[pos] = '-';
        for (std::size_t i = len; i-- > (v < 0 ? 1u : 0u);) {
            chars[pos + i] = static_cast<char>('0' + u % 10);
            u /= 10;
        }
        pos += len;
    }
    constexpr void end() { starts[++entries] = pos; }
    constexpr std::string_view operator[](std::size_t i) const {
        return std::string_view(chars.data() + starts[i], starts[i + 1] - starts[i]);
    }
};

// Runs the captureless generator type Gen (callable with a writer) into a pool of exact size.
template <class Gen>
constexpr auto make_pool() {
    constexpr Measure m = [] {
        Measure w;
        Gen{}(w);
        return w;
    }();
    Pool<m.chars == 0 ? 1 : m.chars, m.count> pool;
    Gen{}(pool);
    return pool;
}

// The entries of a pool as string views into it.
template <std::size_t Chars, std::size_t Count>
constexpr std::array<std::string_view, Count> views(const Pool<Chars, Count>& pool) {
    std::array<std::string_view, Count> out{};
    for (std::size_t i = 0; i < Count; ++i) out[i] = pool[i];
    return out;
}

// Generator of the decimal texts Lo..Hi, each followed by Suffix ("-100 ct").
template <int Lo, int Hi, char... Suffix>
struct NumberRange {
    static constexpr char kSuffix[] = {Suffix..., '\0'};
    constexpr void operator()(auto& w) const {
        for (int v = Lo; v <= Hi; ++v) {
            w.put(v);
            w.put(std::string_view(kSuffix, sizeof...(Suffix)));
            w.end();
        }
    }
};

}  // namespace ostrel::engine::text
