/*
 * Runs the shared store contract against DirStore on a real disk, then checks what only a disk can
 * show: the file layout, which entries get listed, how symlinks are kept from carrying changes
 * outside the root, the exact OS error texts, and how the default root is taken from the
 * environment. DirStoreTest gives each test a root that does not exist yet, next to an outside
 * folder holding one preset file; links point there, and snapshots show whether it changed.
 * DefaultRootTest saves XDG_DATA_HOME and HOME before each test and puts them back afterwards.
 */
#include "quillet-host-native/dir_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <list>

#include "quillet-host-native/tests/file_text.h"
#include "quillet-model/memory_store.h"
#include "quillet-model/tests/store_contract.h"
#include "tests/support/probe.h"

namespace quillet::native {
namespace {

namespace fs = std::filesystem;
using probe::TempDir;
using quillet::testing::in;
using quillet::testing::StoreContract;
using quillet::testing::StoreFactory;
using quillet::testing::top;
using testing::slurp;
using testing::spit;

// Directories made for the contract suite's stores, removed when the tests end.
std::list<TempDir>& contract_dirs() {
    // A list never moves the elements it already holds, so each directory stays put until static
    // destruction at program exit.
    static std::list<TempDir> dirs;
    return dirs;
}

// The contract runs twice: once on a DirStore whose root is two levels below a fresh temporary
// directory, and once on a DirStore wrapped in SharedStore, whose root is the temporary directory
// itself and so already exists.
INSTANTIATE_TEST_SUITE_P(
    Disk, StoreContract,
    ::testing::Values(StoreFactory{"DirStore",
                                   [] {
                                       // The root itself doesn't exist yet: the store creates it on
                                       // demand.
                                       return std::make_unique<DirStore>(
                                           contract_dirs().emplace_back().path() / "data" /
                                           "presets");
                                   }},
                      StoreFactory{"SharedDirStore",
                                   [] {
                                       // Unlike the first factory, this one passes the TempDir's
                                       // own path, so the root exists before the store is made.
                                       return std::make_unique<SharedStore>(
                                           std::make_unique<DirStore>(
                                               contract_dirs().emplace_back().path()));
                                   }}),
    [](const auto& info) { return info.param.label; });

// The members are built in the order they are declared: tmp first, then root and outside from its
// path, then store on root. Declaring them in another order would build the paths from a TempDir
// that does not exist yet.
class DirStoreTest : public ::testing::Test {
  protected:
    TempDir tmp;
    fs::path root = tmp.path() / "presets";
    fs::path outside = tmp.path() / "outside";
    DirStore store{root};

    void SetUp() override {
        fs::create_directories(outside);
        // Only outside is created here; root is left missing so that each test sees whether the
        // store creates it.
        spit(outside / "target.preset", "name = outside\n");
    }

    // Everything under a directory, for checking that nothing outside changed.
    static std::vector<std::pair<std::string, std::string>> snapshot(const fs::path& dir) {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& e : fs::recursive_directory_iterator(dir))
            out.emplace_back(e.path().string(), e.is_regular_file() ? slurp(e.path()) : "<dir>");
        // Directory iteration order is unspecified, so the entries are sorted before two snapshots
        // are compared; directories are recorded as "<dir>" so that one added or removed shows up
        // as well.
        std::sort(out.begin(), out.end());
        return out;
    }

    // Temporary files are named with a leading dot, for example ".x.preset.tmp", so any dotted
    // name found here after a save means one was left behind.
    std::vector<std::string> hidden_files(const fs::path& dir) {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (e.path().filename().string().front() == '.') out.push_back(e.path().string());
        return out;
    }
};

TEST_F(DirStoreTest, CreatesNothingUntilWritten) {
    // Even with no root on disk, the tree holds the single top-level entry with no presets rather
    // than being empty or failing.
    EXPECT_EQ(store.tree(), (std::vector<Folder>{{std::nullopt, {}}}));
    EXPECT_EQ(store.read(top("x")), std::nullopt);
    EXPECT_FALSE(fs::exists(root));
    EXPECT_EQ(store.remove(top("x")).error(), "no preset \"x\"");
    EXPECT_FALSE(fs::exists(root));
}

TEST_F(DirStoreTest, DiskLayout) {
    // The padded name " Lead " is stored as Lead.preset, so the spaces are trimmed before the file
    // is named.
    ASSERT_TRUE(store.write(top(" Lead "), "name = Lead\n"));
    ASSERT_TRUE(store.write(in("Bass", "Sub"), "name = Sub\n"));
    EXPECT_EQ(slurp(root / "Lead.preset"), "name = Lead\n");
    EXPECT_EQ(slurp(root / "Bass" / "Sub.preset"), "name = Sub\n");
    ASSERT_TRUE(store.write(in("Bass", "Sub"), "replaced"));
    EXPECT_EQ(slurp(root / "Bass" / "Sub.preset"), "replaced");
    EXPECT_TRUE(hidden_files(root).empty());  // no temporary file left behind
    ASSERT_TRUE(store.rename(in("Bass", "Sub"), "Deep"));
    EXPECT_TRUE(fs::is_regular_file(root / "Bass" / "Deep.preset"));
    // A nullopt folder means the top level: the file moves from Bass into the root itself.
    ASSERT_TRUE(store.move_to(in("Bass", "Deep"), std::nullopt));
    EXPECT_TRUE(fs::is_regular_file(root / "Deep.preset"));
    EXPECT_FALSE(fs::exists(root / "Bass" / "Deep.preset"));
}

TEST_F(DirStoreTest, ListsOnlyPresetsAndRealFolders) {
    fs::create_directories(root / "Keys" / "Deeper");
    fs::create_directories(root / ".hidden");
    fs::create_directories(root / "Uncategorised");
    fs::create_directories(root / "bad\x01name");
    fs::create_directories(root / "not\xFFutf8");
    fs::create_directories(root / "dir.preset");
    spit(root / "ok.preset", "a");
    spit(root / "notes.txt", "a");
    spit(root / "UPPER.PRESET", "a");
    spit(root / ".dot.preset", "a");
    spit(root / "a:b.preset", "a");
    spit(root / " padded .preset", "a");
    spit(root / "bad\xFE.preset", "a");
    spit(root / "Keys" / "Rhodes.preset", "r");
    spit(root / "Keys" / "Deeper" / "buried.preset", "b");
    spit(root / ".hidden" / "secret.preset", "s");
    fs::create_symlink(root / "ok.preset", root / "linked.preset");
    fs::create_symlink(root / "missing.preset", root / "dangling.preset");
    fs::create_directory_symlink(root / "Keys", root / "KeysLink");
    ASSERT_EQ(::mkfifo((root / "pipe.preset").c_str(), 0600), 0);
    // What the listing leaves out: a wrong or upper-case extension, dotted, padded or
    // colon-bearing names, non-UTF-8 or control bytes, a dangling link, a FIFO, a linked folder,
    // the dotted and Uncategorised folders, and Deeper, which is one level too deep. The link to a
    // regular file is listed. The empty dir.preset is listed as a folder while the equally empty
    // Uncategorised is not, and dir.preset comes before Keys, which plain byte order would not
    // give.
    EXPECT_EQ(store.tree(),
              (std::vector<Folder>{
                  {std::nullopt, {"linked", "ok"}}, {"dir.preset", {}}, {"Keys", {"Rhodes"}}}));
    // A FIFO with a preset's name is neither listed nor waited on.
    EXPECT_EQ(store.read(top("pipe")), std::nullopt);
    // A symlinked preset is read through its link, just as it is listed.
    EXPECT_EQ(store.read(top("linked")), "a");
}

TEST_F(DirStoreTest, LinksInsideTheFolderCannotLeadChangesOutside) {
    fs::create_directories(root / "Real");
    spit(root / "Real" / "keep.preset", "k");
    fs::create_directory_symlink(outside, root / "Evil");
    fs::create_directory_symlink(outside, root / "Real" / "EvilInside");
    fs::create_symlink(outside / "target.preset", root / "linked.preset");
    fs::create_symlink(outside / "victim", root / ".x.preset.tmp");
    const auto before = snapshot(outside);
    const std::string evil = (root / "Evil").string();
    const std::string outside_message = evil + " is outside the preset folder " + root.string();

    // Going into the linked folder Evil is refused in two ways: where the store would write or
    // delete inside it, the message names the resolved path as outside the root; where it treats
    // Evil as a folder, it answers that Evil is not one.
    EXPECT_EQ(store.write(in("Evil", "x"), "t").error(), outside_message);
    EXPECT_EQ(store.remove(in("Evil", "target")).error(), outside_message);
    EXPECT_EQ(store.rename(in("Evil", "target"), "y").error(), "\"Evil\" is not a folder");
    EXPECT_EQ(store.move_to(top("linked"), "Evil").error(), "\"Evil\" is not a folder");
    EXPECT_EQ(store.move_to(in("Evil", "target"), "Real").error(), outside_message);
    EXPECT_EQ(store.remove_folder("Evil").error(), "\"Evil\" is not a folder");
    EXPECT_EQ(store.rename_folder("Evil", "Good").error(), "\"Evil\" is not a folder");
    // Reading through the same link is allowed and returns the outside file's text.
    EXPECT_EQ(store.read(in("Evil", "target")), "name = outside\n");  // reading is not a change

    // Writing over a linked preset replaces the link, not the file it points to; a
    // link planted under the temporary name is removed, not written through.
    ASSERT_TRUE(store.write(top("linked"), "mine"));
    // Writing x sets a regular file in place of the planted .x.preset.tmp link; the later snapshot
    // comparison shows that outside/victim was never made.
    ASSERT_TRUE(store.write(top("x"), "x"));
    EXPECT_EQ(slurp(root / "linked.preset"), "mine");
    EXPECT_FALSE(fs::is_symlink(root / "linked.preset"));
    // Removing a folder removes links inside it, never their targets.
    ASSERT_TRUE(store.remove_folder("Real"));
    EXPECT_FALSE(fs::exists(root / "Real"));
    EXPECT_EQ(snapshot(outside), before);
    // The top-level Evil link is left alone: remove_folder("Real") only took away the EvilInside
    // link within Real.
    EXPECT_TRUE(fs::is_symlink(root / "Evil"));
}

// Here the root itself is a link to a directory, and every call succeeds; the outside-the-root
// refusal applies to links below the root, not to the root.
TEST_F(DirStoreTest, RootBehindALinkStillWorks) {
    fs::create_directories(tmp.path() / "real-root");
    fs::create_directory_symlink(tmp.path() / "real-root", tmp.path() / "link-root");
    DirStore linked(tmp.path() / "link-root");
    ASSERT_TRUE(linked.write(in("F", "p"), "t"));
    ASSERT_TRUE(linked.rename(in("F", "p"), "q"));
    ASSERT_TRUE(linked.remove(in("F", "q")));
    ASSERT_TRUE(linked.remove_folder("F"));
}

// Depends on a case-sensitive file system, where Bass and bass are two separate directories.
TEST_F(DirStoreTest, FoldersDifferingOnlyInCaseStayApart) {
    ASSERT_TRUE(store.write(in("Bass", "a"), "A"));
    ASSERT_TRUE(store.add_folder("bass"));
    EXPECT_EQ(store.rename_folder("Bass", "bass").error(),
              "a folder called \"bass\" already exists");
    ASSERT_TRUE(store.write(in("Bass", "b"), "B"));
    // The message names a preset inside a folder as folder/name.
    EXPECT_EQ(store.rename(in("Bass", "a"), "b").error(),
              "a preset called \"Bass/b\" already exists");
    EXPECT_EQ(store.tree(),
              (std::vector<Folder>{{std::nullopt, {}}, {"Bass", {"a", "b"}}, {"bass", {}}}));
}

TEST_F(DirStoreTest, DiskSpecificMessages) {
    ASSERT_TRUE(store.write(top("p"), "P"));
    EXPECT_EQ(store.move_to(top("p"), "Missing").error(), "no folder \"Missing\"");
    spit(root / "plainfile", "x");
    EXPECT_EQ(store.add_folder("plainfile").error(),
              "a folder called \"plainfile\" already exists");
    EXPECT_EQ(store.move_to(top("p"), "plainfile").error(), "\"plainfile\" is not a folder");
    EXPECT_EQ(store.remove_folder("plainfile").error(), "\"plainfile\" is not a folder");
    EXPECT_EQ(store.write(in("plainfile", "x"), "t").error(),
              (root / "plainfile" / ".x.preset.tmp").string() + ": Not a directory");
    fs::create_directories(root / "dir.preset");
    EXPECT_EQ(store.remove(top("dir")).error(), "no preset \"dir\"");

    // A root that can't be created: its parent is a file.
    DirStore blocked(root / "plainfile" / "presets");
    EXPECT_EQ(blocked.write(top("x"), "t").error(),
              (root / "plainfile" / "presets").string() + ": Not a directory");
    // A root that can't be made still lists as the single empty top level rather than failing.
    EXPECT_EQ(blocked.tree(), (std::vector<Folder>{{std::nullopt, {}}}));

    // Sets Locked to read and search only, then sets full owner rights again so the TempDir can
    // delete it afterwards.
    if (::geteuid() != 0) {  // permissions don't bind the superuser
        ASSERT_TRUE(store.add_folder("Locked"));
        fs::permissions(root / "Locked", fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(store.write(in("Locked", "x"), "t").error(),
                  (root / "Locked" / ".x.preset.tmp").string() + ": Permission denied");
        fs::permissions(root / "Locked", fs::perms::owner_all);
    }
}

// The environment decides where the presets live.
class DefaultRootTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"XDG_DATA_HOME", "HOME"}) {
            const char* v = std::getenv(name);
            saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
        }
    }
    // Each variable is set back to what it was, or unset if it was unset, because setenv changes
    // the environment for every later test in the process.
    void TearDown() override {
        for (const auto& [name, value] : saved_) set(name.c_str(), value);
    }
    static void set(const char* name, const std::optional<std::string>& value) {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(DefaultRootTest, FromTheEnvironment) {
    using Opt = std::optional<std::string>;
    struct Case {
        Opt xdg, home;
        std::optional<fs::path> root;
    };
    // XDG_DATA_HOME is used only when it is set, non-empty and absolute; otherwise
    // HOME/.local/share is used, but only when HOME is absolute. With neither usable, the answer
    // is nullopt, so no relative path such as "relative" is ever used.
    const std::vector<Case> cases = {
        {"/data", "/home/u", fs::path("/data/Tolvane Labs/ostrel/presets")},
        {"", "/home/u", fs::path("/home/u/.local/share/Tolvane Labs/ostrel/presets")},
        {std::nullopt, "/home/u", fs::path("/home/u/.local/share/Tolvane Labs/ostrel/presets")},
        {"relative/data", "/home/u", fs::path("/home/u/.local/share/Tolvane Labs/ostrel/presets")},
        {"/data", std::nullopt, fs::path("/data/Tolvane Labs/ostrel/presets")},
        {std::nullopt, std::nullopt, std::nullopt},
        {"", "", std::nullopt},
        {std::nullopt, "relative", std::nullopt},
    };
    for (const Case& c : cases) {
        set("XDG_DATA_HOME", c.xdg);
        set("HOME", c.home);
        EXPECT_EQ(default_root("Tolvane Labs", "ostrel"), c.root)
            << c.xdg.value_or("<unset>") << " " << c.home.value_or("<unset>");
    }
}

TEST_F(DefaultRootTest, WithoutADataFolderPresetsLiveInMemory) {
    TempDir cwd_dir;
    const fs::path old_cwd = fs::current_path();
    // The working directory is moved into an empty temporary one so that any relative path the
    // store fell back to would leave files there, which the is_empty check below would catch.
    fs::current_path(cwd_dir.path());
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("HOME");
    // With no usable data folder, default_for gives a MemoryStore instead of a DirStore.
    auto store = default_for("Tolvane Labs", "ostrel");
    ASSERT_NE(dynamic_cast<MemoryStore*>(store.get()), nullptr);
    ASSERT_TRUE(store->write(in("Pads", "Wide"), "text"));
    EXPECT_EQ(store->read(in("Pads", "Wide")), "text");
    EXPECT_TRUE(fs::is_empty(cwd_dir.path()));  // nothing written anywhere near
    fs::current_path(old_cwd);

    TempDir data;
    ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    auto disk = default_for("Tolvane Labs", "ostrel");
    auto* dir = dynamic_cast<DirStore*>(disk.get());
    ASSERT_NE(dir, nullptr);
    // Once XDG_DATA_HOME is set, the root is that folder, then the two names passed in, then
    // presets; the first write creates that whole chain.
    EXPECT_EQ(dir->root(), data.path() / "Tolvane Labs" / "ostrel" / "presets");
    ASSERT_TRUE(disk->write(top("x"), "t"));
    EXPECT_TRUE(
        fs::is_regular_file(data.path() / "Tolvane Labs" / "ostrel" / "presets" / "x.preset"));
}

}  // namespace
}  // namespace quillet::native
