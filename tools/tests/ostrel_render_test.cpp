// End-to-end tests: the built ostrel-render, started as a separate process, renders
// through the fixture instrument (whose output shows what arrived when) and through the
// built ostrel.clap.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "quillet-model/preset.h"

// Read so that the child starts from this process's environment, minus any inherited
// RENDER_FIXTURE_MODE.
extern char** environ;

namespace {

// One finished run of the tool: its exit code plus the captured standard output and standard
// error.
struct Outcome {
    int status = -1;  // exit code, or -1 when the program did not exit normally
    std::string out, err;
};

// Reads the whole file as bytes; when the file cannot be opened nothing is inserted and the result
// is empty.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Per-process names: CTest runs the tests of this file in parallel processes.
std::string temp(const std::string& name) {
    // Names sit in gtest's temp directory, tagged with the process id. The same name therefore
    // maps to the same path within one process, and each run overwrites what an earlier run wrote
    // there.
    return testing::TempDir() + "ostrel_render_e2e_" + std::to_string(getpid()) + "_" + name;
}

// Runs ostrel-render with `args`, with RENDER_FIXTURE_MODE set to `mode` when not empty.
Outcome run_render(const std::vector<std::string>& args, const std::string& mode = "") {
    // posix_spawn takes non-const char*, so argv points into exe and into copies, which must
    // outlive the spawn call; argv[0] is the executable path and the list ends with nullptr.
    std::vector<char*> argv;
    std::string exe = OSTREL_RENDER_EXE;
    argv.push_back(exe.data());
    std::vector<std::string> copies(args);
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> env_strings;
    // 20 is the length of "RENDER_FIXTURE_MODE=". Any inherited value is dropped, so cases without
    // a mode really run without one, and a case with a mode gets exactly one such entry.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "RENDER_FIXTURE_MODE=", 20) != 0) env_strings.emplace_back(*e);
    if (!mode.empty()) env_strings.push_back("RENDER_FIXTURE_MODE=" + mode);
    std::vector<char*> envp;
    for (std::string& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);

    // The child's descriptors 1 and 2 are opened on these files with O_TRUNC, so each capture
    // starts empty; both files are read back only after the child has exited.
    const std::string out_path = temp("stdout.txt"), err_path = temp("stderr.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = 0;
    Outcome o;
    // envp is passed explicitly, so the child sees exactly env_strings; the attributes argument is
    // nullptr, so default spawn attributes apply.
    const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // If the spawn fails, the test is marked failed but goes on with status -1 and empty captures,
    // so the caller's expectations fail too rather than reading a missing file.
    if (rc != 0) {
        ADD_FAILURE() << "cannot start " << exe;
        return o;
    }
    int wstatus = 0;
    // waitpid blocks until the child ends; a child killed by a signal is reported as status -1, a
    // value no case expects.
    waitpid(pid, &wstatus, 0);
    o.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    o.out = slurp(out_path);
    o.err = slurp(err_path);
    return o;
}

// format keeps libsndfile's major type and subtype flags together; for a mono file right repeats
// left.
struct Wav {
    int rate = 0, channels = 0, format = 0;
    std::vector<float> left, right;
};

Wav read_wav(const std::string& path) {
    Wav w;
    SF_INFO info{};
    // info starts zeroed, as libsndfile expects for reading, and comes back with the rate, channel
    // count, format and frame count.
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) {
        ADD_FAILURE() << "cannot read " << path;
        return w;
    }
    w.rate = info.samplerate;
    w.channels = info.channels;
    w.format = info.format;
    // Samples are interleaved: frame i holds its channels from index i*channels onward.
    std::vector<float> all(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(f, all.data(), info.frames);
    sf_close(f);
    for (sf_count_t i = 0; i < info.frames; ++i) {
        w.left.push_back(all[static_cast<std::size_t>(i * info.channels)]);
        // In stereo the right sample is at offset 1 in the frame; with one channel, offset 0
        // repeats the left sample.
        w.right.push_back(
            all[static_cast<std::size_t>(i * info.channels + (info.channels > 1 ? 1 : 0))]);
    }
    return w;
}

bool exists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A format 1 file at 480 ticks per quarter: a conductor track (120 BPM, 60 BPM from 1 s) and
// a track with a note from 0.5 s to 3.0 s, mod wheel 32 at 2.0 s and a half bend up at 2.5 s.
std::vector<uint8_t> midi_fixture() {
    // The header gives format 1, two tracks and division 0x01E0 = 480; the track lengths 19 and 24
    // count the bytes that follow. The conductor sets 0x07A120 = 500000 µs (120 BPM), then after
    // delta 0x87 0x40 = 960 ticks (1.0 s) sets 0x0F4240 = 1000000 µs (60 BPM). The note track's
    // deltas 480, 960, 240 and 240 reach ticks 480, 1440, 1680 and 1920. Bend bytes 0x00 0x60 give
    // 0x60*128 = 12288, which is 4096 above the centre 8192: half the upward range.
    return {
        'M',
        'T',
        'h',
        'd',
        0,
        0,
        0,
        6,
        0,
        1,
        0,
        2,
        0x01,
        0xE0,
        'M',
        'T',
        'r',
        'k',
        0,
        0,
        0,
        19,
        0x00,
        0xFF,
        0x51,
        0x03,
        0x07,
        0xA1,
        0x20,  // 120
               // BPM
        0x87,
        0x40,
        0xFF,
        0x51,
        0x03,
        0x0F,
        0x42,
        0x40,  // t=960 (1.0 s): 60 BPM
        0x00,
        0xFF,
        0x2F,
        0x00,
        'M',
        'T',
        'r',
        'k',
        0,
        0,
        0,
        24,
        0x83,
        0x60,
        0x90,
        60,
        127,  // t=480 (0.5 s) note on
        0x87,
        0x40,
        0xB0,
        1,
        32,  // t=1440 (1.0 s + 480 ticks at 1 s per quarter = 2.0 s) CC1
        0x81,
        0x70,
        0xE0,
        0x00,
        0x60,  // t=1680 (2.5 s) bend half up
        0x81,
        0x70,
        0x80,
        60,
        0,  // t=1920 (3.0 s) note off
        0x00,
        0xFF,
        0x2F,
        0x00,
    };
}

// Index of the first sample at or above `level`, or -1.
long first_at_least(const std::vector<float>& v, float level, std::size_t from = 0) {
    // Scans forward from `from` and returns a frame index, which the tests compare with start time
    // times sample rate.
    for (std::size_t i = from; i < v.size(); ++i)
        if (v[i] >= level) return static_cast<long>(i);
    return -1;
}

long first_below(const std::vector<float>& v, float level, std::size_t from) {
    // Called with `from` at an onset, it finds the frame where a held level drops, which is the
    // release frame.
    for (std::size_t i = from; i < v.size(); ++i)
        if (v[i] < level) return static_cast<long>(i);
    return -1;
}

// Path of the fixture plug-in, supplied by the build through OSTREL_RENDER_FIXTURE.
const std::string fixture = OSTREL_RENDER_FIXTURE;

TEST(RenderFixture, NotesLandOnTheirSampleWhateverTheBlockSize) {
    // The fixture delays its output by 32 samples and reports that latency: the host must
    // remove it, so a note at 0.5 s starts at frame 24000 exactly.
    for (const char* block : {"1", "100", "256", "4096"}) {
        const std::string wav = temp("timing.wav");
        // A note at 0.5 s lasting 0.25 s spans frames 24000 to 36000 at 48000 Hz. With block 1
        // every sample is its own block; 24000 is no multiple of 256 or 4096, so for those sizes
        // the note starts inside a block.
        const Outcome o = run_render({"--plugin", fixture, "--notes", "60:127:0.5:0.25",
                                      "--seconds", "1", "--block", block, "-o", wav});
        ASSERT_EQ(o.status, 0) << block << ": " << o.err;
        const Wav w = read_wav(wav);
        EXPECT_EQ(w.rate, 48000);
        EXPECT_EQ(w.channels, 2);
        // --seconds 1 gives exactly 48000 frames with no tail added.
        ASSERT_EQ(w.left.size(), 48000u) << block;
        EXPECT_EQ(first_at_least(w.left, 0.25f), 24000) << block;
        EXPECT_EQ(first_below(w.left, 0.25f, 24000), 36000) << block;
        EXPECT_FLOAT_EQ(w.left[30000], 0.5f);  // default Level 0.5 x velocity 1
        // Nothing here moves the mod wheel or the bend, so the right channel, which the fixture
        // uses to show them, never reaches 1e-6.
        EXPECT_EQ(first_at_least(w.right, 1e-6f), -1) << block;
        // The next block size writes to the same path.
        std::remove(wav.c_str());
    }
}

TEST(RenderFixture, MidiFileEventsFollowTheTempoMapAndReachThePlugin) {
    const std::string mid = temp("song.mid"), wav = temp("song.wav"), state = temp("song.state");
    write_bytes(mid, midi_fixture());
    // At 44100 Hz the expected frames are seconds times 44100: 0.5 s is 22050, 2.0 s is 88200, 2.5
    // s is 110250 and 3.0 s is 132300.
    const Outcome o = run_render({"--plugin", fixture, "--midi", mid, "--rate", "44100", "--format",
                                  "s24", "--state-out", state, "-o", wav});
    ASSERT_EQ(o.status, 0) << o.err;
    const Wav w = read_wav(wav);
    EXPECT_EQ(w.rate, 44100);
    // SF_FORMAT_SUBMASK keeps only the sample encoding, which --format s24 must set to 24-bit PCM.
    EXPECT_EQ(w.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_24);
    // The music ends at 3.0 s; the fixture holds the bend and the mod wheel, so the output
    // never goes quiet and the tail runs to its 4 s cap.
    EXPECT_EQ(w.left.size(), static_cast<std::size_t>(7.0 * 44100));
    EXPECT_EQ(first_at_least(w.left, 0.25f), 22050);       // note at 0.5 s
    EXPECT_EQ(first_below(w.left, 0.25f, 22050), 132300);  // released at 3.0 s
    // 32/127 is about 0.252, above 0.2; adding the 0.5 bend gives about 0.752, above 0.7 but not
    // before 2.5 s.
    EXPECT_EQ(first_at_least(w.right, 0.2f), 88200);       // mod wheel 32/127 at 2.0 s
    EXPECT_EQ(first_at_least(w.right, 0.7f), 110250);      // + bend 0.5 at 2.5 s
    // Frame 120000 is about 2.72 s, after both controllers and before the release.
    EXPECT_NEAR(w.right[120000], 32.0 / 127 + 0.5, 1e-6);
    // The state saved after the render holds the last transport tempo, 60 BPM.
    const std::string blob = slurp(state);
    // The fixture's state is 20 bytes with the tempo stored as a double at offset 12; memcpy reads
    // it without assuming alignment. 60 BPM is the conductor's second tempo, in force from 1.0 s
    // to the end.
    ASSERT_EQ(blob.size(), 20u);
    double tempo = 0.0;
    std::memcpy(&tempo, blob.data() + 12, 8);
    EXPECT_DOUBLE_EQ(tempo, 60.0);
    for (const std::string& p : {mid, wav, state}) std::remove(p.c_str());
}

TEST(RenderFixture, SettingsAndStateGoThroughThePluginsOwnInterfaces) {
    const std::string wav = temp("set.wav"), state = temp("set.state");
    // Names match regardless of case ("level" sets Level), and the tool reports each setting with
    // the plug-in's display name and value text.
    const Outcome set =
        run_render({"--plugin", fixture, "--notes", "60:127:0:0.5", "--seconds", "0.5", "--set",
                    "level=0.25", "--set", "Bright=On", "--state-out", state, "-o", wav});
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_NE(set.out.find("set Level = 0.25"), std::string::npos) << set.out;
    EXPECT_NE(set.out.find("set Bright = On"), std::string::npos) << set.out;
    // Frame 100 is inside the note, so its value is Level 0.25 times velocity 1.
    EXPECT_FLOAT_EQ(read_wav(wav).left[100], 0.25f);

    // The saved state brings the level back without --set.
    const Outcome again = run_render({"--plugin", fixture, "--notes", "60:127:0:0.5", "--seconds",
                                      "0.5", "--state-in", state, "-o", wav});
    ASSERT_EQ(again.status, 0) << again.err;
    // This second render wrote the same WAV path, so the level read here comes from the state
    // alone.
    EXPECT_FLOAT_EQ(read_wav(wav).left[100], 0.25f);
    for (const std::string& p : {wav, state}) std::remove(p.c_str());
}

TEST(RenderFixture, MidiOnlyNotePortGetsNotesAsMidi) {
    const std::string wav = temp("midi_only.wav");
    // In midi-only mode the fixture's note port accepts only MIDI, so the note spec has to reach
    // it as MIDI messages. The timing must not change: a start at 0.25 s is frame 12000, and 0.25
    // s later is frame 24000.
    const Outcome o = run_render(
        {"--plugin", fixture, "--notes", "60:127:0.25:0.25", "--seconds", "1", "-o", wav},
        "midi-only");
    ASSERT_EQ(o.status, 0) << o.err;
    const Wav w = read_wav(wav);
    EXPECT_EQ(first_at_least(w.left, 0.25f), 12000);
    EXPECT_EQ(first_below(w.left, 0.25f, 12000), 24000);
    std::remove(wav.c_str());
}

TEST(RenderFixture, DefaultLengthIsTheMusicPlusItsTail) {
    const std::string wav = temp("tail.wav");
    // Without --seconds, the length comes from the music plus the plug-in's tail.
    const Outcome o = run_render({"--plugin", fixture, "--notes", "60:100:0:1", "-o", wav});
    ASSERT_EQ(o.status, 0) << o.err;
    // The fixture falls silent at the note off: the file keeps 50 ms after the last sound.
    EXPECT_EQ(read_wav(wav).left.size(), 48000u + 2400u);
    // The summary on standard output reports the levels, the speed and the fixture's 32-sample
    // latency.
    for (const char* text : {"peak", "RMS", "dBFS", "real-time factor", "latency 32 samples"})
        EXPECT_NE(o.out.find(text), std::string::npos) << text << " in " << o.out;
    std::remove(wav.c_str());
}

TEST(RenderFixture, EveryFailureIsOneLineAndANonZeroExit) {
    const std::string mid = temp("bad.mid"), garbage = temp("garbage.state"),
                      wav = temp("fail.wav");
    // A format 0 header with one track at 480 ticks, then an MTrk that claims 9 bytes but has only
    // 2, so parsing fails on track 1.
    write_bytes(mid, {'M', 'T',  'h', 'd', 0,   0,   0, 6, 0, 0, 0, 1,
                      1,   0xE0, 'M', 'T', 'r', 'k', 0, 0, 0, 9, 0, 0x90});
    // Four bytes that the fixture refuses as state; its own refusal text appears inside the
    // expected message.
    write_bytes(garbage, {'n', 'o', 'p', 'e'});
    struct Case {
        std::vector<std::string> args;
        const char* mode;
        const char* message;
        int status;
    };
    // Status 1 marks a failure during the run, and status 2 a rejected command line such as --rate
    // 1. Modes make the fixture drop an interface or fail at one stage. Its own text is quoted
    // after "plug-in says:", and fail-init expects its two lines on one line, separated by "; ".
    const std::vector<Case> cases = {
        {{"--midi", temp("missing.mid")}, "", "cannot open MIDI file", 1},
        {{"--midi", mid}, "", "track 1 is truncated", 1},
        {{"--notes", "60:100:0"}, "", "expected key:velocity:start:duration", 1},
        {{"--demo", "--set", "Nope=1"}, "", "unknown parameter \"Nope\"", 1},
        {{"--demo", "--set", "Lev=1"}, "", "did you mean \"Level\"", 1},
        {{"--demo", "--set", "Level=loud"}, "", "\"loud\" is not a value of \"Level\"", 1},
        {{"--demo", "--set", "Level=1"}, "no-params", "plug-in does not offer clap.params", 1},
        {{"--demo", "--state-out", garbage}, "no-state", "plug-in does not offer clap.state", 1},
        {{"--demo", "--state-in", temp("missing.state")}, "", "cannot open state file", 1},
        {{"--demo", "--state-in", garbage},
         "",
         "plug-in refused the state (plug-in says: test.render.fixture: bad magic; not fixture "
         "state)",
         1},
        {{"--demo"},
         "fail-init",
         "failed to initialise (plug-in says: test.render.fixture: first line; "
         "test.render.fixture: second line)",
         1},
        {{"--demo"},
         "fail-activate",
         "failed to activate at 48000 Hz (plug-in says: no activation today)",
         1},
        {{"--demo"}, "process-error", "failed to process the block at 0 s", 1},
        {{"--demo"}, "no-note-ports", "clap.note-ports", 1},
        {{"--demo", "--rate", "1"}, "", "--rate", 2},
    };
    for (const Case& c : cases) {
        // Each case gets the fixture and an output path, so the run must fail without leaving that
        // file.
        std::vector<std::string> args = {"--plugin", fixture};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"-o", wav});
        const Outcome o = run_render(args, c.mode);
        EXPECT_EQ(o.status, c.status) << c.message;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << c.message << " in: " << o.err;
        // Exactly one newline: the error is one line ending in a newline.
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
        EXPECT_TRUE(o.err.starts_with("ostrel-render: ")) << o.err;
        // No WAV may remain after a failure, not even an empty or partial one.
        EXPECT_FALSE(exists(wav)) << c.message;
        // Removed anyway, so that a leftover file from one case cannot fail the next case's check.
        std::remove(wav.c_str());
    }

    // Wrong plug-in files and output places.
    const std::vector<std::pair<std::vector<std::string>, const char*>> more = {
        {{"--plugin", temp("nowhere.clap"), "--demo", "-o", wav}, "no plug-in at"},
        {{"--plugin", garbage, "--demo", "-o", wav}, "cannot load plug-in"},
        {{"--plugin", fixture, "--demo", "-o", "/nonexistent/dir/out.wav"}, "cannot create"},
    };
    // These runs check only the exit status, the message and the single line.
    for (const auto& [args, message] : more) {
        const Outcome o = run_render(args);
        EXPECT_EQ(o.status, 1) << message;
        EXPECT_NE(o.err.find(message), std::string::npos) << message << " in: " << o.err;
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    }
    for (const std::string& p : {mid, garbage}) std::remove(p.c_str());
}

// The file name without directory or extension, which a saved preset is expected to take as its
// name.
std::string stem(const std::string& path) {
    return std::filesystem::path(path).stem().string();
}

TEST(RenderFixture, PresetsMapListPositionsToClapIds) {
    // The fixture lists "Level" (CLAP id 7) at position 0 and "Bright" (id 9) at 1: preset
    // lines name positions, the plug-in hears ids.
    const std::string saved = temp("fixture.preset"), partial = temp("partial.preset"),
                      state = temp("fixture.state"), wav = temp("fixture_preset.wav");
    // Saving runs without any music source or output file; only the settings are written.
    const Outcome save = run_render(
        {"--plugin", fixture, "--set", "Level=0.25", "--set", "Bright=On", "--save-preset", saved});
    ASSERT_EQ(save.status, 0) << save.err;
    EXPECT_NE(save.out.find("saved preset to " + saved), std::string::npos) << save.out;
    const std::string text = slurp(saved);
    auto p = quillet::parse(text);
    ASSERT_TRUE(p) << p.error() << "\n" << text;
    EXPECT_EQ(p->name, stem(saved));
    EXPECT_EQ(p->product, "ostrel");
    EXPECT_EQ(p->version, "0.1.9");
    // Values are listed by list position, Level at 0 and Bright at 1, and On is stored as 1.0.
    EXPECT_EQ(p->values, (std::vector<quillet::PresetValue>{{0, 0.25f}, {1, 1.0f}}));
    // Each line ends with a comment naming the parameter and, for a value with text, that text
    // after a colon.
    EXPECT_NE(text.find("p0 = 0.25  # Level\n"), std::string::npos) << text;
    EXPECT_NE(text.find("p1 = 1  # Bright: On\n"), std::string::npos) << text;

    // A state at Level 0.25, and a preset that lists only Bright.
    ASSERT_EQ(run_render({"--plugin", fixture, "--notes", "60:127:0:0.1", "--seconds", "0.1",
                          "--set", "Level=0.25", "--state-out", state, "-o", wav})
                  .status,
              0);
    // The partial preset holds only a name and p1 = 1, so Level is absent from it.
    write_bytes(partial, {'n', 'a', 'm', 'e', '=', 'b', '\n', 'p', '1', '=', '1', '\n'});
    struct Case {
        std::vector<std::string> args;
        float level;
    };
    // The cases show the order: state first, then preset, then --set. A preset resets every
    // parameter it does not list, so Level falls from the state's 0.25 to its default of 0.5.
    const std::vector<Case> cases = {
        {{"--preset", saved}, 0.25f},
        {{"--preset", saved, "--set", "Level=0.1"}, 0.1f},  // --set wins over the preset
        {{"--state-in", state}, 0.25f},
        {{"--state-in", state, "--preset", partial}, 0.5f},  // unlisted Level: its default
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--plugin",     fixture,     "--notes",
                                         "60:127:0:0.5", "--seconds", "0.5"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"-o", wav});
        const Outcome o = run_render(args);
        ASSERT_EQ(o.status, 0) << o.err;
        // c.args.back() labels the case by its last argument.
        EXPECT_FLOAT_EQ(read_wav(wav).left[100], c.level) << c.args.back();
    }
    for (const std::string& f : {saved, partial, state, wav}) std::remove(f.c_str());
}

TEST(RenderFixture, PresetFailuresAreOneLineAndLeaveNoFiles) {
    const std::string broken = temp("broken.preset"), alien = temp("alien.preset"),
                      old = temp("old.preset"), good = temp("good.preset"),
                      wav = temp("preset_fail.wav"), out = temp("preset_fail.preset");
    // Writes the text's bytes unchanged; no newline is added.
    auto text = [](const std::string& path, std::string_view t) {
        write_bytes(path, std::vector<uint8_t>(t.begin(), t.end()));
    };
    text(broken, "name = x\np0 = loud\n");
    text(alien, "product = Other Synth\nname = x\np0 = 1\n");
    text(old, "product = ostrel\nversion = 0.2.0\nname = x\n");
    text(good, "name = x\np0 = 1\n");
    struct Case {
        std::vector<std::string> args;
        const char* mode;
        std::string message;
        int status;
    };
    // The last case asks for a preset and a WAV without --midi, --notes or --demo, which is a
    // command-line error with status 2.
    const std::vector<Case> cases = {
        {{"--demo", "--preset", temp("absent.preset"), "-o", wav},
         "",
         "cannot open preset file",
         1},
        {{"--demo", "--preset", broken, "-o", wav},
         "",
         "preset file \"" + broken + "\": line 2: \"loud\" is not a number",
         1},
        {{"--demo", "--preset", alien, "-o", wav}, "", "it is a Other Synth preset, not ostrel", 1},
        {{"--preset", old, "--save-preset", out},
         "",
         "it was made by ostrel 0.2.0; this is 0.1.9",
         1},
        {{"--demo", "--preset", good, "-o", wav},
         "no-params",
         "plug-in does not offer clap.params",
         1},
        {{"--save-preset", out}, "no-params", "plug-in does not offer clap.params", 1},
        {{"--save-preset", "/nonexistent/dir/x.preset"}, "", "cannot create", 1},
        {{"--save-preset", out, "-o", wav}, "", "give one of --midi", 2},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--plugin", fixture};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome o = run_render(args, c.mode);
        EXPECT_EQ(o.status, c.status) << c.message;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << c.message << " in: " << o.err;
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
        EXPECT_TRUE(o.err.starts_with("ostrel-render: ")) << o.err;
        // Neither the WAV nor the saved preset may be left behind.
        EXPECT_FALSE(exists(wav)) << c.message;
        EXPECT_FALSE(exists(out)) << c.message;
        std::remove(wav.c_str());
        std::remove(out.c_str());
    }
    for (const std::string& f : {broken, alien, old, good}) std::remove(f.c_str());
}

// Help is not an error: status 0, the text on standard output and nothing on standard error.
TEST(RenderFixture, HelpGoesToStandardOutput) {
    const Outcome o = run_render({"--help"});
    EXPECT_EQ(o.status, 0);
    EXPECT_NE(o.out.find("Usage: ostrel-render"), std::string::npos);
    EXPECT_TRUE(o.err.empty());
}

}  // namespace

#ifdef OSTREL_CLAP_PATH
namespace {

// The tests of the built plug-in compile only when the build defines OSTREL_CLAP_PATH.
const std::string ostrel = OSTREL_CLAP_PATH;

// Rejects NaN, infinity and any sample beyond ±4, far past full scale.
bool finite_and_bounded(const std::vector<float>& v) {
    for (float x : v)
        if (!std::isfinite(x) || std::fabs(x) > 4.0f) return false;
    return true;
}

TEST(RenderOstrel, NotesMidiAndDemoGiveFilesOfTheRightRateAndLength) {
    const std::string wav = temp("ostrel.wav"), mid = temp("ostrel.mid");
    write_bytes(mid, midi_fixture());
    struct Case {
        std::vector<std::string> args;
        int rate;
        double min_seconds, max_seconds;
    };
    // Given --seconds, the length is exactly 1.5 s. The MIDI render lies between the music's 3.0 s
    // end and that end plus the 4 s tail cap. The demo is only held to a 10 to 14 s window. Block
    // 97 keeps block edges off the event frames, since 24000 is no multiple of 97.
    const std::vector<Case> cases = {
        {{"--notes", "60:100:0:0.5,64:90:0.25:0.5", "--seconds", "1.5", "--rate", "44100"},
         44100,
         1.5,
         1.5},
        {{"--midi", mid, "--block", "97"},
         48000,
         3.0,
         7.0},  // the music ends at 3.0 s; the tail is capped at 4 s
        {{"--demo", "--format", "s24", "--rate", "96000"}, 96000, 10.0, 14.0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--plugin", ostrel};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"-o", wav});
        const Outcome o = run_render(args);
        ASSERT_EQ(o.status, 0) << c.args[0] << ": " << o.err;
        const Wav w = read_wav(wav);
        EXPECT_EQ(w.rate, c.rate) << c.args[0];
        EXPECT_EQ(w.channels, 2) << c.args[0];
        // The length in seconds is frames over the expected rate; the 1e-9 slack absorbs rounding
        // in that division.
        const double seconds = static_cast<double>(w.left.size()) / c.rate;
        EXPECT_GE(seconds, c.min_seconds - 1e-9) << c.args[0];
        EXPECT_LE(seconds, c.max_seconds + 1e-9) << c.args[0];
        EXPECT_TRUE(finite_and_bounded(w.left) && finite_and_bounded(w.right)) << c.args[0];
        float peak = 0.0f;
        for (float x : w.left) peak = std::max(peak, std::fabs(x));
        // A peak above 0.01, which is -40 dBFS, shows that the notes produced sound.
        EXPECT_GT(peak, 0.01f) << c.args[0] << ": the notes should sound";
        // The tool's standard output names the loaded plug-in and its version.
        EXPECT_NE(o.out.find("ostrel 0.1.7 (Tolvane Labs)"), std::string::npos) << o.out;
    }
    for (const std::string& p : {wav, mid}) std::remove(p.c_str());
}

// Mean square over [from, to) in decibels of power: a constant 0.1 gives 0.01, so -20 dB, while
// silence gives 10*log10(1e-30) = -300 dB instead of minus infinity.
double rms_db(const std::vector<float>& v, std::size_t from, std::size_t to) {
    double sum = 0.0;
    for (std::size_t i = from; i < to && i < v.size(); ++i) sum += double{v[i]} * v[i];
    return 10.0 * std::log10(sum / static_cast<double>(to - from) + 1e-30);
}

TEST(RenderOstrel, ANoteSoundsFromItsStartTime) {
    const std::string wav = temp("onset.wav");
    // Note 69 starts at 0.5 s and lasts 0.5 s in a 1.5 s render, which is 72000 frames at 48000
    // Hz. The onset is frame 24000, 187.5 blocks of 128 in, so it falls in the middle of a block.
    const Outcome o = run_render({"--plugin", ostrel, "--notes", "69:110:0.5:0.5", "--seconds",
                                  "1.5", "--block", "128", "-o", wav});
    ASSERT_EQ(o.status, 0) << o.err;
    const Wav w = read_wav(wav);
    ASSERT_EQ(w.left.size(), 72000u);
    // Every sample before the onset must be exactly zero, not merely quiet.
    for (std::size_t i = 0; i < 24000; ++i)
        ASSERT_EQ(w.left[i], 0.0f) << "sound before the note at " << i;
    EXPECT_GT(rms_db(w.left, 24000, 24480), -60.0);  // sounding within 10 ms
    // Frames 30000 to 36000 are 0.625 to 0.75 s, inside the held note.
    EXPECT_GT(rms_db(w.left, 30000, 36000), -40.0);
}

TEST(RenderOstrel, SettingsAndStateReachTheEngine) {
    // Master Vol -20 dB (default) against -40 dB: the same note is 20 dB quieter from its
    // first sample (the setting is in place before activation, so nothing ramps). The quieter
    // setting saved as state and loaded again gives the same level without --set, and --set
    // on top of a loaded state wins.
    const std::string wav = temp("level.wav"), state = temp("level.state");
    // Each call renders the same 1 s note into the same WAV and returns the RMS of the first 2400
    // frames (50 ms) and of the whole second. The calls below must run in this order, because the
    // quiet run writes the state that the restored and overridden runs read.
    auto level = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = {"--plugin",   ostrel,      "--notes",
                                         "60:100:0:1", "--seconds", "1"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.insert(args.end(), {"-o", wav});
        const Outcome o = run_render(args);
        EXPECT_EQ(o.status, 0) << o.err;
        const Wav w = read_wav(wav);
        return std::pair{rms_db(w.left, 0, 2400), rms_db(w.left, 0, 48000)};
    };
    const auto normal = level({});
    const auto quiet = level({"--set", "Master Vol=-40 dB", "--state-out", state});
    const auto restored = level({"--state-in", state});
    const auto overridden = level({"--state-in", state, "--set", "Master Vol=-20 dB"});
    // The default render must clearly sound, so the differences below are not taken between two
    // near-silent files.
    EXPECT_GT(normal.second, -50.0);
    EXPECT_NEAR(normal.first - quiet.first, 20.0, 0.5);  // the first 50 ms
    EXPECT_NEAR(normal.second - quiet.second, 20.0, 0.5);
    // Within 0.1 dB: loading the state reproduces the quieter setting, and a --set given after it
    // brings back the default level.
    EXPECT_NEAR(restored.second, quiet.second, 0.1);
    EXPECT_NEAR(overridden.second, normal.second, 0.1);
    for (const std::string& p : {wav, state}) std::remove(p.c_str());
}

// Renders the same 1 s note with the extra arguments and returns its whole-second RMS in dB,
// removing the WAV before returning.
double note_level(const std::vector<std::string>& extra) {
    const std::string wav = temp("preset_level.wav");
    std::vector<std::string> args = {"--plugin", ostrel, "--notes", "60:100:0:1", "--seconds", "1"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), {"-o", wav});
    const Outcome o = run_render(args);
    EXPECT_EQ(o.status, 0) << o.err;
    const double db = rms_db(read_wav(wav).left, 0, 48000);
    std::remove(wav.c_str());
    return db;
}

TEST(RenderOstrel, ASavedPresetSoundsLikeItsSettings) {
    // Written without rendering, read back as the editor would, and loaded for a render.
    const std::string saved = temp("a.preset"), wav = temp("a_preset.wav");
    const std::vector<std::string> sets = {
        "--set", "Filter Cutoff=800 Hz", "--set", "Master Vol=-40 dB", "--set", "Limiter=On"};
    std::vector<std::string> args = {"--plugin", ostrel};
    args.insert(args.end(), sets.begin(), sets.end());
    args.insert(args.end(), {"--save-preset", saved});
    const Outcome save = run_render(args);
    ASSERT_EQ(save.status, 0) << save.err;
    // A successful save must leave standard error empty.
    EXPECT_TRUE(save.err.empty()) << save.err;
    const std::string text = slurp(saved);
    auto p = quillet::parse(text);
    ASSERT_TRUE(p) << p.error();
    EXPECT_EQ(p->name, stem(saved));
    EXPECT_EQ(p->product, "ostrel");
    EXPECT_EQ(p->version, "0.1.7");
    // All 335 parameters are listed with ids 0 to 334 in order, so entry 186 is Filter Cutoff.
    ASSERT_EQ(p->values.size(), 335u);
    for (uint32_t i = 0; i < 335; ++i) EXPECT_EQ(p->values[i].id, i);
    EXPECT_EQ(p->values[186].value, 800.0f);
    EXPECT_NE(text.find("p186 = 800  # Filter Cutoff\n"), std::string::npos);
    EXPECT_NE(text.find("# Limiter: On\n"), std::string::npos);

    // Rendering from the preset must match rendering with the same --set options within 0.1 dB.
    const double by_set = note_level(sets);
    const double by_preset = note_level({"--preset", saved});
    EXPECT_NEAR(by_preset, by_set, 0.1);
    EXPECT_GT(note_level({}) - by_preset, 10.0);  // Master Vol -40 dB against -20 dB
    // --set on top of the preset.
    EXPECT_NEAR(note_level({"--preset", saved, "--set", "Master Vol=-20 dB"}),
                note_level({"--set", "Filter Cutoff=800 Hz", "--set", "Limiter=On"}), 0.1);
    for (const std::string& f : {saved, wav}) std::remove(f.c_str());
}

TEST(RenderOstrel, APresetListingFewParametersResetsTheRest) {
    // A state far from the defaults, then a preset that lists only Op 1 Level (p5).
    const std::string state = temp("far.state"), wav = temp("far.wav"),
                      partial = temp("partial.preset"), defaults = temp("defaults.preset"),
                      from_state = temp("from_state.preset"), result = temp("result.preset");
    // The state moves Filter Cutoff and Master Vol away from their defaults.
    ASSERT_EQ(run_render({"--plugin", ostrel, "--notes", "60:100:0:0.1", "--seconds", "0.1",
                          "--set", "Filter Cutoff=800 Hz", "--set", "Master Vol=-40 dB",
                          "--state-out", state, "-o", wav})
                  .status,
              0);
    // Besides p5, the preset lists p99999, an id beyond the 335, and p186 = nan; the run must
    // still succeed, and the result shows that neither entry took effect.
    const std::string partial_text = "name = Partial\np5 = 50\np99999 = 3\np186 = nan\n";
    write_bytes(partial, std::vector<uint8_t>(partial_text.begin(), partial_text.end()));
    // defaults is saved from a fresh instance, from_state after loading the state, and result
    // after the state and then the partial preset.
    ASSERT_EQ(run_render({"--plugin", ostrel, "--save-preset", defaults}).status, 0);
    ASSERT_EQ(
        run_render({"--plugin", ostrel, "--state-in", state, "--save-preset", from_state}).status,
        0);
    const Outcome o = run_render(
        {"--plugin", ostrel, "--state-in", state, "--preset", partial, "--save-preset", result});
    ASSERT_EQ(o.status, 0) << o.err;
    auto d = quillet::parse(slurp(defaults));
    auto s = quillet::parse(slurp(from_state));
    auto r = quillet::parse(slurp(result));
    ASSERT_TRUE(d && s && r);
    ASSERT_EQ(d->values.size(), 335u);
    ASSERT_EQ(r->values.size(), 335u);
    EXPECT_EQ(s->values[186].value, 800.0f);  // the state did move the sound
    // Were p5's default already 50, the comparison below could not tell a reset from an applied
    // value.
    EXPECT_NE(d->values[5].value, 50.0f);
    // Every value equals its default except p5, so the state's cutoff and volume were reset and
    // p186 = nan was not applied.
    for (std::size_t i = 0; i < 335; ++i)
        EXPECT_EQ(r->values[i].value, i == 5 ? 50.0f : d->values[i].value) << "p" << i;
    for (const std::string& f : {state, wav, partial, defaults, from_state, result})
        std::remove(f.c_str());
}

TEST(RenderOstrel, TheBuiltPluginIsTheDefault) {
    const std::string wav = temp("default.wav");
    // With no --plugin, the tool loads the built plug-in itself, and its output names it.
    const Outcome o = run_render({"--notes", "60:100:0:0.1", "--seconds", "0.2", "-o", wav});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("ostrel 0.1.7 (Tolvane Labs)"), std::string::npos) << o.out;
    std::remove(wav.c_str());
}

TEST(RenderOstrel, ParametersByDisplayNameAndValueText) {
    const std::string wav = temp("params.wav");
    // Names and value texts go through the plug-in: "filter mode=notch" matches Filter Mode
    // despite the case, and the tool echoes values as the plug-in formats them, so 800 Hz appears
    // as 800.0 Hz.
    const Outcome o = run_render({"--plugin", ostrel, "--notes", "60:100:0:0.2", "--seconds", "0.3",
                                  "--set", "Filter Cutoff=800 Hz", "--set", "Limiter=On", "--set",
                                  "filter mode=notch", "-o", wav});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("set Filter Cutoff = 800.0 Hz"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("set Limiter = On"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("set Filter Mode = "), std::string::npos) << o.out;
    std::remove(wav.c_str());
}

TEST(RenderOstrel, StateRoundTripCarriesASetting) {
    const std::string wav = temp("state.wav"), state = temp("ostrel.state");
    const Outcome save =
        run_render({"--plugin", ostrel, "--notes", "60:100:0:0.1", "--seconds", "0.2", "--set",
                    "Filter Cutoff=800 Hz", "--state-out", state, "-o", wav});
    // Without clap.state, the save must fail with one line and status 1, and the rest of the test
    // is skipped.
    if (save.err.find("plug-in does not offer clap.state") != std::string::npos) {
        EXPECT_EQ(save.status, 1);
        EXPECT_EQ(std::count(save.err.begin(), save.err.end(), '\n'), 1) << save.err;
        GTEST_SKIP() << "the plug-in does not offer clap.state yet";
    }
    ASSERT_EQ(save.status, 0) << save.err;
    // The blob holds "QLTS" and, for the parameter with id 186 (Filter Cutoff), 800 as f32.
    const std::string blob = slurp(state);
    // After a 12-byte head that starts with "QLTS", the blob must hold 335 records of 8 bytes
    // each: at least 12 + 2680 = 2692 bytes.
    ASSERT_GE(blob.size(), 12u + 8u * 335u);
    EXPECT_EQ(blob.substr(0, 4), "QLTS");
    bool found = false;
    // Each record is a 32-bit id followed by a 32-bit float, read in native byte order; only the
    // record with id 186 is checked.
    for (std::size_t at = 12; at + 8 <= 12 + 8u * 335u; at += 8) {
        uint32_t id = 0;
        float value = 0.0f;
        std::memcpy(&id, blob.data() + at, 4);
        std::memcpy(&value, blob.data() + at + 4, 4);
        if (id == 186) {
            found = true;
            EXPECT_FLOAT_EQ(value, 800.0f);
        }
    }
    EXPECT_TRUE(found);
    // Loading the saved state into a fresh render must then succeed.
    const Outcome load = run_render({"--plugin", ostrel, "--notes", "60:100:0:0.1", "--seconds",
                                     "0.2", "--state-in", state, "-o", wav});
    EXPECT_EQ(load.status, 0) << load.err;
    for (const std::string& p : {wav, state}) std::remove(p.c_str());
}

TEST(RenderOstrel, BadInputsFailWithOneLine) {
    const std::string wav = temp("bad_ostrel.wav"), mid = temp("bad_ostrel.mid"),
                      junk = temp("junk.state");
    // A header that declares format 2, with no tracks after it.
    write_bytes(mid, {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 2, 0, 1, 1, 0xE0});
    // The four magic bytes and one more, too short to be a whole state.
    write_bytes(junk, {'Q', 'L', 'T', 'S', 1});
    struct Case {
        std::vector<std::string> args;
        const char* message;  // empty: any one-line message
    };
    const std::vector<Case> cases = {
        {{"--midi", temp("absent.mid")}, "cannot open MIDI file"},
        {{"--midi", mid}, "MIDI format 2 is not supported"},
        {{"--demo", "--set", "Filter Cutof=800"}, "unknown parameter \"Filter Cutof\""},
        {{"--demo", "--set", "Filter Cutoff=bright"},
         "\"bright\" is not a value of \"Filter Cutoff\""},
        {{"--demo", "--state-in", junk}, ""},  // refused by the plug-in, or no clap.state yet
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--plugin", ostrel};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"-o", wav});
        const Outcome o = run_render(args);
        // Each case is labelled by its second argument.
        EXPECT_EQ(o.status, 1) << c.args[1];
        // find("") returns 0, so an empty message always passes and only the one-line, prefix and
        // no-file checks apply.
        EXPECT_NE(o.err.find(c.message), std::string::npos) << c.message << " in: " << o.err;
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
        EXPECT_TRUE(o.err.starts_with("ostrel-render: ")) << o.err;
        EXPECT_FALSE(exists(wav)) << c.args[1];
    }
    for (const std::string& p : {mid, junk}) std::remove(p.c_str());
}

}  // namespace
#endif
