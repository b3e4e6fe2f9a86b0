/*
 * Tests the three file helpers: read_text_file accepts only regular UTF-8 files within a size
 * limit, replace_file writes a temporary file in the target directory and then renames it over the
 * target, and write_file writes in place. Error texts are compared word for word.
 */
#include "quillet-host-native/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "quillet-host-native/tests/file_text.h"
#include "tests/support/probe.h"

namespace quillet::native {
namespace {

namespace fs = std::filesystem;
using probe::TempDir;
using testing::slurp;
using testing::spit;

TEST(ReadTextFile, OnlySmallRegularUtf8Files) {
    TempDir tmp;
    const fs::path dir = tmp.path();
    spit(dir / "ok.txt", "h\xC3\xA9llo");
    spit(dir / "bad.txt", "\xC3");
    spit(dir / "big.txt", "12345");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_symlink(dir / "ok.txt", dir / "link.txt");
    EXPECT_EQ(read_text_file(dir / "ok.txt"), "h\xC3\xA9llo");
    EXPECT_EQ(read_text_file(dir / "link.txt"), "h\xC3\xA9llo");
    // The limit is inclusive: the 5-byte file is read with a limit of 5 and refused with a limit
    // of 4.
    EXPECT_EQ(read_text_file(dir / "big.txt", 5), "12345");
    const std::vector<std::pair<std::expected<std::string, std::string>, std::string>> failures = {
        {read_text_file(dir / "big.txt", 4), "the file is too large"},
        {read_text_file(dir / "bad.txt"), "the file is not valid UTF-8 text"},
        {read_text_file(dir / "fifo"),
         "not a regular file"},  // returns at once: no writer is waited for
        {read_text_file(dir), "Is a directory"},
        {read_text_file(dir / "missing"), "No such file or directory"},
    };
    for (const auto& [result, message] : failures) {
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), message);
    }
}

TEST(ReplaceFile, ReplacesInOneStepAndCleansUp) {
    TempDir tmp;
    const fs::path dir = tmp.path();
    const fs::path outside = dir / "outside.txt";
    spit(outside, "untouched");
    ASSERT_TRUE(replace_file(dir, "a.preset", "first"));
    ASSERT_TRUE(replace_file(dir, "a.preset", "second"));
    EXPECT_EQ(slurp(dir / "a.preset"), "second");
    // A link planted under the temporary name is removed, not written through.
    fs::create_symlink(outside, dir / ".b.preset.tmp");
    // The snapshot of outside.txt shows the planted link at .b.preset.tmp was replaced, not
    // followed.
    ASSERT_TRUE(replace_file(dir, "b.preset", "b"));
    EXPECT_EQ(slurp(outside), "untouched");
    EXPECT_EQ(slurp(dir / "b.preset"), "b");
    // A failed rename reports the final path and leaves no temporary file.
    fs::create_directories(dir / "c.preset" / "occupied");
    const auto r = replace_file(dir, "c.preset", "c");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), (dir / "c.preset").string() + ": Is a directory");
    EXPECT_FALSE(fs::exists(dir / ".c.preset.tmp"));
    // A failed write reports the temporary path.
    const auto w = replace_file(dir / "missing-dir", "d.preset", "d");
    ASSERT_FALSE(w);
    EXPECT_EQ(w.error(),
              (dir / "missing-dir" / ".d.preset.tmp").string() + ": No such file or directory");
}

TEST(WriteFile, WritesInPlace) {
    TempDir tmp;
    ASSERT_TRUE(write_file(tmp.path() / "x", "long old content"));
    // The shorter second write leaves no trace of the first, so the file is truncated before
    // writing.
    ASSERT_TRUE(write_file(tmp.path() / "x", "new"));
    EXPECT_EQ(slurp(tmp.path() / "x"), "new");
    EXPECT_EQ(write_file(tmp.path() / "no" / "x", "y").error(), "No such file or directory");
    // Unlike read_text_file, write_file accepts a target that isn't a regular file.
    EXPECT_TRUE(write_file("/dev/null", "discarded"));
}

}  // namespace
}  // namespace quillet::native
