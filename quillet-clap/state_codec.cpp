/*
 * Serialises and parses the little-endian state blob. The put_ helpers, write_header and
 * write_tail build the bytes for the two encode forms; tail_size predicts the tail's length so
 * each buffer is reserved once. decode checks the magic, the version and every section's length
 * before reading it, maps each CLAP id to a table index through the caller's lookup, and hands the
 * text section to decode_ui. ui_pairs and read_ui_pairs convert the editor's snapshot to and from
 * those text pairs, and DecodeError::text gives the messages for standard error.
 */
#include "quillet-clap/state_codec.h"

#include <bit>
#include <cmath>
#include <cstdio>

#include "quillet-model/utf8.h"

namespace quillet::clap {

namespace {

// Low byte first, so the bytes do not depend on the machine's byte order.
void put_u16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void put_f32(std::vector<uint8_t>& out, float v) {
    // bit_cast stores the float's exact bits, including NaN and infinities.
    put_u32(out, std::bit_cast<uint32_t>(v));
}

void put_text(std::vector<uint8_t>& out, std::string_view text) {
    // Cutting to kMaxTextBytes guarantees the u16 cast below keeps the whole length.
    const std::string_view cut = cut_utf8(text, kMaxTextBytes);
    put_u16(out, static_cast<uint16_t>(cut.size()));
    out.insert(out.end(), cut.begin(), cut.end());
}

// Callers check that the bytes exist before reading.
uint16_t get_u16(std::span<const uint8_t> b, size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

uint32_t get_u32(std::span<const uint8_t> b, size_t at) {
    return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
           (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

float get_f32(std::span<const uint8_t> b, size_t at) {
    return std::bit_cast<float>(get_u32(b, at));
}

// The header is 12 bytes: 4 of magic, then version and entry count.
void write_header(std::vector<uint8_t>& out, uint32_t n) {
    out.insert(out.end(), std::begin(kStateMagic), std::end(kStateMagic));
    put_u32(out, kStateVersion);
    put_u32(out, n);
}

// The tail is always written in the version 3 layout, matching kStateVersion.
void write_tail(std::vector<uint8_t>& out, std::span<const TextPair> ui, float zoom) {
    put_f32(out, zoom);
    put_u32(out, static_cast<uint32_t>(ui.size()));
    for (const TextPair& pair : ui) {
        put_text(out, pair.key);
        put_text(out, pair.value);
    }
}

size_t tail_size(std::span<const TextPair> ui) {
    // 8 counts the zoom and the pair count; each pair adds its two 2-byte lengths plus its cut
    // texts. One pair "a"/"bc" gives 8 + 4 + 1 + 2 = 15, the exact size write_tail produces.
    size_t size = 8;
    for (const TextPair& pair : ui)
        size += 4 + cut_utf8(pair.key, kMaxTextBytes).size() +
                cut_utf8(pair.value, kMaxTextBytes).size();
    return size;
}

}  // namespace

float nearest_zoom(double z) {
    float best = kZoomFactors[0];
    for (size_t i = 1; i < std::size(kZoomFactors); ++i) {
        // Strict less-than keeps the earlier factor on a tie; a far value such as 5.0 snaps to
        // 2.0, the last factor.
        if (std::abs(static_cast<double>(kZoomFactors[i]) - z) <
            std::abs(static_cast<double>(best) - z))
            best = kZoomFactors[i];
    }
    return best;
}

std::string stderr_line(std::string_view plugin_id, std::string_view message) {
    std::string line;
    // The 3 covers ": " and the newline.
    line.reserve(plugin_id.size() + message.size() + 3);
    line.append(plugin_id).append(": ").append(message).push_back('\n');
    return line;
}

void report_to_stderr(std::string_view plugin_id, std::string_view message) {
    const std::string line = stderr_line(plugin_id, message);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

std::string DecodeError::text() const {
    switch (kind) {
        case Kind::BadMagic:
            return "not quillet state (bad magic)";
        case Kind::Version:
            // Version 0 gets its own text because the "newer than" wording would be false for it.
            if (number == 0) return "state version 0 is not a valid version";
            return "state version " + std::to_string(number) +
                   " is newer than this build supports (" + std::to_string(kStateVersion) + ")";
        case Kind::TooLarge:
            // The shift turns the byte limit into whole MiB: 1 for the current limit.
            return "state is larger than " + std::to_string(kMaxStateBytes >> 20) +
                   " MiB, more than this plug-in ever writes";
        case Kind::Truncated:
            return "state is truncated";
        case Kind::InvalidId:
            return "state entry " + std::to_string(number) +
                   " has the invalid parameter id 0xFFFFFFFF";
    }
    // Reached only for a kind value outside the enumerators.
    return "state is invalid";
}

std::string invalid_state_text(const DecodeError& error) {
    return std::string(kInvalidStatePrefix) + error.text();
}

std::vector<uint8_t> encode(std::span<const bridge::ParamSpec> table, std::span<const float> values,
                            std::span<const TextPair> ui, float zoom) {
    // Table entries without a value, or values without a table entry, are not written.
    const size_t n = std::min(table.size(), values.size());
    std::vector<uint8_t> out;
    out.reserve(12 + 8 * n + tail_size(ui));
    write_header(out, static_cast<uint32_t>(n));
    for (size_t i = 0; i < n; ++i) {
        // Entries carry the CLAP id, not the index; decode maps ids back to indices through
        // index_of.
        put_u32(out, table[i].clap_id);
        put_f32(out, values[i]);
    }
    write_tail(out, ui, zoom);
    return out;
}

std::vector<uint8_t> encode(std::span<const std::pair<uint32_t, float>> entries,
                            std::span<const TextPair> ui, float zoom) {
    std::vector<uint8_t> out;
    out.reserve(12 + 8 * entries.size() + tail_size(ui));
    write_header(out, static_cast<uint32_t>(entries.size()));
    for (const auto& [id, value] : entries) {
        put_u32(out, id);
        put_f32(out, value);
    }
    write_tail(out, ui, zoom);
    return out;
}

std::expected<DecodedState, DecodeError> decode(std::span<const uint8_t> bytes,
                                                const IdLookup& index_of) {
    using Kind = DecodeError::Kind;
    const size_t len = bytes.size();
    // The length test comes first so std::equal reads only bytes that exist.
    if (len <= 3 || !std::equal(std::begin(kStateMagic), std::end(kStateMagic), bytes.begin(),
                                [](char m, uint8_t b) { return static_cast<uint8_t>(m) == b; }))
        return std::unexpected(DecodeError{Kind::BadMagic});
    // The fixed 12-byte header must be complete before version and count are read.
    if (len <= 11) return std::unexpected(DecodeError{Kind::Truncated});

    DecodedState state;
    state.version = get_u32(bytes, 4);
    if (state.version == 0 || state.version > kStateVersion)
        return std::unexpected(DecodeError{Kind::Version, state.version});

    const size_t z = state.version >= 2 ? 4 : 0;
    const size_t n = get_u32(bytes, 8);
    // len is at least 12 here, and dividing avoids overflowing 8 * n. With len 40 at version 3: z
    // is 4 and (40 - 12 - 4) / 8 is 3, so at most 3 entries pass. The text count that version 3
    // also needs is checked by decode_ui.
    if (len - 12 < z || (len - 12 - z) / 8 < n)
        return std::unexpected(DecodeError{Kind::Truncated});

    // The check above bounds n by the blob's length, so a corrupt count cannot reserve beyond it.
    state.values.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const uint32_t id = get_u32(bytes, 12 + 8 * i);
        // One invalid id fails the whole decode; i is the entry's position, not its id.
        if (id == kInvalidClapId)
            return std::unexpected(DecodeError{Kind::InvalidId, static_cast<uint32_t>(i)});
        // An empty lookup treats every id as unknown, so all entries are counted as skipped.
        const std::optional<uint32_t> index = index_of ? index_of(id) : std::nullopt;
        if (!index) {
            ++state.skipped_ids;
            continue;
        }
        state.values.push_back({*index, get_f32(bytes, 16 + 8 * i)});
    }

    if (state.version >= 2) {
        // The zoom sits straight after the entries; a non-finite value leaves zoom empty, any
        // other snaps to a factor.
        const float zoom = get_f32(bytes, 12 + 8 * n);
        if (std::isfinite(zoom)) state.zoom = nearest_zoom(zoom);
    }
    if (state.version >= 3) {
        auto ui = decode_ui(bytes, 16 + 8 * n);
        // A truncated text section fails the whole decode, values included.
        if (!ui) return std::unexpected(ui.error());
        state.ui = std::move(*ui);
    }
    return state;
}

std::expected<std::vector<TextPair>, DecodeError> decode_ui(std::span<const uint8_t> bytes,
                                                            size_t offset) {
    const DecodeError truncated{DecodeError::Kind::Truncated};
    const size_t len = bytes.size();
    // offset is compared with len first so len - offset cannot wrap.
    if (offset > len || len - offset < 4) return std::unexpected(truncated);
    const uint32_t k = get_u32(bytes, offset);
    size_t p = offset + 4;

    auto read_text = [&](std::string& out) {
        // p never passes len, since each advance is checked first, so len - p cannot wrap.
        if (len - p < 2) return false;
        const size_t size = get_u16(bytes, p);
        p += 2;
        if (len - p < size) return false;
        out = replace_invalid_utf8(
            std::string_view(reinterpret_cast<const char*>(bytes.data() + p), size));
        p += size;
        return true;
    };

    std::vector<TextPair> pairs;
    // Each pair takes at least 4 bytes, which bounds what a corrupt count can reserve.
    pairs.reserve(std::min<size_t>(k, (len - p) / 4));
    for (uint32_t i = 0; i < k; ++i) {
        TextPair pair;
        if (!read_text(pair.key) || !read_text(pair.value)) return std::unexpected(truncated);
        pairs.push_back(std::move(pair));
    }
    return pairs;
}

std::optional<uint16_t> parse_page_number(std::string_view text) {
    // Only one "+" is accepted: "++2" fails on the second.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    uint32_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<uint32_t>(c - '0');
        // Checking after each digit keeps v within u32: at most 65535 * 10 + 9. "65535" passes,
        // "65536" gives none.
        if (v > 0xFFFF) return std::nullopt;
    }
    return static_cast<uint16_t>(v);
}

std::optional<ParsedPlace> parse_place(std::string_view text) {
    // The returned name views into text, so it is valid only while text is.
    if (text.starts_with(kFactoryPlacePrefix))
        return ParsedPlace{ParsedPlace::Kind::Factory, text.substr(kFactoryPlacePrefix.size())};
    if (text.starts_with(kUserPlacePrefix))
        return ParsedPlace{ParsedPlace::Kind::User, text.substr(kUserPlacePrefix.size())};
    return std::nullopt;
}

std::vector<TextPair> ui_pairs(const UiSnapshot& ui) {
    std::vector<TextPair> pairs;
    pairs.reserve(ui.pages.size() + 4);
    // Pages are written as decimal, the form parse_page_number reads back.
    for (const auto& [group, page] : ui.pages)
        pairs.push_back({std::string(kPageKeyPrefix) + group, std::to_string(page)});
    if (ui.preset_name) pairs.push_back({std::string(kPresetNameKey), *ui.preset_name});
    if (ui.preset_comment) pairs.push_back({std::string(kPresetCommentKey), *ui.preset_comment});
    if (ui.preset_place) {
        // A user place at the top level is written as "user:" alone.
        const std::string_view prefix = ui.preset_place->kind == ParsedPlace::Kind::Factory
                                            ? kFactoryPlacePrefix
                                            : kUserPlacePrefix;
        pairs.push_back({std::string(kPresetPlaceKey),
                         std::string(prefix) + std::string(ui.preset_place->name)});
    }
    // The mark is written only when set; its absence reads back as not modified.
    if (ui.modified) pairs.push_back({std::string(kPresetModifiedKey), "1"});
    return pairs;
}

UiRestore read_ui_pairs(std::span<const TextPair> pairs) {
    UiRestore out;
    for (const TextPair& p : pairs) {
        if (p.key == kPresetNameKey) {
            out.preset_name = p.value;
        } else if (p.key == kPresetCommentKey) {
            out.preset_comment = p.value;
        } else if (p.key == kPresetPlaceKey) {
            // A later place replaces an earlier one, and an unparseable later one clears it.
            out.preset_place.reset();
            if (const auto place = parse_place(p.value))
                out.preset_place.emplace(place->kind, std::string(place->name));
        } else if (p.key == kPresetModifiedKey) {
            // Any value other than "1" clears the mark.
            out.modified = p.value == "1";
        } else if (std::string_view(p.key).starts_with(kPageKeyPrefix)) {
            // Pages are appended rather than replaced, so a group repeated in the blob appears
            // twice, in order; a key of "page." alone yields an empty group name.
            if (const auto page = parse_page_number(p.value))
                out.pages.emplace_back(p.key.substr(kPageKeyPrefix.size()), *page);
        }
    }
    return out;
}

}  // namespace quillet::clap
