#pragma once
// Where an output file (-o, --state-out, --save-preset) goes, decided and checked before
// anything is rendered. A new path or a regular file is replaced atomically: the bytes go to a
// temporary file beside it that is renamed onto it once complete. A symbolic link keeps
// pointing where it did: the file it leads to is replaced. A FIFO or a character device
// (/dev/null, a terminal, a pipe named through /dev/stdout) is written directly, front to
// back. Anything else (a directory, a socket, a block device) is refused. Main thread.

#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace ostrel::render {

enum class OutputKind { replace, stream };

struct OutputTarget {
    std::string name;  // as given, for messages
    OutputKind kind = OutputKind::replace;
    std::string path;       // replace: the file to replace, links followed; stream: as given
    std::string temp_path;  // replace only: "<path>.partial-<pid>", in the same folder
};

// Checks that `name` can be written: for a file to replace, its folder exists and is writable;
// for a stream, it is writable. Every problem is one line naming the file and the reason.
std::expected<OutputTarget, std::string> plan_output(const std::string& name);

// Writes `bytes` to the target: through its temporary file and a rename, or straight into the
// stream. The temporary file is removed on failure, and on SIGINT, SIGTERM and SIGHUP.
std::expected<void, std::string> write_output(const OutputTarget& target,
                                              std::span<const uint8_t> bytes);

// Opens a stream target for writing (for a FIFO this waits for a reader); the descriptor, or
// the reason it could not be opened.
std::expected<int, std::string> open_stream(const OutputTarget& target);

// Writes all of `bytes` to `fd`, going on after short and interrupted writes.
std::expected<void, std::string> write_fd(int fd, std::span<const uint8_t> bytes,
                                          const std::string& name);

}  // namespace ostrel::render
