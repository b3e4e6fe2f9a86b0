/*
 * Parses a comma-separated list of notes, each written key:velocity:start:duration, into a Score
 * holding one note-on and one note-off per note. Key and velocity are whole numbers 0..127, and
 * the times are in seconds. Items are split on commas and fields on colons; each failure names the
 * item's position, counted from 1, and its trimmed text. For example,
 * "60:100:0:0.5,64:100:0.5:0.5" gives two notes and an end of 1.0 s.
 */
#include "tools/render/note_spec.h"

#include <charconv>
#include <cmath>

#include "tools/render/text_format.h"

namespace ostrel::render {
namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// from_chars refuses a leading '+', so it is stripped first, and the whole trimmed text must be
// consumed.
bool parse_int(std::string_view s, int& out) {
    s = trim(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && ec == std::errc{} && end == s.data() + s.size();
}

bool parse_seconds(std::string_view s, double& out) {
    s = trim(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    // The fixed format rejects exponent forms such as 1e3, and isfinite rejects any infinite or
    // NaN result.
    const auto [end, ec] =
        std::from_chars(s.data(), s.data() + s.size(), out, std::chars_format::fixed);
    return !s.empty() && ec == std::errc{} && end == s.data() + s.size() && std::isfinite(out);
}

}  // namespace

std::expected<Score, std::string> parse_note_spec(std::string_view text) {
    Score score;
    if (trim(text).empty()) return std::unexpected("the note list is empty");
    int index = 0;
    while (true) {
        ++index;
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        auto bad = [&](std::string_view why) {
            return std::unexpected(format_text("note {} (\"{}\"): {}", index, trim(item), why));
        };

        std::string_view fields[4];
        std::size_t count = 0;
        std::string_view rest = item;
        while (true) {
            const std::size_t colon = rest.find(':');
            // A fifth field is refused before it would overflow the array. An empty item, such as
            // one from a trailing comma, yields one field and fails the count check.
            if (count == 4) return bad("expected key:velocity:start:duration");
            fields[count++] = rest.substr(0, colon);
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
        if (count != 4) return bad("expected key:velocity:start:duration");

        int key = 0, velocity = 0;
        double start = 0.0, duration = 0.0;
        if (!parse_int(fields[0], key) || key < 0 || key > 127)
            return bad("key must be a whole number 0..127");
        if (!parse_int(fields[1], velocity) || velocity < 0 || velocity > 127)
            return bad("velocity must be a whole number 0..127");
        if (!parse_seconds(fields[2], start) || start < 0.0)
            return bad("start must be a number of seconds >= 0");
        if (!parse_seconds(fields[3], duration) || duration <= 0.0)
            return bad("duration must be a number of seconds > 0");
        if (start + duration > max_note_seconds)
            return bad(format_text("the note ends after {} s", max_note_seconds));

        ScoreEvent on;
        on.seconds = start;
        on.kind = ScoreEventKind::note_on;
        on.key = static_cast<uint8_t>(key);
        // Velocity is scaled to 0..1, e.g. 100 becomes about 0.787.
        on.velocity = static_cast<float>(velocity) / 127.0f;
        // The note-off copies the key and differs only in time, kind and its zero velocity.
        ScoreEvent off = on;
        off.seconds = start + duration;
        off.kind = ScoreEventKind::note_off;
        off.velocity = 0.0f;
        score.events.push_back(on);
        score.events.push_back(off);
        score.end_seconds = std::max(score.end_seconds, off.seconds);

        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    sort_score(score);
    return score;
}

}  // namespace ostrel::render
