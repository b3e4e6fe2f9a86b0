#pragma once
// The platform's file dialog as a child process: zenity or kdialog, started with
// posix_spawn and an argument vector (never through a shell), its answer read from a
// pipe. Polled from the main thread without waiting.

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillet::native {

enum class DialogTool { Zenity, KDialog };

struct DialogProgram {
    DialogTool tool;
    std::string path;  // absolute path of the executable
};

struct FileDialogRequest {
    bool save = false;  // false: choose a file to open
    std::string title;
    std::string filter_name;              // e.g. "Preset or library"
    std::vector<std::string> extensions;  // without dots, e.g. "preset"
    std::string suggested_name;           // save only: the file name offered
    std::string start_dir;                // where the dialog opens
    uint64_t parent_window = 0;           // X11 window id, 0 for none
};

// The first dialog program found in the directories of search_path (":"-separated as
// PATH is): kdialog first when prefer_kdialog, else zenity first.
std::optional<DialogProgram> find_dialog_program(std::string_view search_path, bool prefer_kdialog);

// The argument vector for the program, argv[0] included.
std::vector<std::string> dialog_arguments(const DialogProgram& program,
                                          const FileDialogRequest& request);

struct DialogOutcome {
    enum class Kind { Chosen, Cancelled, Failed };
    Kind kind;
    std::string text;  // Chosen: the file's path. Failed: what went wrong.
};

class FileDialog {
  public:
    // Starts the program; the error is the system's error text.
    static std::expected<FileDialog, std::string> start(const DialogProgram& program,
                                                        const FileDialogRequest& request);

    FileDialog(FileDialog&& other) noexcept;
    FileDialog& operator=(FileDialog&& other) noexcept;
    FileDialog(const FileDialog&) = delete;
    FileDialog& operator=(const FileDialog&) = delete;
    // A dialog still open is abandoned: the program is stopped and reaped.
    ~FileDialog();

    // Reads what the program wrote so far and checks whether it has finished, without
    // waiting. Returns the outcome once it has.
    std::optional<DialogOutcome> poll();

  private:
    FileDialog(pid_t pid, int fd, std::string program_name);
    void abandon() noexcept;

    pid_t pid_ = -1;  // -1 once reaped
    int fd_ = -1;     // read end of the program's standard output
    bool eof_ = false;
    std::string output_;
    std::string program_name_;
};

}  // namespace quillet::native
