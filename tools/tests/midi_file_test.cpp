/*
 * Builds Standard MIDI Files byte by byte and checks how parse_midi_file turns them into a score.
 * Events are merged across tracks in time order, with seconds derived from the tempo map or from
 * an SMPTE division, and the score keeps the tempo map and the time signature. The helpers put32,
 * header, chunk and cat assemble big-endian chunks, and the fixtures concatenate them. Damaged
 * input must give exactly one single-line error, every proper prefix of a valid file must be
 * rejected, and read_midi_file must put the path into its errors.
 */
#include "tools/render/midi_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <vector>

namespace ostrel::render {
namespace {

using Bytes = std::vector<uint8_t>;

// Appends v most significant byte first, because MIDI chunk lengths are big-endian; 6 becomes 00
// 00 00 06.
void put32(Bytes& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}

// The MThd body is six bytes: format, track count and division, each as a 16-bit big-endian value;
// header(0, 1, 480) therefore ends with 00 00 00 01 01 E0.
Bytes header(unsigned format, unsigned tracks, unsigned division) {
    Bytes b = {'M', 'T', 'h', 'd'};
    put32(b, 6);
    for (unsigned v : {format, tracks, division}) {
        b.push_back(static_cast<uint8_t>(v >> 8));
        b.push_back(static_cast<uint8_t>(v));
    }
    return b;
}

// id must point at four characters, and the length field is taken from body.size(), so chunks
// built here always match their body; the truncated cases below write their length bytes by hand.
Bytes chunk(const char* id, const Bytes& body) {
    Bytes b(id, id + 4);
    put32(b, static_cast<uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// Parts are joined in the order given; tests rely on this order, for example to put an unknown
// chunk between two tracks.
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Delta 0, then meta type 0x2F with a length of 0.
const Bytes end_of_track = {0x00, 0xFF, 0x2F, 0x00};

// Format 0, 480 ticks per quarter, default tempo (120 BPM: 480 ticks = 0.5 s). Uses running
// status for the second note on and for both note offs (note on with velocity 0).
Bytes format0_file() {
    // Delta times are variable-length quantities: 0x83 0x60 is 3*128 + 96 = 480 ticks and 0x81
    // 0x70 is 128 + 112 = 240, so the controller falls at tick 480 + 240 = 720, which is 0.75 s
    // when 480 ticks take 0.5 s.
    Bytes track = {
        0x00, 0x90, 60,   100,                   // t=0     note on C4
        0x00, 64,   90,                          // t=0     running status: note on E4
        0x83, 0x60, 60,   0,                     // t=480   running status: note on vel 0 = off C4
        0x00, 64,   0,                           // t=480   off E4
        0x00, 0xC0, 5,                           // program change: skipped
        0x00, 0xF0, 0x02, 0x7E, 0xF7,            // SysEx: skipped
        0x00, 0xFF, 0x01, 0x03, 'a',  'b', 'c',  // text meta: skipped
        0x81, 0x70, 0xB0, 7,    99,              // t=720 (0.75 s) controller 7
    };
    track.insert(track.end(), end_of_track.begin(), end_of_track.end());
    return cat({header(0, 1, 480), chunk("MTrk", track)});
}

TEST(MidiFile, Format0WithRunningStatus) {
    auto score = parse_midi_file(format0_file());
    ASSERT_TRUE(score) << score.error();
    const auto& ev = score->events;
    // The program change, SysEx and text meta produce no events, which leaves two note ons, two
    // note offs and the controller.
    ASSERT_EQ(ev.size(), 5u);
    EXPECT_EQ(ev[0].kind, ScoreEventKind::note_on);
    EXPECT_EQ(ev[0].key, 60);
    // Velocities are scaled from 0..127 to 0..1.
    EXPECT_NEAR(ev[0].velocity, 100 / 127.0f, 1e-6);
    EXPECT_EQ(ev[1].kind, ScoreEventKind::note_on);
    EXPECT_EQ(ev[1].key, 64);
    // A note on with velocity 0 comes out as note_off.
    EXPECT_EQ(ev[2].kind, ScoreEventKind::note_off);
    EXPECT_DOUBLE_EQ(ev[2].seconds, 0.5);
    EXPECT_EQ(ev[3].kind, ScoreEventKind::note_off);
    EXPECT_EQ(ev[3].key, 64);
    // The controller is kept as a raw three-byte midi event.
    EXPECT_EQ(ev[4].kind, ScoreEventKind::midi);
    EXPECT_DOUBLE_EQ(ev[4].seconds, 0.75);
    EXPECT_EQ(ev[4].midi[0], 0xB0);
    EXPECT_EQ(ev[4].midi[1], 7);
    EXPECT_EQ(ev[4].midi[2], 99);
    // end_seconds matches the last event at 0.75 s; the end-of-track meta follows it with delta 0.
    EXPECT_DOUBLE_EQ(score->end_seconds, 0.75);
    // The file has no tempo meta, yet the map holds one 120 BPM entry.
    ASSERT_EQ(score->tempo.size(), 1u);
    EXPECT_DOUBLE_EQ(score->tempo[0].bpm, 120.0);
}

// Format 1: a conductor track with a tempo change and a time signature, a second track with
// notes and controllers on channel 2, and an unknown chunk between the tracks.
Bytes format1_file() {
    // 0x07A120 is 500000 µs per quarter and 0x03D090 is 250000; the second change's delta 0x87
    // 0x40 is 7*128 + 64 = 960 ticks, two quarters, which is 1.0 s at 120 BPM.
    Bytes conductor = {
        0x00, 0xFF, 0x58, 0x04, 3,    3,    24,   8,     // 3/8
        0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,        // 500000 us per quarter (120 BPM)
        0x87, 0x40, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90,  // t=960 (1.0 s): 250000 us (240 BPM)
    };
    conductor.insert(conductor.end(), end_of_track.begin(), end_of_track.end());
    // This track counts its deltas from its own start: 480 ticks reach 0.5 s, then 960 more reach
    // tick 1440, past the tempo change at tick 960.
    Bytes notes = {
        0x83, 0x60, 0x92, 67,   80,  // t=480 (0.5 s) note on ch 2
        0x00, 0xE2, 0x00, 0x40,      // pitch bend centre
        0x00, 0xD2, 0x33,            // channel pressure (one data byte)
        0x87, 0x40, 0x82, 67,   64,  // t=1440: 1.0 s + 480 ticks at 0.25 s/quarter = 1.25 s
        0x00, 0xB2, 64,   127,       // sustain on at 1.25 s
    };
    notes.insert(notes.end(), end_of_track.begin(), end_of_track.end());
    // The unknown XYZW chunk sits between the tracks and must be skipped by its length without
    // being counted as a track.
    return cat({header(1, 2, 480), chunk("MTrk", conductor), chunk("XYZW", {1, 2, 3}),
                chunk("MTrk", notes)});
}

TEST(MidiFile, Format1MergesTracksAndFollowsTempoChanges) {
    auto score = parse_midi_file(format1_file());
    ASSERT_TRUE(score) << score.error();
    const auto& ev = score->events;
    // The conductor's meta events give no score events, so all five come from the notes track.
    ASSERT_EQ(ev.size(), 5u);
    EXPECT_EQ(ev[0].kind, ScoreEventKind::note_on);
    // The channel is the low nibble of status 0x92.
    EXPECT_EQ(ev[0].channel, 2);
    EXPECT_DOUBLE_EQ(ev[0].seconds, 0.5);
    // Pitch bend keeps both of its data bytes, while channel pressure has only one.
    EXPECT_EQ(ev[1].midi[0], 0xE2);
    EXPECT_EQ(ev[1].midi[2], 0x40);
    EXPECT_EQ(ev[2].midi[0], 0xD2);
    EXPECT_EQ(ev[2].midi[1], 0x33);
    // The note off comes after the tempo change, so it is earlier than 1.5 s at 120 BPM.
    EXPECT_EQ(ev[3].kind, ScoreEventKind::note_off);
    // An explicit note off (0x82) keeps its release velocity, scaled like a note-on velocity.
    EXPECT_NEAR(ev[3].velocity, 64 / 127.0f, 1e-6);
    EXPECT_DOUBLE_EQ(ev[3].seconds, 1.25);
    EXPECT_EQ(ev[4].midi[1], 64);
    EXPECT_DOUBLE_EQ(ev[4].seconds, 1.25);

    // Each tempo meta becomes one entry that carries its start in seconds.
    ASSERT_EQ(score->tempo.size(), 2u);
    EXPECT_DOUBLE_EQ(score->tempo[0].bpm, 120.0);
    EXPECT_DOUBLE_EQ(score->tempo[1].seconds, 1.0);
    EXPECT_DOUBLE_EQ(score->tempo[1].bpm, 240.0);
    EXPECT_DOUBLE_EQ(tempo_at(*score, 1.1), 240.0);
    // Two beats pass by 1.0 s at 120 BPM, and 0.25 s at 240 BPM adds one more, giving 3.0.
    EXPECT_DOUBLE_EQ(beats_at(*score, 1.25), 3.0);
    // The denominator byte 3 is a power of two: 2^3 = 8.
    EXPECT_EQ(score->time_sig_num, 3);
    EXPECT_EQ(score->time_sig_den, 8);
}

// Both events fall at 0.5 s; the note off from track 2 must sort before the note on from track 1,
// otherwise the restruck key would end up released.
TEST(MidiFile, ReleaseBeforeRestrikeAtTheSameTickAcrossTracks) {
    // Track 1 strikes key 60 again at t=480 while track 2 releases it at the same tick.
    Bytes t1 = {0x00, 0x90, 60, 100, 0x83, 0x60, 0x90, 60, 100};
    Bytes t2 = {0x83, 0x60, 0x80, 60, 0};
    auto score = parse_midi_file(cat({header(1, 2, 480), chunk("MTrk", t1), chunk("MTrk", t2)}));
    ASSERT_TRUE(score) << score.error();
    ASSERT_EQ(score->events.size(), 3u);
    EXPECT_EQ(score->events[1].kind, ScoreEventKind::note_off);
    EXPECT_EQ(score->events[2].kind, ScoreEventKind::note_on);
    EXPECT_DOUBLE_EQ(score->events[2].seconds, 0.5);
}

// In division 0xE728 the high byte 0xE7 is -25 as a signed byte (25 frames per second) and the low
// byte 0x28 is 40 ticks per frame; the delta 0x87 0x68 is 7*128 + 104 = 1000 ticks, 1.0 s,
// regardless of the 240 BPM tempo meta before it.
TEST(MidiFile, SmpteDivisionCountsTicksPerSecond) {
    // 25 frames per second, 40 ticks per frame: 1000 ticks per second; tempo has no effect.
    Bytes track = {0x00, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90, 0x87, 0x68, 0x90, 60, 100};
    auto score = parse_midi_file(cat({header(0, 1, 0xE728), chunk("MTrk", track)}));
    ASSERT_TRUE(score) << score.error();
    ASSERT_EQ(score->events.size(), 1u);
    EXPECT_DOUBLE_EQ(score->events[0].seconds, 1.0);
}

// name labels the case in failure output, and message is a substring that the error must contain.
struct BadCase {
    const char* name;
    Bytes bytes;
    const char* message;
};

// Each case trips one check. The header length 0xFFFFFFFF must be reported as truncation. 0xE9 is
// -23, which is not one of the SMPTE rates 24, 25, 29 or 30.
TEST(MidiFile, DamagedFilesGiveOneClearError) {
    const Bytes h0 = header(0, 1, 480);
    const std::vector<BadCase> cases = {
        {"empty", {}, "no MThd header"},
        {"wrong magic", cat({{'R', 'I', 'F', 'F', 0, 0, 0, 6}, Bytes(6, 0)}), "no MThd header"},
        {"short header", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0}, "header is truncated"},
        {"huge header length",
         {'M', 'T', 'h', 'd', 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1, 1, 0xE0},
         "header is truncated"},
        {"format 2", cat({header(2, 1, 480), chunk("MTrk", end_of_track)}),
         "format 2 is not supported"},
        {"no tracks", header(1, 0, 480), "no tracks"},
        {"format 0 with two tracks", header(0, 2, 480), "format 0 file with 2 tracks"},
        {"zero division", cat({header(0, 1, 0), chunk("MTrk", end_of_track)}), "division of 0"},
        {"bad SMPTE rate", cat({header(0, 1, 0xE928), chunk("MTrk", end_of_track)}),
         "invalid SMPTE"},
        {"missing track", h0, "ends after 0 of 1 tracks"},
        {"second track missing", cat({header(1, 2, 480), chunk("MTrk", end_of_track)}),
         "ends after 1 of 2 tracks"},
        {"track longer than file", cat({h0, {'M', 'T', 'r', 'k', 0, 0, 1, 0, 0x00, 0x90}}),
         "track 1 is truncated"},
        {"truncated note on", cat({h0, chunk("MTrk", {0x00, 0x90, 60})}),
         "truncated channel message"},
        {"event missing after delta", cat({h0, chunk("MTrk", {0x00, 0x90, 60, 1, 0x10})}),
         "event missing"},
        {"running status without status", cat({h0, chunk("MTrk", {0x00, 60, 100})}),
         "without a running status"},
        {"five-byte delta", cat({h0, chunk("MTrk", {0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 1})}),
         "delta time"},
        {"delta cut short", cat({h0, chunk("MTrk", {0x81, 0x81})}), "delta time"},
        {"meta longer than track", cat({h0, chunk("MTrk", {0x00, 0xFF, 0x01, 0x10, 'a'})}),
         "meta event longer"},
        {"meta length cut short", cat({h0, chunk("MTrk", {0x00, 0xFF, 0x01, 0x80})}),
         "meta event length"},
        {"meta type missing", cat({h0, chunk("MTrk", {0x00, 0xFF})}), "truncated meta event"},
        {"SysEx longer than track", cat({h0, chunk("MTrk", {0x00, 0xF0, 0x05, 1})}),
         "SysEx event longer"},
        {"tempo of two bytes", cat({h0, chunk("MTrk", {0x00, 0xFF, 0x51, 0x02, 1, 2})}),
         "tempo event"},
        {"tempo of zero", cat({h0, chunk("MTrk", {0x00, 0xFF, 0x51, 0x03, 0, 0, 0})}),
         "tempo of 0"},
        {"status in data", cat({h0, chunk("MTrk", {0x00, 0x90, 60, 0x90})}),
         "status byte where a data byte"},
        {"system common status", cat({h0, chunk("MTrk", {0x00, 0xF3, 1})}), "0xF3"},
    };
    for (const BadCase& c : cases) {
        auto score = parse_midi_file(c.bytes);
        // ASSERT_FALSE ends the whole test at the first case that parses, before error() is read
        // from a score.
        ASSERT_FALSE(score) << c.name;
        EXPECT_NE(score.error().find(c.message), std::string::npos)
            << c.name << ": " << score.error();
        // The error must stay on one line, matching the render tool's one-line failures checked
        // elsewhere.
        EXPECT_EQ(score.error().find('\n'), std::string::npos) << c.name;
    }
}

// Prefixes stop short of the full length, so each one lacks at least the last end-of-track byte
// and must be rejected. Flipped files may parse or fail; their result is discarded, and only
// finishing each call matters.
TEST(MidiFile, EveryPrefixAndByteFlipOfAValidFileIsHandled) {
    // A cut or damaged file must give a score or an error, never read past its end.
    for (const Bytes& file : {format0_file(), format1_file()}) {
        for (std::size_t n = 0; n < file.size(); ++n) {
            Bytes prefix(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n));
            auto r = parse_midi_file(prefix);
            EXPECT_FALSE(r) << "prefix " << n;
        }
        for (std::size_t i = 0; i < file.size(); ++i) {
            // 0x80 toggles the status bit, turning data bytes into status bytes and back; 0xFF
            // inverts every bit; 0x01 shifts lengths and values by one.
            for (uint8_t flip : {0x80, 0xFF, 0x01}) {
                Bytes damaged = file;
                damaged[i] ^= flip;
                (void)parse_midi_file(damaged);
            }
        }
    }
}

// read_midi_file must name the path both when the file cannot be opened and when its contents fail
// to parse.
TEST(MidiFile, ReadingNamesTheFileInErrors) {
    auto missing = read_midi_file("/nonexistent/dir/song.mid");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("/nonexistent/dir/song.mid"), std::string::npos);

    // The process id keeps the name distinct between test processes that run in parallel.
    const std::string path =
        testing::TempDir() + "ostrel_render_corrupt_" + std::to_string(getpid()) + ".mid";
    {
        std::ofstream out(path, std::ios::binary);
        // The bytes after MThd are too few to hold a header, which gives the truncation error.
        out << "MThd garbage";
    }
    auto corrupt = read_midi_file(path);
    ASSERT_FALSE(corrupt);
    EXPECT_NE(corrupt.error().find(path), std::string::npos);
    EXPECT_NE(corrupt.error().find("header is truncated"), std::string::npos);

    const Bytes good = format0_file();
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(good.data()),
                  static_cast<std::streamsize>(good.size()));
    }
    auto read = read_midi_file(path);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->events.size(), 5u);
    std::remove(path.c_str());
}

}  // namespace
}  // namespace ostrel::render
