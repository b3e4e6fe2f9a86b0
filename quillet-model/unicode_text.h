#pragma once
// Text helpers over UTF-8 shared by the preset format and the preset store: white space and
// trimming, lower-casing, case-blind comparison and quoting in messages. Pure functions; any
// thread. Validation, decoding and encoding live in quillet-model/utf8.h.

#include <cstdint>
#include <string>
#include <string_view>

namespace quillet {

// True for the Unicode White_Space code points (tab, LF, VT, FF, CR, blank, U+0085,
// U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000).
bool is_white_space(uint32_t code_point);

// The text without leading and trailing white space. Invalid UTF-8 bytes are never
// trimmed; they count as content.
std::string_view trim(std::string_view text);

// Full Unicode lower-casing of well-formed UTF-8; ill-formed bytes are copied unchanged.
std::string lower_case(std::string_view text);

// ASCII letters folded, everything else compared byte by byte.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b);

// Text from a file or another program, made safe to quote in a one-line message: control
// characters (C0, DEL, C1), invisible format and direction marks, and bytes that are not
// UTF-8 are written as \xNN per byte; the result is cut to at most `max_chars` characters
// (never inside an escape) and then ends in "…".
inline constexpr size_t kMessageQuoteChars = 80;
std::string message_quote(std::string_view text, size_t max_chars = kMessageQuoteChars);

}  // namespace quillet
