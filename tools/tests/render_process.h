#pragma once
// Starts the built ostrel-render as a child process, for tests that need more than waiting for
// it: another working folder, a signal while it renders, a time limit (so a program that hangs
// on a FIFO fails the test instead of stopping the suite).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace ostrel::render::testing {

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Finished {
    bool exited = false;  // exited normally with `status`
    int status = -1;
    int signal = 0;  // the signal that ended it, if one did
    bool timed_out = false;
    std::string out, err;
};

class RenderProcess {
  public:
    // `dir`: the working folder, empty for this one. Output goes to files under `scratch`.
    RenderProcess(const std::vector<std::string>& args, const std::string& scratch,
                  const std::string& dir = "")
        : out_path_(scratch + "stdout.txt"), err_path_(scratch + "stderr.txt") {
        std::string exe = OSTREL_RENDER_EXE;
        std::vector<std::string> copies(args);
        std::vector<char*> argv{exe.data()};
        for (std::string& a : copies) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out_path_.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err_path_.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_GT(pid_, 0) << "cannot start " << exe;
    }
    ~RenderProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    RenderProcess(const RenderProcess&) = delete;
    RenderProcess& operator=(const RenderProcess&) = delete;

    pid_t pid() const { return pid_; }
    void signal(int sig) const {
        if (pid_ > 0) ::kill(pid_, sig);
    }

    // Waits for the end, at most `limit`; a process still running then is killed.
    Finished wait(std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        Finished f;
        if (pid_ <= 0) return f;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int wstatus = 0;
        for (;;) {
            const pid_t r = ::waitpid(pid_, &wstatus, WNOHANG);
            if (r == pid_) break;
            if (std::chrono::steady_clock::now() > deadline) {
                f.timed_out = true;
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &wstatus, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pid_ = -1;
        f.exited = WIFEXITED(wstatus);
        f.status = f.exited ? WEXITSTATUS(wstatus) : -1;
        f.signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
        f.out = slurp(out_path_);
        f.err = slurp(err_path_);
        return f;
    }

  private:
    pid_t pid_ = -1;
    std::string out_path_, err_path_;
};

inline Finished run_render(const std::vector<std::string>& args, const std::string& scratch,
                           const std::string& dir = "") {
    RenderProcess p(args, scratch, dir);
    return p.wait();
}

}  // namespace ostrel::render::testing
