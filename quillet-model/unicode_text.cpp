/*
 * UTF-8 text helpers built on decode_utf8 and append_utf8. They trim Unicode white space at both
 * ends, lower-case text through the run table and the multi-code-point table, compare in ASCII
 * without regard to case, and quote text for messages. Quoting escapes controls, hidden marks and
 * bad bytes as \xHH and cuts at a character budget with an ellipsis. Bytes that are not valid
 * UTF-8 are never dropped: lower_case and trim keep them as content, and message_quote escapes
 * them.
 */
#include "quillet-model/unicode_text.h"

#include <algorithm>

#include "quillet-model/lower_case_table.h"
#include "quillet-model/utf8.h"

namespace quillet {

bool is_white_space(uint32_t c) {
    // Below 0x21 only space and tab through carriage return, 0x09 to 0x0D, count as white space.
    if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    switch (c) {
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

namespace {

// Length in bytes of the white-space code point that ends text, or 0.
size_t trailing_space_length(std::string_view text) {
    // Looks back up to three bytes, since no white-space code point takes more. A start that lands
    // on a continuation byte is skipped. Failed decodes try a longer step. The first decode that
    // succeeds settles the answer. Example for "x \xC2": one byte fails to decode, and at two
    // bytes the space decodes but stops short of the end, so the result is 0.
    for (size_t len = 1; len <= 3 && len <= text.size(); ++len) {
        size_t pos = text.size() - len;
        if (len > 1 && (static_cast<uint8_t>(text[pos]) & 0xC0) == 0x80) continue;
        const auto cp = decode_utf8(text, pos);
        if (cp && pos == text.size() && is_white_space(*cp)) return len;
        if (cp) return 0;
    }
    return 0;
}

}  // namespace

std::string_view trim(std::string_view text) {
    while (!text.empty()) {
        size_t pos = 0;
        const auto cp = decode_utf8(text, pos);
        if (!cp || !is_white_space(*cp)) break;
        text.remove_prefix(pos);
    }
    while (const size_t len = trailing_space_length(text)) text.remove_suffix(len);
    return text;
}

namespace {

uint32_t lower_code_point(uint32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    const auto& runs = lower_case_data::kRuns;
    auto it =
        std::upper_bound(runs.begin(), runs.end(), c,
                         [](uint32_t v, const lower_case_data::Run& r) { return v < r.first; });
    if (it == runs.begin()) return c;
    --it;
    // A code point inside the run but off its stride keeps its value; otherwise the run's signed
    // delta is added.
    if (c > it->last || (c - it->first) % it->stride != 0) return c;
    return static_cast<uint32_t>(static_cast<int32_t>(c) + it->delta);
}

}  // namespace

std::string lower_case(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t start = pos;
        const auto cp = decode_utf8(text, pos);
        if (!cp) {
            out += text[start];
            continue;
        }
        bool multi = false;
        // A code point listed here lower-cases to several code points, and its zero slots are
        // padding, left out of the output.
        for (const auto& m : lower_case_data::kMulti) {
            if (m.code_point != *cp) continue;
            for (uint32_t l : m.lower)
                if (l != 0) append_utf8(out, l);
            multi = true;
        }
        if (!multi) append_utf8(out, lower_code_point(*cp));
    }
    return out;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

namespace {

// Code points a terminal acts on or that do not show: C0 and C1 controls, DEL, zero-width and
// direction marks, the line and paragraph separators and the byte-order mark.
bool hidden_or_control(uint32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || (cp >= 0x200B && cp <= 0x200F) ||
           (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x2069) || cp == 0xFEFF;
}

void append_escaped(std::string& out, std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : bytes) {
        const auto b = static_cast<uint8_t>(c);
        out += "\\x";
        out += kHex[b >> 4];
        out += kHex[b & 0x0F];
    }
}

}  // namespace

std::string message_quote(std::string_view text, size_t max_chars) {
    std::string out;
    size_t chars = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t start = pos;
        const auto cp = decode_utf8(text, pos);
        const std::string_view bytes = text.substr(start, pos - start);
        std::string piece;
        size_t piece_chars = 1;
        if (!cp || hidden_or_control(*cp)) {
            append_escaped(piece, bytes);
            // Each escaped byte counts as four characters, for its \xHH form.
            piece_chars = 4 * bytes.size();
        } else {
            piece.assign(bytes);
        }
        // Room for the ellipsis is kept unless this is the last piece.
        const size_t limit = pos == text.size() ? max_chars : (max_chars > 0 ? max_chars - 1 : 0);
        // A piece is never split: an escape that would cross the limit is left out whole, as with
        // nineteen \x1B escapes making 76 characters before the ellipsis.
        if (chars + piece_chars > limit) {
            out += "\u2026";
            return out;
        }
        out += piece;
        chars += piece_chars;
    }
    return out;
}

}  // namespace quillet
