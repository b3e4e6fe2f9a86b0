// The preset indexer crawling a small provider written here: what each preset is recorded
// with, which files are asked about, and how misuse is recorded instead of crashing.

#include "tests/support/preset_indexer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/probe.h"

namespace clap_test {
namespace {

namespace fs = std::filesystem;

// Inside the plug-in: one preset with a plug-in kind feature and null texts. A file: one
// preset named after the file, or, for "bad.preset", an error without a message.
bool fake_metadata(const clap_preset_discovery_provider_t*, uint32_t, const char* location,
                   const clap_preset_discovery_metadata_receiver_t* r) {
    if (location == nullptr) {
        r->begin_preset(r, "Inside", "Bass/Inside");
        r->add_feature(r, "instrument");
        r->add_feature(r, nullptr);
        r->add_creator(r, nullptr);
        return true;
    }
    const fs::path file(location);
    if (file.filename() == "bad.preset") {
        r->on_error(r, 5, nullptr);
        return true;
    }
    r->begin_preset(r, file.stem().c_str(), nullptr);
    r->add_feature(r, "pad");
    return true;
}

void write(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

TEST(PresetIndexer, CrawlNamesTheLocationOfEachPresetAndAsksOnlyAboutDeclaredFiles) {
    const probe::TempDir temp("preset-indexer");
    ASSERT_FALSE(temp.path().empty());
    const fs::path root = temp.path() / "user";
    write(root / "b.preset");
    write(root / "sub" / "a.preset");
    write(root / "bad.preset");
    write(root / "notes.txt");
    fs::create_symlink(root / "gone", root / "dangling.preset");

    PresetIndexer indexer(HostIdentity{"a-tool", "Someone", "9"});
    EXPECT_STREQ(indexer.indexer()->name, "a-tool");
    const clap_preset_discovery_filetype_t type{"Preset", nullptr, "preset"};
    ASSERT_TRUE(indexer.indexer()->declare_filetype(indexer.indexer(), &type));
    const std::string root_text = root.string();
    const clap_preset_discovery_location_t inside{0, "Factory",
                                                  CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr};
    const clap_preset_discovery_location_t user{0, "User", CLAP_PRESET_DISCOVERY_LOCATION_FILE,
                                                root_text.c_str()};
    ASSERT_TRUE(indexer.indexer()->declare_location(indexer.indexer(), &inside));
    ASSERT_TRUE(indexer.indexer()->declare_location(indexer.indexer(), &user));

    const clap_preset_discovery_provider_t provider{nullptr, nullptr,        nullptr,
                                                    nullptr, &fake_metadata, nullptr};
    const Metadata got = indexer.crawl(&provider);

    EXPECT_TRUE(got.ok);
    ASSERT_EQ(got.presets.size(), 3u);
    EXPECT_EQ(got.presets[0].location_name, "Factory");
    EXPECT_EQ(got.presets[0].location, std::nullopt);
    EXPECT_EQ(got.presets[0].load_key, "Bass/Inside");
    EXPECT_EQ(got.presets[0].features, std::vector<std::string>{"instrument"});
    // Files in path order; the text file and the dangling link are not asked about.
    EXPECT_EQ(got.presets[1].name, "b");
    EXPECT_EQ(got.presets[2].name, "a");
    EXPECT_EQ(got.presets[2].location, (root / "sub" / "a.preset").string());
    for (std::size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(got.presets[i].location_name, "User");
        EXPECT_EQ(got.presets[i].load_key, std::nullopt);
    }
    ASSERT_EQ(got.errors.size(), 1u);
    EXPECT_EQ(got.errors[0].location, (root / "bad.preset").string());
    EXPECT_EQ(got.errors[0].os_error, 5);
    EXPECT_EQ(got.errors[0].message, std::nullopt);
    EXPECT_EQ(got.misuse, (std::vector<std::string>{"add_feature with a null text",
                                                    "add_creator with a null text"}));

    // A single call names no location.
    const Metadata one =
        indexer.get_metadata(&provider, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr);
    ASSERT_EQ(one.presets.size(), 1u);
    EXPECT_EQ(one.presets[0].location_name, "");
}

}  // namespace
}  // namespace clap_test
