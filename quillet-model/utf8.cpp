#include "quillet-model/utf8.h"

namespace quillet {

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

bool is_continuation(uint8_t b) {
    return (b & 0xC0) == 0x80;
}

// One step of decoding at text[pos]: a well-formed character with its code point and length,
// or an ill-formed sequence with the length of its maximal subpart (at least one byte).
struct Step {
    bool ok;
    uint32_t code_point;
    size_t length;
};

Step step_at(std::string_view s, size_t pos) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
    const uint8_t lead = byte(pos);
    if (lead < 0x80) return {true, lead, 1};
    // Length and the allowed range of the second byte, which rules out overlong forms,
    // surrogates and code points above U+10FFFF; later bytes are plain continuations.
    size_t len = 0;
    uint32_t cp = 0;
    uint8_t lo = 0x80, hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        len = 2, cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        len = 3, cp = lead & 0x0F;
        if (lead == 0xE0) lo = 0xA0;
        if (lead == 0xED) hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        len = 4, cp = lead & 0x07;
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;
    } else {
        return {false, 0, 1};
    }
    for (size_t k = 1; k < len; ++k) {
        if (pos + k >= s.size()) return {false, 0, k};
        const uint8_t b = byte(pos + k);
        if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) return {false, 0, k};
        cp = (cp << 6) | (b & 0x3F);
    }
    return {true, cp, len};
}

}  // namespace

bool valid_utf8(std::string_view text) {
    size_t pos = 0;
    while (pos < text.size()) {
        const Step s = step_at(text, pos);
        if (!s.ok) return false;
        pos += s.length;
    }
    return true;
}

std::optional<uint32_t> decode_utf8(std::string_view text, size_t& pos) {
    const Step s = step_at(text, pos);
    if (!s.ok) {
        ++pos;
        return std::nullopt;
    }
    pos += s.length;
    return s.code_point;
}

void append_utf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string replace_invalid_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        const Step s = step_at(text, pos);
        if (s.ok) {
            out.append(text.substr(pos, s.length));
        } else {
            append_utf8(out, kReplacement);
        }
        pos += s.length;
    }
    return out;
}

std::string_view cut_utf8(std::string_view text, size_t max_bytes) {
    if (text.size() <= max_bytes) return text;
    size_t end = max_bytes;
    // A character has at most 3 continuation bytes, so a boundary is at most 3 bytes back.
    for (int back = 0; back < 4 && end > 0; ++back) {
        if (!is_continuation(static_cast<uint8_t>(text[end]))) return text.substr(0, end);
        --end;
    }
    return text.substr(0, max_bytes);
}

}  // namespace quillet
