/*
 * Tests NativePresetIo, which runs an outside file-dialog program and turns its answer into queued
 * import, export or failure events. FakeDialogs builds a directory of shell scripts that record
 * their arguments and print a chosen path; that directory is passed to NativePresetIo as the place
 * to look for zenity or kdialog. The tests start a request, poll with take_event until the dialog
 * closes, then check the event, the dialog's arguments and any file it wrote.
 */
#include "quillet-host-native/native_preset_io.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "quillet-host-native/tests/file_text.h"
#include "tests/support/probe.h"

namespace quillet::native {
namespace {

namespace fs = std::filesystem;
using probe::TempDir;
using testing::slurp;
using testing::spit;

// A directory standing in for PATH, holding fake dialog programs that log their
// arguments (one per line, then "--end--") and print a chosen path.
class FakeDialogs {
  public:
    // The script writes its process id, logs its arguments one per line and then "--end--", runs
    // the shell text in before, prints answer and exits with exit_code. The answer goes inside
    // single quotes, so spaces in the path are printed unchanged.
    void add(const std::string& program, const std::string& answer, int exit_code = 0,
             const std::string& before = "") {
        const fs::path script = bin_.path() / program;
        spit(script,
             "#!/bin/sh\n"
             "echo $$ > '" +
                 (log_dir_.path() / "pid").string() +
                 "'\n"
                 "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" +
                 log().string() +
                 "'\n"
                 "echo --end-- >> '" +
                 log().string() + "'\n" + before +
                 "\n"
                 "printf '%s\\n' '" +
                 answer +
                 "'\n"
                 "exit " +
                 std::to_string(exit_code) + "\n");
        // Owner read, write and execute, so the script can be run as a program.
        fs::permissions(script, fs::perms::owner_all);
    }
    std::string path() const { return bin_.path().string(); }
    fs::path log() const { return log_dir_.path() / "args"; }
    std::vector<std::string> arguments() const {
        std::vector<std::string> lines;
        std::string all = slurp(log());
        // Only lines ended by a newline are collected, so a log line still being written is not
        // returned.
        for (size_t start = 0, nl; (nl = all.find('\n', start)) != std::string::npos;
             start = nl + 1)
            lines.push_back(all.substr(start, nl - start));
        return lines;
    }
    // When before is "exec sleep 30", sleep takes over the shell's process, so this id is the
    // process still running.
    pid_t pid() const { return static_cast<pid_t>(std::stol(slurp(log_dir_.path() / "pid"))); }

  private:
    TempDir bin_;
    TempDir log_dir_;
};

std::optional<IoEvent> wait_event(NativePresetIo& io) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (auto e = io.take_event()) return e;
        // Checked after take_event: an event queued between the two calls is still picked up by
        // the final take_event. It returns nullopt when the dialog closed with nothing queued, as
        // on a cancel.
        if (!io.dialog_open()) return io.take_event();
        const timespec pause{0, 2'000'000};
        ::nanosleep(&pause, nullptr);
    }
    return std::nullopt;
}

std::string home_dir() {
    const char* h = std::getenv("HOME");
    // The trailing slash matches the --filename value the dialog gets; with HOME unset this is
    // empty.
    return h ? std::string(h) + "/" : std::string();
}

std::vector<std::string> with_end(std::vector<std::string> v) {
    v.push_back("--end--");
    return v;
}

TEST(NativePresetIo, WithoutADialogProgramSaysSo) {
    TempDir empty;
    // An empty directory for the search, so neither dialog program is found.
    NativePresetIo io(0, empty.path().string());
    io.import_file();
    EXPECT_EQ(
        io.take_event(),
        (IoEvent{IoEvent::Kind::Failed,
                 "Couldn't import: no file dialog program found (install zenity or kdialog)"}));
    io.export_file("Lead.preset", "bytes");
    EXPECT_EQ(
        io.take_event(),
        (IoEvent{IoEvent::Kind::Failed,
                 "Couldn't export: no file dialog program found (install zenity or kdialog)"}));
    // Each request queues its failure at once and nothing more, and no dialog is left open.
    EXPECT_EQ(io.take_event(), std::nullopt);
    EXPECT_FALSE(io.dialog_open());
}

TEST(NativePresetIo, ImportReadsTheChosenFile) {
    TempDir files;
    spit(files.path() / "x.preset", "name = Imported\n");
    FakeDialogs fake;
    fake.add("zenity", (files.path() / "x.preset").string());
    NativePresetIo io(0, fake.path());
    io.import_file();
    // The dialog is still running here, so import_file returned without waiting for it.
    EXPECT_TRUE(io.dialog_open());
    EXPECT_EQ(wait_event(io), (IoEvent{IoEvent::Kind::Imported, "name = Imported\n"}));
    std::vector<std::string> expected = {"--file-selection", "--title=Import Presets"};
    if (!home_dir().empty()) expected.push_back("--filename=" + home_dir());
    expected.push_back("--file-filter=Preset or library | *.preset *.presetbank");
    EXPECT_EQ(fake.arguments(), with_end(expected));
    EXPECT_FALSE(io.dialog_open());
}

TEST(NativePresetIo, ImportFailures) {
    TempDir files;
    spit(files.path() / "bad.preset", "name = \xFF\n");
    const std::vector<std::pair<fs::path, std::string>> cases = {
        {files.path() / "missing.preset", "Couldn't import: No such file or directory"},
        {files.path() / "bad.preset", "Couldn't import: the file is not valid UTF-8 text"},
        {files.path(), "Couldn't import: Is a directory"},
    };
    for (const auto& [chosen, message] : cases) {
        FakeDialogs fake;
        fake.add("zenity", chosen.string());
        NativePresetIo io(0, fake.path());
        io.import_file();
        EXPECT_EQ(wait_event(io), (IoEvent{IoEvent::Kind::Failed, message}));
    }
}

// Exit status 1 counts as cancelled and queues nothing; any other non-zero status, such as 5, is
// reported along with the program's name.
TEST(NativePresetIo, CancelQueuesNothingAndAFailingDialogIsReported) {
    FakeDialogs cancel;
    cancel.add("zenity", "", 1);
    NativePresetIo io(0, cancel.path());
    io.import_file();
    EXPECT_EQ(wait_event(io), std::nullopt);
    EXPECT_FALSE(io.dialog_open());

    FakeDialogs broken;
    broken.add("zenity", "", 5);
    NativePresetIo io2(0, broken.path());
    io2.export_file("a.preset", "x");
    EXPECT_EQ(wait_event(io2),
              (IoEvent{IoEvent::Kind::Failed,
                       "Couldn't export: the file dialog (zenity) exited with status 5"}));
}

TEST(NativePresetIo, ASecondRequestWhileADialogIsOpenIsIgnored) {
    TempDir files;
    spit(files.path() / "x.preset", "name = Once\n");
    FakeDialogs fake;
    // The sleep keeps the first dialog open while the two further requests arrive.
    fake.add("zenity", (files.path() / "x.preset").string(), 0, "sleep 0.3");
    NativePresetIo io(0, fake.path());
    io.import_file();
    io.import_file();
    io.export_file("Lead.preset", "bytes");
    EXPECT_EQ(wait_event(io), (IoEvent{IoEvent::Kind::Imported, "name = Once\n"}));
    EXPECT_EQ(io.take_event(), std::nullopt);
    const auto args = fake.arguments();
    // One "--end--" in the log means the script ran only once.
    EXPECT_EQ(std::count(args.begin(), args.end(), "--end--"), 1);
}

TEST(NativePresetIo, ExportWritesTheBytes) {
    struct Case {
        std::string suggested, title, filter, offered;
    };
    // The extension picks the title and filter; a '/' in the suggested name, as in AC/DC, is
    // offered as '_'.
    const std::vector<Case> cases = {
        {"Lead.preset", "Export Preset", "Preset | *.preset", "Lead.preset"},
        {"User presets.presetbank", "Export User Presets", "Preset library | *.presetbank",
         "User presets.presetbank"},
        {"AC/DC.preset", "Export Preset", "Preset | *.preset", "AC_DC.preset"},
    };
    for (const Case& c : cases) {
        TempDir files;
        const fs::path target = files.path() / "Chosen Name.preset";
        FakeDialogs fake;
        fake.add("zenity", target.string());
        NativePresetIo io(0, fake.path());
        io.export_file(c.suggested, "exported bytes\n");
        // The event gives only the chosen file's name, without its directory.
        EXPECT_EQ(wait_event(io), (IoEvent{IoEvent::Kind::Exported, "Chosen Name.preset"}));
        EXPECT_EQ(slurp(target), "exported bytes\n");
        std::vector<std::string> expected = {"--file-selection",
                                             "--title=" + c.title,
                                             "--save",
                                             "--confirm-overwrite",
                                             "--filename=" + home_dir() + c.offered,
                                             "--file-filter=" + c.filter};
        EXPECT_EQ(fake.arguments(), with_end(expected));
    }
}

TEST(NativePresetIo, ExportFailureAndFileNameText) {
    TempDir files;
    FakeDialogs dir_pick;
    dir_pick.add("zenity", files.path().string());
    NativePresetIo io(0, dir_pick.path());
    io.export_file("a.preset", "x");
    EXPECT_EQ(wait_event(io), (IoEvent{IoEvent::Kind::Failed, "Couldn't export: Is a directory"}));

    FakeDialogs odd_name;
    odd_name.add("zenity", (files.path() / "caf\xE9.preset").string());
    NativePresetIo io2(0, odd_name.path());
    io2.export_file("a.preset", "x");
    // The name byte that isn't valid UTF-8 shows up as the replacement character U+FFFD in the
    // event text.
    EXPECT_EQ(wait_event(io2), (IoEvent{IoEvent::Kind::Exported, "caf\xEF\xBF\xBD.preset"}));
}

TEST(NativePresetIo, KDialogGetsTheParentWindow) {
    TempDir files;
    spit(files.path() / "x.preset", "name = K\n");
    FakeDialogs fake;
    fake.add("kdialog", (files.path() / "x.preset").string());
    // This directory holds only kdialog. The window id 0x2a00005 reaches it in decimal after
    // --attach: 2·16⁶ + 10·16⁵ + 5 = 44040197.
    NativePresetIo io(0x2a00005, fake.path());
    io.import_file();
    EXPECT_EQ(wait_event(io), (IoEvent{IoEvent::Kind::Imported, "name = K\n"}));
    EXPECT_EQ(fake.arguments(),
              with_end({"--title", "Import Presets", "--attach", "44040197", "--getopenfilename",
                        home_dir().empty() ? "." : home_dir(),
                        "Preset or library (*.preset *.presetbank)"}));
}

TEST(NativePresetIo, PollingNeverWaitsAndClosingAbandonsTheDialog) {
    FakeDialogs fake;
    fake.add("zenity", "/never", 0, "exec sleep 30");
    pid_t pid = -1;
    {
        NativePresetIo io(0, fake.path());
        io.import_file();
        // Wait until the fake has started, then poll: it runs for 30 s, so any answer
        // but "nothing yet" would mean take_event waited for it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Waits for the log file so the polls below happen while the dialog is surely running.
        while (!fs::exists(fake.log()) && std::chrono::steady_clock::now() < deadline) {
            const timespec pause{0, 2'000'000};
            ::nanosleep(&pause, nullptr);
        }
        // take_event is called ten times while the 30-second fake runs, and each call finds
        // nothing.
        for (int i = 0; i < 10; ++i) EXPECT_EQ(io.take_event(), std::nullopt);
        EXPECT_TRUE(io.dialog_open());
        pid = fake.pid();
    }
    // The dialog process is gone and reaped (no zombie left).
    EXPECT_EQ(::kill(pid, 0), -1);
    // A zombie would still answer kill(pid, 0), so ESRCH shows that the process was both ended and
    // reaped when io went out of scope.
    EXPECT_EQ(errno, ESRCH);
}

TEST(NativePresetIo, NoSharingNoDrops) {
    // With an empty search path and no sharing, share fails with a message and import_dropped
    // refuses the dropped files.
    NativePresetIo io(0, "");
    EXPECT_FALSE(io.can_share());
    EXPECT_EQ(io.share("text").error(), "sharing isn't available here");
    const std::vector<std::string> files = {"/tmp/a.preset"};
    EXPECT_FALSE(io.import_dropped(files));
}

}  // namespace
}  // namespace quillet::native
