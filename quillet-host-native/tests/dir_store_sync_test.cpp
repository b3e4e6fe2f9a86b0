// When the store flushes what to the disk: every preset file before it takes its name, and its
// folder after the rename, or, in a batch of writes, each folder once at the end. The test
// program's own fsync and rename record their paths (the store's calls bind to them) and then
// make the system call.

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "quillet-host-native/dir_store.h"
#include "tests/support/probe.h"

namespace {

std::vector<std::string>* g_heard = nullptr;  // set while a test listens

std::string fd_path(int fd) {
    char buf[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : "?";
}

}  // namespace

extern "C" int fsync(int fd) {
    if (g_heard != nullptr) g_heard->push_back("fsync " + fd_path(fd));
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

extern "C" int rename(const char* from, const char* to) {
    if (g_heard != nullptr) g_heard->push_back(std::string("rename ") + to);
    return static_cast<int>(::syscall(SYS_rename, from, to));
}

namespace quillet::native {
namespace {

TEST(DirStoreSync, EachFileBeforeItsRenameAndEachFolderAfterOrOnceAtTheEndOfABatch) {
    probe::TempDir dir;
    const std::string root = std::filesystem::canonical(dir.path()).string();
    DirStore store(root);
    ASSERT_TRUE(store.add_folder("Pads"));
    const std::vector<std::string> single = {
        "fsync " + root + "/Pads/.A.preset.tmp",
        "rename " + root + "/Pads/A.preset",
        "fsync " + root + "/Pads",
    };
    const std::vector<std::string> batch = {
        "fsync " + root + "/Pads/.A.preset.tmp",
        "rename " + root + "/Pads/A.preset",
        "fsync " + root + "/Pads/.B.preset.tmp",
        "rename " + root + "/Pads/B.preset",
        "fsync " + root + "/.C.preset.tmp",
        "rename " + root + "/C.preset",
        "end",
        "fsync " + root,
        "fsync " + root + "/Pads",
    };
    std::vector<std::string> heard;
    g_heard = &heard;
    ASSERT_TRUE(store.write({"A", "Pads"}, "a"));
    EXPECT_EQ(heard, single);

    heard.clear();
    store.begin_batch();
    ASSERT_TRUE(store.write({"A", "Pads"}, "a2"));
    ASSERT_TRUE(store.write({"B", "Pads"}, "b"));
    ASSERT_TRUE(store.write({"C", std::nullopt}, "c"));
    EXPECT_FALSE(store.write({"../D", std::nullopt}, "d"));
    heard.push_back("end");
    store.end_batch();
    EXPECT_EQ(heard, batch);

    // After the batch, writes flush their folder again at once.
    heard.clear();
    ASSERT_TRUE(store.write({"A", "Pads"}, "a"));
    EXPECT_EQ(heard, single);
    g_heard = nullptr;
    EXPECT_EQ(store.read({"B", "Pads"}), "b");
}

}  // namespace
}  // namespace quillet::native
