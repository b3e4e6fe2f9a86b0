/*
 * Tests preset lookup and placement. Factory presets are found by an exact category/name key and
 * parsed only when looked up, while files on disk are named and placed relative to a user store
 * root. The StoreFiles fixture gives each test a fresh temporary directory with a presets root
 * inside it and writes files through write. It removes everything afterwards, so the layout tests
 * run on real paths, including a directory symlink.
 */
#include "quillet-clap/preset_locations.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace quillet::clap {
namespace {

namespace fs = std::filesystem;

// The second entry's name contains a slash, so its key Bass/Low/High starts with the first entry's
// key. The third entry has a body line without '=', which drives the parse error.
const FactoryPreset kFactory[] = {
    {"Bass", "Low", "name = Low\ncategory = Bass\np0 = 1\n"},
    {"Bass", "Low/High", "name = Slash\np0 = 2\n"},
    {"Pad", "Broken", "name = Broken\nno equals sign\n"},
};

TEST(FactoryPresetByKey, FindsTheWholeCategorySlashName) {
    auto low = factory_preset_by_key(kFactory, "Bass/Low");
    ASSERT_TRUE(low.has_value());
    EXPECT_EQ(low->preset.name, "Low");
    EXPECT_EQ(low->place, Place::factory("Bass"));
    // A name containing '/' is still found through its full key, which factory_load_key builds as
    // category, slash, name.
    auto slash = factory_preset_by_key(kFactory, "Bass/Low/High");
    ASSERT_TRUE(slash.has_value());
    EXPECT_EQ(slash->preset.name, "Low/High");  // the table's name, not the text's
    EXPECT_EQ(factory_load_key(kFactory[1]), "Bass/Low/High");

    // Prefixes, a different case, a trailing space, an empty category and an empty key all fail
    // with the same message, so matching is exact and case-sensitive.
    for (const char* key : {"Bass", "Bass/", "bass/Low", "Bass/Lo", "Bass/Low ", "/Low", ""}) {
        auto r = factory_preset_by_key(kFactory, key);
        ASSERT_FALSE(r.has_value()) << key;
        EXPECT_EQ(r.error().message, "no factory preset \"" + std::string(key) + "\"");
    }
    // The broken preset is rejected only when it is looked up. The error cites its key and the
    // 1-based number of the bad line.
    auto broken = factory_preset_by_key(kFactory, "Pad/Broken");
    ASSERT_FALSE(broken.has_value());
    EXPECT_EQ(broken.error().message,
              "factory preset \"Pad/Broken\": line 2: expected `key = value`, found \"no equals "
              "sign\"");
}

class StoreFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quillet-locations-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX in place, which is why the pattern is a mutable
        // string passed through data(). A null return stops setup before any path is used.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        root = dir / "presets";
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a cleanup failure from throwing out of TearDown.
        fs::remove_all(dir, ec);
    }
    fs::path write(const fs::path& file, const std::string& text = "name = Inside\n") {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
    fs::path dir, root;
};

TEST_F(StoreFiles, PlaceFollowsTheStoresLayout) {
    const fs::path top = write(root / "A.preset");
    const fs::path in_folder = write(root / "Keys" / "B.preset");
    const fs::path deeper = write(root / "Keys" / "Deep" / "C.preset");
    const fs::path hidden = write(root / ".D.preset");
    const fs::path other_ext = write(root / "E.txt");
    const fs::path outside = write(dir / "F.preset");
    const fs::path root_named = write(root / "uncategorised" / "G.preset");
    // Linked points at Keys, and B.preset reached through it must come back as folder Keys rather
    // than Linked, so the file's real location decides the folder.
    fs::create_directory_symlink(root / "Keys", root / "Linked");
    const fs::path via_link = root / "Linked" / "B.preset";

    // A place is given only to a .preset file directly under the root or one folder below it.
    // Deeper files, hidden files, other extensions, files outside the root and the folder named
    // uncategorised are all refused.
    EXPECT_EQ(place_in_store(root, top), Place::top_level());
    EXPECT_EQ(place_in_store(root, in_folder), Place::folder("Keys"));
    EXPECT_EQ(place_in_store(root, deeper), std::nullopt);
    EXPECT_EQ(place_in_store(root, hidden), std::nullopt);
    EXPECT_EQ(place_in_store(root, other_ext), std::nullopt);
    EXPECT_EQ(place_in_store(root, outside), std::nullopt);
    EXPECT_EQ(place_in_store(root, root_named), std::nullopt);
    EXPECT_EQ(place_in_store(root, via_link), Place::folder("Keys"));
    // With no root, or a root that does not exist, nothing gets a place.
    EXPECT_EQ(place_in_store(std::nullopt, top), std::nullopt);
    EXPECT_EQ(place_in_store(dir / "missing", top), std::nullopt);
}

TEST_F(StoreFiles, FilesInTheStoreAreNamedAfterTheFileOthersByTheirNameLine) {
    auto inside = read_preset_file(root, write(root / "Keys" / "File Name.preset"));
    ASSERT_TRUE(inside.has_value());
    // Inside the store the file stem gives the name and the name line is ignored. Outside it the
    // name line is used, and an empty name line falls back to the stem.
    EXPECT_EQ(inside->preset.name, "File Name");
    auto outside = read_preset_file(root, write(dir / "Elsewhere.preset"));
    ASSERT_TRUE(outside.has_value());
    EXPECT_EQ(outside->preset.name, "Inside");
    EXPECT_EQ(outside->place, std::nullopt);
    auto unnamed = read_preset_file(root, write(dir / "Unnamed.preset", "name =\n"));
    ASSERT_TRUE(unnamed.has_value());
    EXPECT_EQ(unnamed->preset.name, "Unnamed");

    auto folder = read_preset_file(root, root);
    ASSERT_FALSE(folder.has_value());
    // A directory is refused with the path and the system's error text.
    EXPECT_EQ(folder.error().message, root.string() + ": Is a directory");
    // One byte over kMaxPresetFileBytes is enough to be refused, with the path and a fixed reason
    // in the message.
    std::ofstream(dir / "Big.preset") << std::string(kMaxPresetFileBytes + 1, 'x');
    auto big = read_preset_file(root, dir / "Big.preset");
    ASSERT_FALSE(big.has_value());
    EXPECT_EQ(big.error().message, (dir / "Big.preset").string() + ": the file is too large");
}

}  // namespace
}  // namespace quillet::clap
