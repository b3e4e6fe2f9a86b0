/*
 * Finds zenity or kdialog in a colon-separated search path, turns a FileDialogRequest into that
 * program's argument vector, and runs it as a child process whose standard output goes to a
 * non-blocking pipe. find_dialog_program picks the program, dialog_arguments builds argv, and
 * FileDialog::start spawns the child and hands back an object that owns its pid and the pipe's
 * read end. The caller then calls poll repeatedly until it returns an outcome, which reaps the
 * child and closes the pipe. Moves transfer the pid and descriptor, and destroying or
 * move-assigning over a dialog still running stops and reaps it through abandon.
 */
#include "quillet-host-native/file_dialog.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

#include "quillet-host-native/file_io.h"

// Passed to posix_spawn, so the dialog inherits the host's whole environment.
extern char** environ;

namespace quillet::native {

namespace {

// More than any path the dialog can print; the rest is dropped.
constexpr size_t kMaxOutput = 1u << 16;

// access checks execute permission for the process's real user and group.
bool executable(const std::string& path) {
    return ::access(path.c_str(), X_OK) == 0;
}

// Tries each entry in order and returns the first executable match. For example,
// "/usr/bin::bin:/opt/x" checks /usr/bin/zenity, skips the empty entry and "bin", then checks
// /opt/x/zenity. Because the loop runs while start <= size, an empty entry after a trailing colon
// is still visited, and then skipped.
std::optional<std::string> find_in(std::string_view search_path, std::string_view program) {
    size_t start = 0;
    while (start <= search_path.size()) {
        const size_t colon = search_path.find(':', start);
        const size_t end = colon == std::string_view::npos ? search_path.size() : colon;
        const std::string_view dir = search_path.substr(start, end - start);
        // Only absolute directories: a relative entry would depend on the host's
        // working directory.
        if (!dir.empty() && dir.front() == '/') {
            std::string candidate(dir);
            candidate.append("/").append(program);
            if (executable(candidate)) return candidate;
        }
        // Needed: with colon at npos, colon + 1 wraps to 0 and the search would restart forever.
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
    return std::nullopt;
}

// A suggested file name must not wander into other directories or carry control bytes.
std::string safe_file_name(std::string_view name) {
    std::string out;
    // Bytes 0x80 and above pass unchanged because of the unsigned cast, so UTF-8 names survive.
    // For example, "a/b\n" becomes "a_b_".
    for (char c : name) out += (c == '/' || static_cast<unsigned char>(c) < 0x20) ? '_' : c;
    return out;
}

}  // namespace

// The whole search path is scanned for the preferred tool before the other is tried. So when
// kdialog is not preferred, a zenity in the last directory still wins over a kdialog in the first.
std::optional<DialogProgram> find_dialog_program(std::string_view search_path,
                                                 bool prefer_kdialog) {
    using Candidate = std::pair<DialogTool, std::string_view>;
    const Candidate zenity{DialogTool::Zenity, "zenity"};
    const Candidate kdialog{DialogTool::KDialog, "kdialog"};
    const std::array<Candidate, 2> order =
        prefer_kdialog ? std::array{kdialog, zenity} : std::array{zenity, kdialog};
    for (const auto& [tool, name] : order) {
        if (auto path = find_in(search_path, name)) return DialogProgram{tool, std::move(*path)};
    }
    return std::nullopt;
}

std::vector<std::string> dialog_arguments(const DialogProgram& program,
                                          const FileDialogRequest& r) {
    // For example, {"preset", "presetbank"} gives "*.preset *.presetbank".
    std::string patterns;
    for (const std::string& ext : r.extensions) {
        if (!patterns.empty()) patterns += ' ';
        patterns += "*." + ext;
    }
    std::string start = r.start_dir;
    // The trailing slash makes the dialog treat the start as a directory. For a save, "/home/u"
    // with "x.preset" becomes "/home/u/x.preset". With an empty start_dir, a save starts from the
    // bare file name.
    if (!start.empty() && start.back() != '/') start += '/';
    if (r.save) start += safe_file_name(r.suggested_name);

    if (program.tool == DialogTool::Zenity) {
        // zenity takes each option and its value as one "--key=value" element, while kdialog below
        // takes them as separate elements.
        std::vector<std::string> args = {"zenity", "--file-selection", "--title=" + r.title};
        if (r.save) {
            args.push_back("--save");
            args.push_back("--confirm-overwrite");
        }
        if (!start.empty()) args.push_back("--filename=" + start);
        // zenity's filter syntax is "Name | *.a *.b".
        args.push_back("--file-filter=" + r.filter_name + " | " + patterns);
        return args;
    }
    std::vector<std::string> args = {"kdialog", "--title", r.title};
    // Only kdialog receives the parent window. zenity gets no parent here.
    if (r.parent_window != 0) {
        args.push_back("--attach");
        args.push_back(std::to_string(r.parent_window));
    }
    args.push_back(r.save ? "--getsavefilename" : "--getopenfilename");
    // kdialog needs a start-path argument, so "." is used when none is given. That is the working
    // directory the child inherits from the host.
    args.push_back(start.empty() ? "." : start);
    args.push_back(r.filter_name + " (" + patterns + ")");
    return args;
}

std::expected<FileDialog, std::string> FileDialog::start(const DialogProgram& program,
                                                         const FileDialogRequest& request) {
    const std::vector<std::string> args = dialog_arguments(program, request);
    std::vector<char*> argv;
    // posix_spawn takes char* const[] but doesn't change the strings. args stays alive until start
    // returns, so the pointers stay valid for the call.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    int fds[2];
    // Both ends are close-on-exec, so other children the host spawns don't inherit them. The dup2
    // onto descriptor 1 below gives the dialog a copy without that flag.
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(system_error_text(errno));
    ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input and standard error go to /dev/null, so only what the dialog prints on
    // standard output reaches the pipe.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // The host's own descriptors stay out of the dialog even when they lack close-on-exec.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The host may block or catch signals on its threads; the dialog starts clean.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    // Without these flags, the mask and default sets above would be ignored.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const int error =
        ::posix_spawn(&pid, program.path.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(fds[1]);
    // The parent's write end was closed just above, so the pipe reports end of file once the
    // dialog exits. On a spawn failure the read end is closed too, and nothing is left open.
    if (error != 0) {
        ::close(fds[0]);
        // posix_spawn returns its error number instead of setting errno.
        return std::unexpected(args[0] + ": " + system_error_text(error));
    }
    return FileDialog(pid, fds[0], args[0]);
}

FileDialog::FileDialog(pid_t pid, int fd, std::string program_name)
    : pid_(pid), fd_(fd), program_name_(std::move(program_name)) {}

// The source is left with pid and fd -1, so its destructor's abandon does nothing.
FileDialog::FileDialog(FileDialog&& o) noexcept
    : pid_(std::exchange(o.pid_, -1)),
      fd_(std::exchange(o.fd_, -1)),
      eof_(o.eof_),
      output_(std::move(o.output_)),
      program_name_(std::move(o.program_name_)) {}

FileDialog& FileDialog::operator=(FileDialog&& o) noexcept {
    if (this != &o) {
        // Stops this object's own dialog before taking over the other's, so the old child is not
        // leaked.
        abandon();
        pid_ = std::exchange(o.pid_, -1);
        fd_ = std::exchange(o.fd_, -1);
        eof_ = o.eof_;
        output_ = std::move(o.output_);
        program_name_ = std::move(o.program_name_);
    }
    return *this;
}

FileDialog::~FileDialog() {
    abandon();
}

// Gives the child 20 non-blocking checks, about 2 ms apart (roughly 40 ms), to exit after SIGTERM,
// then sends SIGKILL and waits without a time limit.
void FileDialog::abandon() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (pid_ <= 0) return;
    // Ask the dialog to close, give it a moment, then stop it; always reap it so no
    // zombie is left behind in the host.
    ::kill(pid_, SIGTERM);
    for (int i = 0; i < 20; ++i) {
        const pid_t r = ::waitpid(pid_, nullptr, WNOHANG);
        // A nonzero result is either the reaped child or an error such as ECHILD when the host
        // reaps children itself. Either way there is nothing left to wait for.
        if (r != 0) {
            pid_ = -1;
            return;
        }
        const timespec pause{0, 2'000'000};
        ::nanosleep(&pause, nullptr);
    }
    ::kill(pid_, SIGKILL);
    // The blocking wait is retried only when a signal interrupts it.
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
}

// Drains the pipe before checking for exit, so a child blocked writing to a full pipe can finish.
// After the child is seen to finish, it drains again to catch what it wrote just before exiting.
std::optional<DialogOutcome> FileDialog::poll() {
    const auto drain = [this] {
        char buf[4096];
        while (fd_ >= 0 && !eof_) {
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n > 0) {
                // Bytes beyond kMaxOutput are still read, then dropped, so the pipe keeps
                // emptying. The total stays capped at 64 KiB.
                if (output_.size() < kMaxOutput)
                    output_.append(
                        buf, static_cast<size_t>(std::min<size_t>(n, kMaxOutput - output_.size())));
            } else if (n == 0) {
                eof_ = true;
            } else if (errno != EINTR) {
                break;  // EAGAIN: nothing more for now
            }
        }
    };
    // After an outcome has been returned, both are -1 and every later call returns nothing.
    if (pid_ < 0 && fd_ < 0) return std::nullopt;  // already reported
    drain();
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == 0) return std::nullopt;
    // The status is only meaningful when waitpid returned this child. In the ECHILD case the
    // outcome rests on the output alone.
    bool status_known = r == pid_;
    if (r < 0 && errno == ECHILD) {
        // The host reaps children itself (SIGCHLD ignored): the end of the output is
        // the only sign that the dialog finished.
        if (!eof_) return std::nullopt;
    } else if (r < 0) {
        return std::nullopt;  // EINTR: try on the next poll
    }
    pid_ = -1;
    drain();
    ::close(fd_);
    fd_ = -1;

    std::string path = output_;
    // One trailing newline is stripped, so "/home/u/a.preset\n" becomes "/home/u/a.preset".
    if (!path.empty() && path.back() == '\n') path.pop_back();
    // Exit status 1 is treated as the user cancelling, not as a failure.
    if (status_known && WIFEXITED(status) && WEXITSTATUS(status) == 1)
        return DialogOutcome{DialogOutcome::Kind::Cancelled, {}};
    if (status_known && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
        const std::string how = WIFEXITED(status)
                                    ? "exited with status " + std::to_string(WEXITSTATUS(status))
                                    : "was stopped by signal " + std::to_string(WTERMSIG(status));
        return DialogOutcome{DialogOutcome::Kind::Failed,
                             "the file dialog (" + program_name_ + ") " + how};
    }
    // A successful exit, or an unknown status, with no output also counts as a cancel.
    if (path.empty()) return DialogOutcome{DialogOutcome::Kind::Cancelled, {}};
    return DialogOutcome{DialogOutcome::Kind::Chosen, std::move(path)};
}

}  // namespace quillet::native
