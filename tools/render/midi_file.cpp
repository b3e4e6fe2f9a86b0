/*
 * Parses a Standard MIDI File held in memory into a Score whose event times are in seconds.
 * parse_midi_file checks the header and time division, then hands each MTrk chunk to read_track.
 * read_track decodes delta times, running status, meta and SysEx events into RawEvent records at
 * absolute ticks. The tracks are merged with a stable sort by tick, and one pass then turns ticks
 * into seconds with the tempo in force, builds the tempo map, keeps the first valid time signature
 * and converts channel messages with score_event_from_midi. read_midi_file adds the file read.
 */
#include "tools/render/midi_file.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "tools/render/input_file.h"
#include "tools/render/text_format.h"

namespace ostrel::render {
namespace {

// Big-endian 32-bit read; callers check that four bytes are there.
uint32_t be32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// One event of one track at its absolute tick, before tempo is applied.
struct RawEvent {
    uint64_t tick = 0;
    // For time_sig events, status holds the numerator and data1 holds the power-of-two exponent of
    // the denominator.
    enum class Type : uint8_t { channel, tempo, time_sig, end } type = Type::channel;
    uint8_t status = 0, data1 = 0, data2 = 0;
    uint32_t tempo_us = 0;  // microseconds per quarter note, tempo events only
};

// Reads the events of one MTrk chunk body. `track` numbers tracks from 1 for messages.
std::expected<void, std::string> read_track(std::span<const uint8_t> body, int track,
                                            std::vector<RawEvent>& out) {
    std::size_t pos = 0;
    uint64_t tick = 0;
    // Last channel status byte seen, or 0 when none applies.
    uint8_t running = 0;
    auto fail = [&](std::string_view what) -> std::unexpected<std::string> {
        return std::unexpected(
            format_text("track {}: {} at byte {} of the track", track, what, pos));
    };
    // Reads a variable-length quantity of at most four bytes, seven bits each, with the high bit
    // meaning more bytes follow; e.g. 0x81 0x00 gives 128. A fifth continuation byte, or running
    // out of bytes, gives false.
    auto read_vlq = [&](uint32_t& value) -> bool {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            if (pos >= body.size()) return false;
            const uint8_t b = body[pos++];
            value = (value << 7) | (b & 0x7F);
            if ((b & 0x80) == 0) return true;
        }
        return false;
    };

    while (pos < body.size()) {
        uint32_t delta = 0;
        const std::size_t at = pos;
        if (!read_vlq(delta)) {
            // pos goes back so the message names the byte where the delta time began.
            pos = at;
            return fail("bad or truncated delta time");
        }
        tick += delta;
        if (pos >= body.size()) return fail("event missing after its delta time");

        uint8_t status = body[pos];
        if (status & 0x80) {
            ++pos;
        } else if (running != 0) {
            status = running;  // running status: this byte is the first data byte
        } else {
            return fail("data byte without a running status");
        }

        if (status == 0xFF) {
            if (pos >= body.size()) return fail("truncated meta event");
            const uint8_t type = body[pos++];
            uint32_t len = 0;
            if (!read_vlq(len)) return fail("bad or truncated meta event length");
            if (len > body.size() - pos) return fail("meta event longer than the track");
            const uint8_t* data = body.data() + pos;
            // pos moves past the data here, so meta types not handled below are skipped.
            pos += len;
            if (type == 0x51) {
                if (len != 3) return fail("tempo event whose length is not 3");
                // Tempo is three big-endian bytes of microseconds per quarter note; zero is
                // refused because the bpm is 60e6 divided by it.
                const uint32_t us = (uint32_t{data[0]} << 16) | (uint32_t{data[1]} << 8) | data[2];
                if (us == 0) return fail("tempo of 0 microseconds per quarter note");
                out.push_back({tick, RawEvent::Type::tempo, 0, 0, 0, us});
            } else if (type == 0x58) {
                if (len < 2) return fail("time signature event shorter than 2 bytes");
                out.push_back({tick, RawEvent::Type::time_sig, data[0], data[1], 0, 0});
            } else if (type == 0x2F) {
                out.push_back({tick, RawEvent::Type::end, 0, 0, 0, 0});
                return {};  // end of track: anything after it is ignored
            }
        } else if (status == 0xF0 || status == 0xF7) {
            running = 0;  // system exclusive cancels running status
            uint32_t len = 0;
            if (!read_vlq(len)) return fail("bad or truncated SysEx length");
            if (len > body.size() - pos) return fail("SysEx event longer than the track");
            pos += len;
        } else if (status >= 0xF0) {
            // pos steps back so the message points at the offending status byte.
            --pos;
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", status);
            return fail(format_text("status byte {}, which a MIDI file cannot hold", hex));
        } else {
            running = status;
            const uint8_t high = status & 0xF0;
            // Program change and channel pressure carry one data byte; the other channel messages
            // carry two.
            const std::size_t data_len = (high == 0xC0 || high == 0xD0) ? 1 : 2;
            if (data_len > body.size() - pos) return fail("truncated channel message");
            const uint8_t d1 = body[pos];
            const uint8_t d2 = data_len == 2 ? body[pos + 1] : 0;
            if ((d1 & 0x80) || (d2 & 0x80)) return fail("status byte where a data byte belongs");
            pos += data_len;
            // Program change and polyphonic pressure are read past and dropped.
            if (high == 0x80 || high == 0x90 || high == 0xB0 || high == 0xD0 || high == 0xE0)
                out.push_back({tick, RawEvent::Type::channel, status, d1, d2, 0});
        }
        // This bound is on one track's events; the merge below checks the total across tracks.
        if (out.size() > max_midi_events)
            return std::unexpected(format_text("holds more than {} events", max_midi_events));
    }
    return {};  // a track may end without its end-of-track event
}

}  // namespace

std::expected<Score, std::string> parse_midi_file(std::span<const uint8_t> bytes) {
    if (bytes.size() < 8 ||
        std::string_view(reinterpret_cast<const char*>(bytes.data()), 4) != "MThd")
        return std::unexpected("not a Standard MIDI File (no MThd header)");
    const uint32_t header_len = be32(bytes.data() + 4);
    // header_len may exceed 6, and the extra bytes are skipped because tracks start at 8 +
    // header_len. The subtraction cannot underflow after the size check above.
    if (header_len < 6 || header_len > bytes.size() - 8)
        return std::unexpected("MIDI header is truncated");
    const uint8_t* h = bytes.data() + 8;
    const unsigned format = (unsigned{h[0]} << 8) | h[1];
    const unsigned ntracks = (unsigned{h[2]} << 8) | h[3];
    const uint8_t div_hi = h[4];
    const uint8_t div_lo = h[5];
    if (format > 1)
        return std::unexpected(
            format_text("MIDI format {} is not supported (only 0 and 1)", format));
    if (ntracks == 0) return std::unexpected("MIDI file has no tracks");
    if (format == 0 && ntracks != 1)
        return std::unexpected(
            format_text("MIDI format 0 file with {} tracks (1 expected)", ntracks));

    // Ticks to seconds: either ticks per quarter note (tempo-dependent) or SMPTE frames.
    double smpte_ticks_per_second = 0.0;
    unsigned ticks_per_quarter = 0;
    if (div_hi & 0x80) {
        // With the high bit set, the high byte is a negative frame rate, e.g. 0xE7 reads as -25,
        // giving 25 fps. The low byte is ticks per frame, and 29 stands for 29.97 drop-frame, so
        // 40 ticks per frame gives 1198.8 ticks per second.
        const int fps = -static_cast<int8_t>(div_hi);
        if ((fps != 24 && fps != 25 && fps != 29 && fps != 30) || div_lo == 0)
            return std::unexpected("MIDI header has an invalid SMPTE time division");
        smpte_ticks_per_second = (fps == 29 ? 29.97 : fps) * div_lo;
    } else {
        ticks_per_quarter = (unsigned{div_hi} << 8) | div_lo;
        if (ticks_per_quarter == 0)
            return std::unexpected("MIDI header has a time division of 0 ticks");
    }

    std::vector<RawEvent> raw;
    std::size_t pos = 8 + header_len;
    unsigned found = 0;
    // Only MTrk chunks count toward ntracks, and the loop stops once that many are read, so
    // anything after the last announced track is never looked at.
    while (found < ntracks) {
        if (bytes.size() - pos < 8)
            return std::unexpected(
                format_text("MIDI file ends after {} of {} tracks", found, ntracks));
        const std::string_view id(reinterpret_cast<const char*>(bytes.data() + pos), 4);
        const uint32_t len = be32(bytes.data() + pos + 4);
        pos += 8;
        if (len > bytes.size() - pos) {
            if (id == "MTrk")
                return std::unexpected(
                    format_text("track {} is truncated ({} bytes announced, {} present)", found + 1,
                                len, bytes.size() - pos));
            return std::unexpected("MIDI file ends inside a chunk");
        }
        if (id == "MTrk") {
            ++found;
            std::vector<RawEvent> track_events;
            if (auto r = read_track(bytes.subspan(pos, len), static_cast<int>(found), track_events);
                !r)
                return std::unexpected(r.error());
            if (raw.size() + track_events.size() > max_midi_events)
                return std::unexpected(
                    format_text("MIDI file holds more than {} events", max_midi_events));
            raw.insert(raw.end(), track_events.begin(), track_events.end());
        }
        // Chunks of other types are skipped, as the file format asks.
        pos += len;
    }

    // Merge the tracks by absolute tick; equal ticks keep track order, then file order.
    std::stable_sort(raw.begin(), raw.end(),
                     [](const RawEvent& a, const RawEvent& b) { return a.tick < b.tick; });

    Score score;
    score.tempo.clear();
    // The tempo map starts at 120 bpm, the MIDI default of 500000 microseconds per quarter note,
    // which matches tempo_us below; a tempo event at 0 s replaces this entry.
    score.tempo.push_back(TempoChange{0.0, 120.0});
    bool have_time_sig = false;
    uint64_t last_tick = 0;
    double last_seconds = 0.0;
    uint32_t tempo_us = 500'000;
    // With SMPTE timing, seconds follow directly from the tick. Otherwise time advances from the
    // previous event at the tempo in force: 960 ticks at 480 per quarter and 500000 us gives 1.0
    // s. A tempo change therefore only affects ticks after it.
    auto seconds_of = [&](uint64_t tick) {
        if (smpte_ticks_per_second > 0.0) return static_cast<double>(tick) / smpte_ticks_per_second;
        return last_seconds +
               static_cast<double>(tick - last_tick) * tempo_us / 1e6 / ticks_per_quarter;
    };
    for (const RawEvent& e : raw) {
        const double t = seconds_of(e.tick);
        last_seconds = t;
        last_tick = e.tick;
        // end_seconds takes every event, tempo and end-of-track included, so a late end-of-track
        // lengthens the score.
        score.end_seconds = std::max(score.end_seconds, t);
        switch (e.type) {
            case RawEvent::Type::tempo: {
                tempo_us = e.tempo_us;
                const double bpm = 60e6 / e.tempo_us;
                // Two tempo events at the same time keep only the later bpm, e.g. 60e6 / 400000
                // gives 150 bpm.
                if (score.tempo.back().seconds == t)
                    score.tempo.back().bpm = bpm;
                else
                    score.tempo.push_back(TempoChange{t, bpm});
                break;
            }
            case RawEvent::Type::time_sig:
                // Only the first time signature with a non-zero numerator and an exponent below 16
                // is used; e.g. bytes 6 and 3 give 6/8.
                if (!have_time_sig && e.status > 0 && e.data1 < 16) {
                    score.time_sig_num = e.status;
                    score.time_sig_den = static_cast<uint16_t>(1u << e.data1);
                    have_time_sig = true;
                }
                break;
            case RawEvent::Type::end:
                break;
            case RawEvent::Type::channel:
                score.events.push_back(score_event_from_midi(t, e.status, e.data1, e.data2));
                break;
        }
    }
    sort_score(score);
    return score;
}

std::expected<Score, std::string> read_midi_file(const std::string& path) {
    auto bytes = read_input_file(path, "MIDI file", max_midi_file_bytes);
    if (!bytes) return std::unexpected(bytes.error());
    auto score = parse_midi_file(*bytes);
    // Parse errors get the path prefixed here, while read errors come back unchanged.
    if (!score) return std::unexpected(format_text("MIDI file \"{}\": {}", path, score.error()));
    return score;
}

}  // namespace ostrel::render
