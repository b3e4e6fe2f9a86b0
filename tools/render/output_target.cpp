/*
 * Decides how an output name will be written and then writes it. plan_output stats the name,
 * following links. A FIFO or character device becomes a stream target written in place. A regular
 * file or a missing name becomes a replace target: follow_links resolves its links and its folder
 * is checked. Anything else is refused. write_output then either opens and fills the stream, or
 * writes a temporary file beside the resolved path and renames it over that path; the temporary
 * file is registered for signal cleanup until then. Every failure comes back as one message naming
 * the file as given.
 */
#include "tools/render/output_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "tools/render/partial_files.h"
#include "tools/render/text_format.h"

namespace ostrel::render {
namespace {

// The folder holding `path`, with "." for a bare name: "a.wav" has an empty parent path and gives
// ".", while "out/a.wav" gives "out".
std::string folder_of(const std::string& path) {
    const std::string parent = std::filesystem::path(path).parent_path().string();
    return parent.empty() ? std::string(".") : parent;
}

// Follows symbolic links from `path` to the name that is not one (which need not exist yet:
// a link to a file still to be created leads to that name).
std::expected<std::string, int> follow_links(std::string path) {
    // Each pass resolves one link. After 40 hops without reaching a non-link the walk gives up
    // with ELOOP, which also ends a link cycle.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            // A missing name ends the walk. It is the name the caller will create, whether it was
            // given directly or reached through a dangling link.
            if (errno == ENOENT) return path;
            return std::unexpected(errno);
        }
        if (!S_ISLNK(st.st_mode)) return path;
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
        if (n < 0) return std::unexpected(errno);
        // readlink adds no terminating zero and truncates silently, so a result that fills the
        // whole buffer may be cut short and is refused.
        if (static_cast<std::size_t>(n) >= sizeof buf) return std::unexpected(ENAMETOOLONG);
        const std::string target(buf, static_cast<std::size_t>(n));
        // A relative target is relative to the link's own folder, not the working directory: a
        // link "out/x" pointing to "y.wav" leads to "out/y.wav".
        path = target.starts_with('/') ? target : folder_of(path) + "/" + target;
    }
    return std::unexpected(ELOOP);
}

const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "it is a directory";
    if (S_ISSOCK(mode)) return "it is a socket";
    if (S_ISBLK(mode)) return "it is a block device";
    return "it is not a regular file, a FIFO or a character device";
}

}  // namespace

std::expected<OutputTarget, std::string> plan_output(const std::string& name) {
    OutputTarget t;
    t.name = name;
    struct stat st {};
    // stat follows links, so a link to /dev/null or to a FIFO is seen as that device and becomes a
    // stream target under the name as given.
    if (::stat(name.c_str(), &st) == 0) {
        if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
            if (::access(name.c_str(), W_OK) != 0)
                return std::unexpected(
                    format_text("cannot write \"{}\": {}", name, std::strerror(errno)));
            t.kind = OutputKind::stream;
            t.path = name;
            return t;
        }
        // Regular files fall through to the replace path below; for anything else kind_of names
        // what was found.
        if (!S_ISREG(st.st_mode))
            return std::unexpected(
                format_text("cannot write \"{}\": {}", name, kind_of(st.st_mode)));
    } else if (errno != ENOENT) {
        // A stat failure other than a missing name, such as a permission error on a folder, stops
        // here. ENOENT goes on, since the file will be created.
        return std::unexpected(format_text("cannot create \"{}\": {}", name, std::strerror(errno)));
    }
    // A regular file, or a name still to be created (perhaps through a dangling link).
    auto path = follow_links(name);
    if (!path)
        return std::unexpected(
            format_text("cannot create \"{}\": {}", name, std::strerror(path.error())));
    // The temporary file goes in the resolved file's folder so the final rename stays within one
    // filesystem. That folder must exist, be a folder, and allow both creating entries (write) and
    // reaching them (search).
    const std::string folder = folder_of(*path);
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) != 0)
        return std::unexpected(format_text("cannot create \"{}\": folder \"{}\": {}", name, folder,
                                           std::strerror(errno)));
    if (!S_ISDIR(dir.st_mode))
        return std::unexpected(
            format_text("cannot create \"{}\": \"{}\" is not a folder", name, folder));
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return std::unexpected(format_text("cannot create \"{}\": folder \"{}\": {}", name, folder,
                                           std::strerror(errno)));
    t.kind = OutputKind::replace;
    t.path = *path;
    // Example: path "out/a.wav" in process 1234 gives "out/a.wav.partial-1234", so two processes
    // writing the same file use different temporary names.
    t.temp_path = format_text("{}.partial-{}", *path, static_cast<long>(::getpid()));
    return t;
}

std::expected<int, std::string> open_stream(const OutputTarget& target) {
    int fd = -1;
    do {
        // Retried while a signal interrupts it. There is no O_CREAT, since plan_output has already
        // found the FIFO or device in place.
        fd = ::open(target.path.c_str(), O_WRONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return std::unexpected(
            format_text("cannot write \"{}\": {}", target.name, std::strerror(errno)));
    return fd;
}

std::expected<void, std::string> write_fd(int fd, std::span<const uint8_t> bytes,
                                          const std::string& name) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write that returns zero counts as a failure rather than being retried, so the loop
        // cannot spin on a descriptor that accepts nothing.
        if (n <= 0)
            return std::unexpected(format_text("cannot write \"{}\": {}", name,
                                               n < 0 ? std::strerror(errno) : "nothing written"));
        done += static_cast<std::size_t>(n);
    }
    return {};
}

std::expected<void, std::string> write_output(const OutputTarget& target,
                                              std::span<const uint8_t> bytes) {
    if (target.kind == OutputKind::stream) {
        auto fd = open_stream(target);
        if (!fd) return std::unexpected(fd.error());
        auto written = write_fd(*fd, bytes, target.name);
        // A close failure is reported only when the writes succeeded, so the first error is the
        // one returned.
        if (::close(*fd) != 0 && written)
            return std::unexpected(
                format_text("cannot write \"{}\": {}", target.name, std::strerror(errno)));
        return written;
    }
    // Registered before the file is opened, so a signal arriving at any point before the rename
    // finds the name and unlinks it.
    register_partial_file(target.temp_path);
    auto fail = [&](const char* why) -> std::expected<void, std::string> {
        std::remove(target.temp_path.c_str());
        unregister_partial_file(target.temp_path);
        return std::unexpected(format_text("cannot write \"{}\": {}", target.name, why));
    };
    const int fd = ::open(target.temp_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        // errno is saved before unregister_partial_file runs, so the message reports the failure
        // of open.
        const int e = errno;
        unregister_partial_file(target.temp_path);
        return std::unexpected(
            format_text("cannot create \"{}\": {}", target.name, std::strerror(e)));
    }
    auto written = write_fd(fd, bytes, target.name);
    // On a write failure the close result is ignored: the write error is the one returned, and the
    // incomplete file is removed.
    if (!written) {
        ::close(fd);
        std::remove(target.temp_path.c_str());
        unregister_partial_file(target.temp_path);
        return written;
    }
    if (::close(fd) != 0) return fail(std::strerror(errno));
    // rename replaces the destination in one step, so a reader of target.path sees either the old
    // file or the complete new one.
    if (std::rename(target.temp_path.c_str(), target.path.c_str()) != 0)
        return fail(std::strerror(errno));
    // Unregistered only now: after the rename the temporary name no longer exists, and until then
    // a signal still unlinks the temporary file.
    unregister_partial_file(target.temp_path);
    return {};
}

}  // namespace ostrel::render
