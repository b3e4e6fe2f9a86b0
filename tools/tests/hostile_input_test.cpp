// The built ostrel-render against unusual outputs and inputs: FIFOs, devices, links, sockets
// and folders where files are expected, signals during a render, and text from files that
// tries to reach the terminal. Rendered through the fixture instrument, which is quick and
// whose output is known.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/probe.h"
#include "tools/tests/render_process.h"

namespace ostrel::render::testing {
namespace {

namespace fs = std::filesystem;

// Path of the fixture plug-in, supplied to the build as a macro.
const std::string fixture = OSTREL_RENDER_FIXTURE;

// A fresh folder per test, removed afterwards.
class Hostile : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(temp_.path().empty());
        // dir ends in '/' so at() can simply append a name to it.
        dir = temp_.path().string() + "/";
    }
    std::string at(const std::string& name) const { return dir + name; }
    // Puts the fixture plug-in first, so each test gives only its own options. The process runs in
    // dir, and in cwd when one is given.
    Finished render(std::vector<std::string> args, const std::string& cwd = "") {
        args.insert(args.begin(), {"--plugin", fixture});
        return run_render(args, dir, cwd);
    }
    void write(const std::string& path, std::string_view text) {
        // Binary mode writes escape bytes and a byte-order mark exactly as given.
        std::ofstream(path, std::ios::binary) << text;
    }
    static bool exists(const std::string& path) {
        struct stat st {};
        // lstat reports a link itself, even a dangling one, rather than the file it points to.
        return ::lstat(path.c_str(), &st) == 0;
    }
    static int lines(const std::string& s) {
        return static_cast<int>(std::count(s.begin(), s.end(), '\n'));
    }
    // A character device node like /dev/null: a private one when we may make it (so a fault
    // could only ever replace that), else /dev/null itself, which an ordinary user cannot
    // replace.
    std::string null_device() {
        const std::string node = at("null");
        // mknod needs root. For anyone else, or when it fails, the system's own device is used.
        if (::geteuid() == 0 && ::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
            return node;
        return "/dev/null";
    }

    probe::TempDir temp_{"ostrel-hostile"};
    std::string dir;
};

struct Wav {
    SF_INFO info{};
    std::vector<float> samples;
};

Wav read_wav_bytes(const std::string& scratch, const std::string& bytes) {
    // libsndfile opens a path, so the bytes are first written to a scratch file. If that open
    // fails, the test is marked failed and an empty Wav is returned.
    std::ofstream(scratch, std::ios::binary) << bytes;
    Wav w;
    SNDFILE* f = sf_open(scratch.c_str(), SFM_READ, &w.info);
    EXPECT_NE(f, nullptr) << sf_strerror(nullptr);
    if (!f) return w;
    // libsndfile returns the samples interleaved, so the buffer holds frames × channels floats.
    w.samples.resize(static_cast<std::size_t>(w.info.frames * w.info.channels));
    sf_readf_float(f, w.samples.data(), w.info.frames);
    sf_close(f);
    return w;
}

// Reads the 32-bit field at that byte offset, such as the RIFF size at 4 or a chunk size just
// after its tag.
uint32_t u32_at(const std::string& b, std::size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// Reads a FIFO from before the writer opens it until `done`, without ever blocking.
class FifoReader {
  public:
    explicit FifoReader(const std::string& path) {
        // Non-blocking lets this open succeed before any writer exists. Having a reader already in
        // place lets the render's own open of the FIFO for writing go ahead.
        fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
        EXPECT_GE(fd_, 0);
        thread_ = std::thread([this] {
            char buf[65536];
            for (;;) {
                // done is read before the drain. After finish() sets it, the thread drains one
                // more time and only then returns, so bytes written just before finish() are still
                // collected.
                const bool last = done_.load();
                ssize_t n = 0;
                // read returns 0 when no writer is attached and -1 when the FIFO is empty. In both
                // cases the loop sleeps 1 ms and tries again.
                while ((n = ::read(fd_, buf, sizeof buf)) > 0)
                    bytes_.append(buf, static_cast<std::size_t>(n));
                if (last) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    std::string finish() {
        // Called only once the render has exited, so the last drain sees everything it wrote.
        done_ = true;
        thread_.join();
        ::close(fd_);
        return bytes_;
    }

  private:
    int fd_ = -1;
    std::atomic<bool> done_{false};
    std::string bytes_;
    std::thread thread_;
};

TEST_F(Hostile, AFifoGetsTheWavStreamedWithAnHonestHeader) {
    const std::string fifo = at("out.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // With --seconds the length is known before the header goes out, so the header can state it.
    // Without it, the header must go out with unknown sizes.
    for (const bool fixed_length : {true, false}) {
        std::vector<std::string> args = {"--notes", "60:127:0:0.25"};
        if (fixed_length) args.insert(args.end(), {"--seconds", "0.4"});
        // The same render into a file, to compare with.
        std::vector<std::string> to_file = args;
        to_file.insert(to_file.end(), {"-o", at("file.wav")});
        ASSERT_EQ(render(to_file).status, 0);
        // The file render is read back through a copy, because read_wav_bytes overwrites its
        // scratch path.
        const Wav want = read_wav_bytes(at("copy.wav"), slurp(at("file.wav")));

        // The reader is created before the render starts, so the render's open of the FIFO finds a
        // reader.
        FifoReader reader(fifo);
        args.insert(args.end(), {"-o", fifo});
        const Finished f = render(args);
        const std::string bytes = reader.finish();
        ASSERT_EQ(f.status, 0) << f.err;
        struct stat st {};
        ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
        // A FIFO target is written in place. Renaming a temporary file onto it would replace it
        // with a regular file.
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO was replaced";
        ASSERT_GT(bytes.size(), 100u);
        EXPECT_EQ(bytes.substr(0, 4), "RIFF");
        const std::size_t data = bytes.find("data");
        ASSERT_NE(data, std::string::npos);
        // The samples begin after the "data" tag and its 4-byte size.
        const uint64_t sample_bytes = bytes.size() - data - 8;
        if (fixed_length) {
            // 0.4 s × 48000 Hz = 19200 frames, and each frame is 2 channels × 4 bytes of f32, so
            // 153600 bytes.
            EXPECT_EQ(sample_bytes, 19200u * 8);
            // The RIFF size counts everything after its own 8-byte tag and size.
            EXPECT_EQ(u32_at(bytes, 4), bytes.size() - 8);
            EXPECT_EQ(u32_at(bytes, data + 4), sample_bytes);
        } else {
            EXPECT_EQ(u32_at(bytes, 4), 0xFFFFFFFFu);  // length unknown when the header went out
            EXPECT_EQ(u32_at(bytes, data + 4), 0xFFFFFFFFu);
        }
        const Wav got = read_wav_bytes(at("stream.wav"), bytes);
        EXPECT_EQ(got.info.samplerate, 48000);
        EXPECT_EQ(got.info.channels, 2);
        // Both the streamed file and the file render must decode to exactly the same samples.
        EXPECT_EQ(got.samples, want.samples) << fixed_length;
        EXPECT_FALSE(want.samples.empty());
    }
}

TEST_F(Hostile, StandardOutputIntoAPipeCarriesTheWavAndNothingElse) {
    // ostrel-render -o /dev/stdout | another-program: the summary must not join the samples.
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    std::string exe = OSTREL_RENDER_EXE;
    std::vector<std::string> args = {exe,         "--plugin", fixture, "--notes",    "60:127:0:0.2",
                                     "--seconds", "0.2",      "-o",    "/dev/stdout"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string err_path = at("stderr.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    // The child closes the read end and the parent closes the write end. That way the parent's
    // read loop ends at EOF when the child exits.
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    std::string bytes;
    char buf[65536];
    ssize_t n = 0;
    while ((n = ::read(pipe_fds[0], buf, sizeof buf)) > 0)
        bytes.append(buf, static_cast<std::size_t>(n));
    ::close(pipe_fds[0]);
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    ASSERT_TRUE(WIFEXITED(wstatus));
    EXPECT_EQ(WEXITSTATUS(wstatus), 0) << slurp(err_path);
    ASSERT_GT(bytes.size(), 44u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(u32_at(bytes, 4), bytes.size() - 8);  // exactly the file, nothing after it
    // 0.2 s × 48000 Hz = 9600 frames.
    EXPECT_EQ(read_wav_bytes(at("piped.wav"), bytes).info.frames, 9600);
    // The summary line still appears, but on standard error.
    EXPECT_NE(slurp(err_path).find("wrote /dev/stdout"), std::string::npos) << slurp(err_path);
}

TEST_F(Hostile, ACharacterDeviceIsWrittenToNotReplaced) {
    // One device serves as the target of all three outputs at once.
    const std::string device = null_device();
    const Finished f = render(
        {"--notes", "60:127:0:0.2", "--state-out", device, "--save-preset", device, "-o", device});
    EXPECT_EQ(f.status, 0) << f.err;
    struct stat st {};
    ASSERT_EQ(::lstat(device.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << device << " was replaced";
    // No ".partial" temporary file may be left behind when the render writes into a device.
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().string().find(".partial"), std::string::npos) << e.path();
}

TEST_F(Hostile, ALinkKeepsPointingAtItsFileWhichIsReplaced) {
    ASSERT_EQ(::mkdir(at("sub").c_str(), 0700), 0);
    write(at("sub/old.wav"), "older file");
    struct Case {
        std::string link, target;  // the link's text
        std::string option;
    };
    // The cases are relative, absolute and dangling link text. The dangling link must end up
    // creating sub/new.wav.
    const Case cases[] = {
        {at("rel.wav"), "sub/old.wav", "-o"},
        {at("abs.wav"), at("sub/old.wav"), "-o"},
        {at("dangling.wav"), "sub/new.wav", "-o"},
        {at("p.preset"), "sub/p.preset", "--save-preset"},
        {at("s.state"), "sub/s.state", "--state-out"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(::symlink(c.target.c_str(), c.link.c_str()), 0) << c.link;
        std::vector<std::string> args = {"--notes", "60:127:0:0.2", "--seconds", "0.2"};
        // --save-preset and --state-out still need a render, so those cases also write a plain
        // WAV.
        if (c.option != "-o") args.insert(args.end(), {"-o", at("plain.wav")});
        args.insert(args.end(), {c.option, c.link});
        const Finished f = render(args);
        ASSERT_EQ(f.status, 0) << c.link << ": " << f.err;
        struct stat st {};
        ASSERT_EQ(::lstat(c.link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.link << " is no longer a link";
        // The link's own text is unchanged, so the output went to its target and did not replace
        // the link.
        EXPECT_EQ(fs::read_symlink(c.link).string(), c.target);
        const std::string written = slurp(c.link);  // through the link
        if (c.option == "-o") {
            EXPECT_EQ(written.substr(0, 4), "RIFF") << c.link;
            EXPECT_EQ(read_wav_bytes(at("check.wav"), written).info.frames, 9600) << c.link;
        } else if (c.option == "--save-preset") {
            // The saved preset takes its name, "p", from the link's file name.
            EXPECT_NE(written.find("name = p\n"), std::string::npos) << written;
        } else {
            EXPECT_EQ(written.size(), 20u);  // the fixture's state blob
        }
    }
    // The walk is recursive so that the sub folder, where the link targets live, is checked as
    // well.
    for (const auto& e : fs::recursive_directory_iterator(dir))
        EXPECT_EQ(e.path().string().find(".partial"), std::string::npos) << e.path();
}

TEST_F(Hostile, OutputsThatCannotBeWrittenAreRefusedBeforeRendering) {
    ASSERT_EQ(::mkdir(at("folder").c_str(), 0700), 0);
    // A socket in the folder.
    const std::string socket_path = at("sock");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(socket_path.size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, socket_path.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    write(at("file"), "x");

    // A directory, a socket, a missing folder and a path running through a regular file. Each one
    // has an exact message.
    std::vector<std::pair<std::string, std::string>> bad = {
        {at("folder"), "cannot write \"" + at("folder") + "\": it is a directory"},
        {socket_path, "cannot write \"" + socket_path + "\": it is a socket"},
        {at("nope/x"), "cannot create \"" + at("nope/x") + "\": folder \"" + at("nope") +
                           "\": No such file or directory"},
        {at("file/x"), "cannot create \"" + at("file/x") + "\": Not a directory"},
    };
    // A block device can only be made as root, so this case is added only when mknod succeeds.
    if (::geteuid() == 0 && ::mknod(at("block").c_str(), S_IFBLK | 0600, makedev(7, 200)) == 0)
        bad.push_back({at("block"), "cannot write \"" + at("block") + "\": it is a block device"});

    const std::string wav = at("out.wav");
    // Every bad path is tried with every output option. The run must fail before rendering:
    // out.wav is never created and nothing is printed to standard output.
    for (const char* option : {"-o", "--state-out", "--save-preset"}) {
        for (const auto& [path, message] : bad) {
            std::vector<std::string> args = {"--notes", "60:127:0:0.2"};
            if (std::string(option) != "-o") args.insert(args.end(), {"-o", wav});
            args.insert(args.end(), {option, path});
            const Finished f = render(args);
            EXPECT_EQ(f.status, 1) << option << " " << path;
            EXPECT_EQ(f.err, "ostrel-render: " + message + "\n") << option;
            EXPECT_FALSE(exists(wav)) << option << " " << path << ": rendered anyway";
            EXPECT_TRUE(f.out.empty()) << f.out;
        }
    }
    struct stat st {};
    ASSERT_EQ(::lstat(socket_path.c_str(), &st), 0);
    // The refusal must leave the socket where it was.
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    ::close(sock);
}

TEST_F(Hostile, InputsMustBeRegularFiles) {
    const std::string fifo = at("in.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(at("folder").c_str(), 0700), 0);
    const std::string wav = at("out.wav");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // FIFOs, a directory and a character device are refused as MIDI, preset, state or plug-in
    // inputs, with the file's type named. Missing files report the system's error text.
    const Case cases[] = {
        {{"--midi", fifo},
         "cannot open MIDI file \"" + fifo + "\": it is a FIFO, not a regular file"},
        {{"--demo", "--preset", fifo},
         "cannot open preset file \"" + fifo + "\": it is a FIFO, not a regular file"},
        {{"--demo", "--state-in", fifo},
         "cannot open state file \"" + fifo + "\": it is a FIFO, not a regular file"},
        {{"--midi", at("folder")},
         "cannot open MIDI file \"" + at("folder") + "\": it is a directory"},
        {{"--midi", "/dev/zero"},
         "cannot open MIDI file \"/dev/zero\": it is a character device, not a regular file"},
        {{"--midi", at("absent.mid")},
         "cannot open MIDI file \"" + at("absent.mid") + "\": No such file or directory"},
        {{"--demo", "--preset", at("absent.preset")},
         "cannot open preset file \"" + at("absent.preset") + "\": No such file or directory"},
        {{"--plugin", fifo, "--demo"}, "no plug-in at \"" + fifo + "\": it is not a regular file"},
        {{"--plugin", at("absent.clap"), "--demo"},
         "no plug-in at \"" + at("absent.clap") + "\": No such file or directory"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-o", wav});
        // The --plugin cases skip render(), so the case's own plug-in is the only one given.
        const Finished f = args[0] == "--plugin" ? run_render(args, dir) : render(args);
        // A FIFO input with no writer must be refused, not waited on.
        EXPECT_FALSE(f.timed_out) << c.message;
        EXPECT_EQ(f.status, 1);
        EXPECT_EQ(f.err, "ostrel-render: " + c.message + "\n");
        EXPECT_FALSE(exists(wav));
    }
}

TEST_F(Hostile, ASignalDuringTheRenderRemovesThePartialFile) {
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        const std::string wav = at("long.wav");
        RenderProcess p(
            {"--plugin", fixture, "--notes", "60:127:0:1", "--seconds", "3600", "-o", wav}, dir);
        // The temporary file's name is the target's name plus ".partial-" and the render's process
        // id.
        const std::string partial = wav + ".partial-" + std::to_string(p.pid());
        // Wait until the render is writing.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        struct stat st {};
        // Waits until at least 100000 bytes have been written, or 20 s have passed. A 3600-second
        // render is still running by then.
        while ((::stat(partial.c_str(), &st) != 0 || st.st_size < 100000) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(::stat(partial.c_str(), &st), 0) << "no partial file appeared";
        p.signal(sig);
        const Finished f = p.wait(std::chrono::seconds(10));
        EXPECT_FALSE(f.timed_out);
        // The process must end by the signal itself, not by a normal exit. A parent can then see
        // that it was stopped.
        EXPECT_FALSE(f.exited) << sig;
        EXPECT_EQ(f.signal, sig);
        EXPECT_FALSE(exists(partial)) << "left behind after signal " << sig;
        EXPECT_FALSE(exists(wav));
    }
}

TEST_F(Hostile, APluginNamedWithoutAFolderIsTheFileHere) {
    fs::copy_file(fixture, at("ok.clap"));
    // Running in dir with the bare name "ok.clap", the copy in that folder must be loaded.
    const Finished f = run_render(
        {"--plugin", "ok.clap", "--notes", "60:127:0:0.1", "--seconds", "0.1", "-o", "out.wav"},
        dir, dir);
    EXPECT_EQ(f.status, 0) << f.err;
    EXPECT_TRUE(exists(at("out.wav")));
}

TEST_F(Hostile, TextFromFilesIsEscapedAndCutInMessages) {
    const std::string wav = at("out.wav");
    write(at("long.preset"), "name = x\n" + std::string(600000, 'y') + "\n");
    write(at("evil.preset"), "product = \x1B]0;owned\x07\x1B[2JEvil\nname = x\n");
    write(at("bom.preset"), "\xEF\xBB\xBF# quillet preset\nname = \x1B[31mRed\np0 = 0.25\n");

    Finished f = render({"--demo", "--preset", at("long.preset"), "-o", wav});
    EXPECT_EQ(f.status, 1);
    EXPECT_EQ(f.err, "ostrel-render: preset file \"" + at("long.preset") +
                         "\": line 2: expected `key = value`, found \"" + std::string(79, 'y') +
                         "\u2026\"\n");

    f = render({"--demo", "--preset", at("evil.preset"), "-o", wav});
    EXPECT_EQ(f.status, 1);
    // The escape and control bytes from the file are printed as \x escapes, so they never reach
    // the terminal raw.
    EXPECT_EQ(f.err, "ostrel-render: preset file \"" + at("evil.preset") +
                         "\": it is a \\x1B]0;owned\\x07\\x1B[2JEvil preset, not ostrel\n");

    // A byte-order mark is accepted; the preset's name reaches the terminal escaped.
    f = render(
        {"--notes", "60:127:0:0.1", "--seconds", "0.1", "--preset", at("bom.preset"), "-o", wav});
    EXPECT_EQ(f.status, 0) << f.err;
    // The preset's name also reaches standard output as escaped text, and no raw ESC byte appears
    // there at all.
    EXPECT_NE(f.out.find("preset \"\\x1B[31mRed\""), std::string::npos) << f.out;
    EXPECT_EQ(f.out.find('\x1B'), std::string::npos);
    EXPECT_EQ(lines(f.err), 0) << f.err;
}

}  // namespace
}  // namespace ostrel::render::testing
