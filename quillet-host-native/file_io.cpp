/*
 * Whole-file helpers built on POSIX descriptors: a size-bounded read that accepts only regular
 * files holding UTF-8, an all-or-nothing replace through a temporary file and rename, an in-place
 * write with fsync, a best-effort directory flush, and errno-to-text conversion. The Fd guard
 * closes each descriptor on every early return. Its close method lets writers see errors the
 * system reports only at close. replace_file calls sync_directory after the rename when sync_dir
 * is true.
 */
#include "quillet-host-native/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "quillet-model/utf8.h"

namespace quillet::native {

std::string system_error_text(int error) {
    return std::system_category().message(error);
}

namespace {

// Owns one descriptor and closes it on destruction unless close was already called, which sets it
// to -1.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now and reports the error of close (which can carry a deferred write error).
    int close() {
        const int r = ::close(fd_);
        fd_ = -1;
        return r;
    }

  private:
    int fd_;
};

// Loops because write may accept only part of the bytes. On failure errno is left from the failing
// write, for the caller to turn into text.
bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

std::expected<std::string, std::string> read_text_file(const std::filesystem::path& path,
                                                       size_t max_bytes) {
    // O_NONBLOCK so that opening a FIFO doesn't wait for a writer; only regular files
    // are read.
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) return std::unexpected(system_error_text(errno));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return std::unexpected(system_error_text(errno));
    // Directories get the system's "is a directory" text, other non-regular files a fixed message.
    if (S_ISDIR(st.st_mode)) return std::unexpected(system_error_text(EISDIR));
    if (!S_ISREG(st.st_mode)) return std::unexpected("not a regular file");
    // The size from fstat refuses large files before any reading. The loop below checks again on
    // the bytes actually read, because the file can grow after fstat.
    if (static_cast<uint64_t>(st.st_size) > max_bytes)
        return std::unexpected("the file is too large");
    std::string text;
    // The reserve uses st_size only as a hint. The size limit is enforced on the real byte count
    // below.
    text.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(system_error_text(errno));
        }
        if (n == 0) break;
        if (text.size() + static_cast<size_t>(n) > max_bytes)
            return std::unexpected("the file is too large");
        text.append(buf, static_cast<size_t>(n));
    }
    if (!valid_utf8(text)) return std::unexpected("the file is not valid UTF-8 text");
    return text;
}

std::expected<void, std::string> replace_file(const std::filesystem::path& dir,
                                              const std::string& file_name, std::string_view bytes,
                                              bool sync_dir) {
    // For example, dir plus "a.preset" uses dir/".a.preset.tmp". It is in the same directory, so
    // the rename stays on one file system and replaces the target in one step.
    const std::filesystem::path tmp = dir / ("." + file_name + ".tmp");
    const std::filesystem::path target = dir / file_name;
    const auto fail = [](const std::filesystem::path& p, int error) {
        return std::unexpected(p.string() + ": " + system_error_text(error));
    };
    // A stale temporary file (or anything planted under its name, such as a symbolic
    // link) is removed, never written through: the new one is created exclusively.
    if (::unlink(tmp.c_str()) != 0 && errno != ENOENT) return fail(tmp, errno);
    // O_EXCL with O_NOFOLLOW fails instead of opening anything that appeared under the temporary
    // name since the unlink.
    Fd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.get() < 0) return fail(tmp, errno);
    if (!write_all(fd.get(), bytes) || ::fsync(fd.get()) != 0 || fd.close() != 0) {
        // errno is saved before unlink can overwrite it. The close is reached only after a
        // successful fsync; otherwise the Fd destructor closes the file.
        const int error = errno;
        ::unlink(tmp.c_str());
        return fail(tmp, error);
    }
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(tmp.c_str());
        return fail(target, error);
    }
    if (sync_dir) sync_directory(dir);
    return {};
}

std::expected<void, std::string> write_file(const std::filesystem::path& path,
                                            std::string_view bytes) {
    // Unlike replace_file, this follows symbolic links and truncates in place, because the path
    // was picked by the user.
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666));
    if (fd.get() < 0) return std::unexpected(system_error_text(errno));
    if (!write_all(fd.get(), bytes)) return std::unexpected(system_error_text(errno));
    // EINVAL: the file (a device, say) has nothing to flush.
    if (::fsync(fd.get()) != 0 && errno != EINVAL) return std::unexpected(system_error_text(errno));
    if (fd.close() != 0) return std::unexpected(system_error_text(errno));
    return {};
}

void sync_directory(const std::filesystem::path& dir) {
    // Errors from open or fsync are ignored.
    Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) ::fsync(fd.get());
}

}  // namespace quillet::native
