#pragma once
// UTF-8 in one place: validation, decoding, encoding, replacement of ill-formed sequences and
// cutting at a character boundary. Used by the preset text format, the preset store, the state
// blob's texts and the host's parameter text entry. Pure functions; any thread; nothing here
// allocates except the functions that return a std::string.
//
// Well-formed means the Unicode definition: no overlong forms, no surrogates (U+D800..U+DFFF),
// nothing above U+10FFFF.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillet {

// True when every byte of the text belongs to a well-formed UTF-8 sequence.
bool valid_utf8(std::string_view text);

// Decodes the code point starting at text[pos] (pos < text.size()) and advances pos past it.
// On an ill-formed sequence returns nullopt and advances by one byte, so a caller that skips
// or escapes bad input sees each of its bytes.
std::optional<uint32_t> decode_utf8(std::string_view text, size_t& pos);

// Appends the UTF-8 form of a code point (at most U+10FFFF).
void append_utf8(std::string& out, uint32_t code_point);

// The text with each maximal ill-formed subsequence replaced by one U+FFFD: a character cut
// short gives one replacement, a byte that can start no sequence gives one each (the Unicode
// "maximal subpart" practice).
std::string replace_invalid_utf8(std::string_view text);

// The longest prefix of the text of at most max_bytes bytes that does not end inside a
// character. Text that is not UTF-8 there has no boundary to find and is cut at max_bytes.
std::string_view cut_utf8(std::string_view text, size_t max_bytes);

}  // namespace quillet
