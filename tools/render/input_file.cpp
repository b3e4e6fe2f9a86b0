/*
 * Reads a whole file into memory after checking, on the open descriptor, that it is a regular file
 * within a size limit. The descriptor is opened non-blocking, checked with fstat, switched back to
 * blocking, then read in 64 KiB chunks until end of file. Fd closes it on every return path. Each
 * failure goes through error or too_large, which build the message from `what` and `path`.
 */
#include "tools/render/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/render/text_format.h"

namespace ostrel::render {
namespace {

// Picks the reason text for a mode that failed S_ISREG; any type not matched here gets the generic
// reason.
const char* not_regular(mode_t mode) {
    if (S_ISDIR(mode)) return "it is a directory";
    if (S_ISFIFO(mode)) return "it is a FIFO, not a regular file";
    if (S_ISCHR(mode)) return "it is a character device, not a regular file";
    if (S_ISBLK(mode)) return "it is a block device, not a regular file";
    if (S_ISSOCK(mode)) return "it is a socket, not a regular file";
    return "it is not a regular file";
}

class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

}  // namespace

std::expected<std::vector<uint8_t>, std::string> read_input_file(const std::string& path,
                                                                 std::string_view what,
                                                                 std::size_t max_bytes) {
    auto error = [&](std::string_view verb, const char* why) {
        return std::unexpected(format_text("cannot {} {} \"{}\": {}", verb, what, path, why));
    };
    // Non-blocking, so that opening a FIFO does not wait for a writer; the type is checked on
    // the descriptor itself, so the file cannot be swapped between the check and the read.
    int raw = -1;
    do {
        raw = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (raw < 0 && errno == EINTR);
    if (raw < 0) return error("open", std::strerror(errno));
    const Fd fd(raw);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return error("open", std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return error("open", not_regular(st.st_mode));
    auto too_large = [&] {
        return std::unexpected(
            format_text("{} \"{}\" is larger than {} MiB", what, path, max_bytes >> 20));
    };
    // The size from fstat is checked before any read, so an oversized file is refused without
    // reading it.
    if (static_cast<uint64_t>(st.st_size) > max_bytes) return too_large();
    const int flags = ::fcntl(fd.get(), F_GETFL);
    // Blocking mode is restored so that reads wait normally; if F_GETFL fails, the flags stay as
    // they were opened.
    if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);

    std::vector<uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    uint8_t buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return error("read", std::strerror(errno));
        if (n == 0) break;
        bytes.insert(bytes.end(), buf, buf + n);
        // Checked again after each chunk because the file can grow after fstat; the vector can
        // pass the limit by less than one chunk before this fires.
        if (bytes.size() > max_bytes) return too_large();  // grew while being read
    }
    return bytes;
}

}  // namespace ostrel::render
