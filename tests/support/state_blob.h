#pragma once
// Test helper: a state blob written field by field (little-endian integers, IEEE floats,
// length-prefixed texts), for the forms and faults the plug-in never writes itself.

#include <bit>
#include <cstdint>
#include <string_view>
#include <vector>

namespace clap_test {

struct Blob {
    std::vector<std::uint8_t> bytes;
    Blob& raw(std::string_view s) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    Blob& u16(std::uint16_t v) {
        bytes.push_back(static_cast<std::uint8_t>(v));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
        return *this;
    }
    Blob& u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    Blob& f32(float v) { return u32(std::bit_cast<std::uint32_t>(v)); }
    // A 16-bit length, then the bytes.
    Blob& text(std::string_view s) { return u16(static_cast<std::uint16_t>(s.size())).raw(s); }
    Blob& pair(std::string_view k, std::string_view v) { return text(k).text(v); }
};

}  // namespace clap_test
