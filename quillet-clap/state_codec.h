#pragma once
// The plug-in state blob: every parameter value keyed by CLAP id, the editor zoom and the
// editor's key/value texts. Binary, little-endian, versioned:
//
//   "QLTS" | u32 version | u32 n | n x (u32 clap id, f32 table value)
//          | f32 zoom (version >= 2) | u32 k | k x (text key, text value) (version 3)
//
// where a text is a u16 byte length followed by that many UTF-8 bytes. Version 3 is written;
// versions 1 to 3 are read. Bytes after the last section of a version are ignored.
//
// Everything here is pure and runs on the host's main thread (the "clap.state" save and load
// calls). Decoding builds a complete result or fails as a whole, so a bad blob changes nothing.

#include <cerrno>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quillet-bridge/param_spec.h"

namespace quillet::clap {

inline constexpr char kStateMagic[4] = {'Q', 'L', 'T', 'S'};
inline constexpr uint32_t kStateVersion = 3;  // the version written; 1..3 are read
inline constexpr uint32_t kInvalidClapId = 0xFFFFFFFFu;
inline constexpr size_t kMaxTextBytes = 65535;  // a text's u16 length field

// The zoom factors the editor offers, smallest first.
inline constexpr float kZoomFactors[5] = {0.75f, 1.0f, 1.25f, 1.5f, 2.0f};

// The zoom factor closest to z; a tie keeps the smaller factor (0.875 gives 0.75).
float nearest_zoom(double z);

// The largest blob "clap.state" load accepts, bytes. The largest this program writes is
// about 200 KiB (335 entries, and the preset name, comment and place at the 65535-byte cut
// of a text); anything far beyond that is not our state, and is refused before it is read
// whole.
inline constexpr size_t kMaxStateBytes = size_t{1} << 20;

// Texts the state calls hand to their caller (and so to the host's log).
inline constexpr std::string_view kInvalidStatePrefix = "invalid state: ";
inline constexpr std::string_view kReadFailedText = "could not read state";
inline constexpr std::string_view kWriteFailedText = "could not write state";
inline constexpr std::string_view kEditorBusyText = "editor state is busy";

// The one line a detailed error goes to standard error as: "<plug-in id>: <message>\n".
std::string stderr_line(std::string_view plugin_id, std::string_view message);
// Writes stderr_line to standard error in one call.
void report_to_stderr(std::string_view plugin_id, std::string_view message);

// One editor key/value text of the state.
struct TextPair {
    std::string key;
    std::string value;
    bool operator==(const TextPair&) const = default;
};

// A decoded parameter value: table index and the stored f32 table value, unchecked
// (range checks happen when the editor's model applies it).
struct IndexedValue {
    uint32_t index = 0;
    float value = 0.0f;
    bool operator==(const IndexedValue&) const = default;
};

struct DecodeError {
    enum class Kind : uint8_t {
        BadMagic,   // fewer than 4 bytes, or not "QLTS"
        Version,    // version 0 or newer than kStateVersion; `number` is the stored version
        TooLarge,   // more than kMaxStateBytes
        Truncated,  // a section runs past the end of the bytes
        InvalidId,  // an entry carries CLAP_INVALID_ID; `number` is the entry's position
    };
    Kind kind = Kind::BadMagic;
    uint32_t number = 0;

    // The message for standard error, e.g. "state is truncated".
    std::string text() const;
    bool operator==(const DecodeError&) const = default;
};

struct DecodedState {
    uint32_t version = 0;
    std::vector<IndexedValue> values;  // in blob order; ids unknown to the table are left out
    uint32_t skipped_ids = 0;          // how many entries were left out for an unknown id
    std::optional<float> zoom;         // one of kZoomFactors; none below version 2 or if not finite
    std::vector<TextPair> ui;          // empty below version 3
};

// Maps a CLAP parameter id to its table index, or none for an id the table does not have.
using IdLookup = std::function<std::optional<uint32_t>(uint32_t clap_id)>;

// The blob for a table and the model's current values (values[i] belongs to table[i]; a
// shorter span writes only the entries it covers), the editor's text pairs and the zoom.
// Texts longer than 65535 bytes are cut on a UTF-8 character boundary.
std::vector<uint8_t> encode(std::span<const bridge::ParamSpec> table, std::span<const float> values,
                            std::span<const TextPair> ui, float zoom);

// The same from (CLAP id, value) pairs, written in the order given.
std::vector<uint8_t> encode(std::span<const std::pair<uint32_t, float>> entries,
                            std::span<const TextPair> ui, float zoom);

std::expected<DecodedState, DecodeError> decode(std::span<const uint8_t> bytes,
                                                const IdLookup& index_of);

// The text pair section starting at `offset`: u32 count, then the pairs. Invalid UTF-8 is
// replaced with U+FFFD. The only error is Truncated.
std::expected<std::vector<TextPair>, DecodeError> decode_ui(std::span<const uint8_t> bytes,
                                                            size_t offset);

// Editor text keys of the state, and the value forms the editor writes under them.
inline constexpr std::string_view kPageKeyPrefix =
    "page.";  // + page group name; value: page number
inline constexpr std::string_view kPresetNameKey = "preset.name";
inline constexpr std::string_view kPresetCommentKey = "preset.comment";
inline constexpr std::string_view kPresetPlaceKey = "preset.place";
inline constexpr std::string_view kPresetModifiedKey = "preset.modified";  // value "1" when set
inline constexpr std::string_view kFactoryPlacePrefix = "factory:";        // + category
inline constexpr std::string_view kUserPlacePrefix = "user:";              // + folder, or alone

// A stored page number: ASCII digits only (leading zeros allowed), optionally after one "+",
// fitting in 16 bits. "+2" gives 2; "70000", "-1", "2a" and "" give none.
std::optional<uint16_t> parse_page_number(std::string_view text);

// A stored "preset.place" value, before the factory category is checked against the presets.
struct ParsedPlace {
    enum class Kind : uint8_t { Factory, User };
    Kind kind = Kind::User;
    std::string_view name;  // the factory category, or the user folder (empty: the top level)
};
std::optional<ParsedPlace> parse_place(std::string_view text);

// What the editor writes under its text keys, collected by the editor state for `encode`.
struct UiSnapshot {
    std::vector<std::pair<std::string, uint16_t>> pages;  // (page group name, page), layout order
    std::optional<std::string> preset_name;
    std::optional<std::string> preset_comment;
    std::optional<ParsedPlace> preset_place;  // name points into the editor's own strings
    bool modified = false;
};

// The text pairs in their written order: one "page." pair per group, then name, comment, place
// and the modified mark, each only when present.
std::vector<TextPair> ui_pairs(const UiSnapshot& ui);

// The text pairs read back, in order, later pairs overriding earlier ones; unknown keys are
// ignored. The place is kept only in a known form; the caller still drops a factory category
// that no factory preset has. Pages keep only values that parse as page numbers; the caller
// shows each whose group exists and has that page, in order.
struct UiRestore {
    std::vector<std::pair<std::string, uint16_t>> pages;
    std::optional<std::string> preset_name;
    std::optional<std::string> preset_comment;
    std::optional<std::pair<ParsedPlace::Kind, std::string>> preset_place;
    bool modified = false;
};
UiRestore read_ui_pairs(std::span<const TextPair> pairs);

// Writes all of `bytes` through `write(pointer, count)`, which returns the bytes accepted or a
// negative number on error (CLAP's output stream contract). A write that fails with EINTR is
// retried; one that accepts 0 bytes, or any other error, fails with kWriteFailedText.
template <class Write>
std::expected<void, std::string> write_all(std::span<const uint8_t> bytes, Write&& write) {
    size_t done = 0;
    while (done < bytes.size()) {
        errno = 0;
        const int64_t n = write(bytes.data() + done, static_cast<uint64_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || static_cast<uint64_t>(n) > bytes.size() - done)
            return std::unexpected(std::string(kWriteFailedText));
        done += static_cast<size_t>(n);
    }
    return {};
}

// The text the host's log gets for a blob that does not decode: the reason itself, since the
// host's user sees only the log.
std::string invalid_state_text(const DecodeError& error);

enum class ReadError : uint8_t {
    Stream,    // the stream reported an error: kReadFailedText
    TooLarge,  // more than `max_bytes`
};

// Reads everything through `read(pointer, capacity)`, which returns the bytes read, 0 at the
// end, or a negative number on error (CLAP's input stream contract). Stops, without reading
// on, as soon as the bytes pass `max_bytes`.
template <class Read>
std::expected<std::vector<uint8_t>, ReadError> read_all(Read&& read,
                                                        size_t max_bytes = kMaxStateBytes) {
    std::vector<uint8_t> bytes;
    uint8_t chunk[4096];
    for (;;) {
        const int64_t n = read(chunk, static_cast<uint64_t>(sizeof chunk));
        if (n == 0) return bytes;
        if (n < 0 || static_cast<uint64_t>(n) > sizeof chunk)
            return std::unexpected(ReadError::Stream);
        if (static_cast<size_t>(n) > max_bytes - bytes.size())
            return std::unexpected(ReadError::TooLarge);
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
}

}  // namespace quillet::clap
