// The preset-discovery factory of the built file, walked through the C ABI as a host's preset
// indexer walks it: factory, provider, declared file types and locations, and the metadata of
// every preset in every location.

#include <cerrno>
#include <set>

#include "ostrel/src/factory_presets.h"
#include "ostrel/src/param_table.h"
#include "plugin/tests/preset_fixture.h"
#include "quillet-model/preset.h"

namespace ostrel::testing {
namespace {

using namespace clap_test;
namespace fs = std::filesystem;

using PresetDiscovery = PresetFiles;

// A user preset as the editor saves it, under a name line that differs from its file name.
std::string user_preset_text(const std::string& name, const std::string& comment) {
    // The name given here becomes the preset's own name line. The discovery test passes a name
    // unlike the file name to show that discovery reports the file name instead.
    quillet::Preset p = quillet::capture(name, PARAMS, {});
    p.product = "ostrel";
    p.version = "0.1.7";
    p.comment = comment;
    return quillet::to_text(p, PARAMS);
}

// discovery_factory asks under the clap_test id constant. The compat id must return the very same
// pointer, while the bare literal below must return null. The factory must be absent before
// library init and again after deinit.
TEST_F(PresetDiscovery, FactoryIsOfferedUnderBothIdsOnlyWhileInitialised) {
    EXPECT_EQ(discovery_factory(), nullptr);
    ASSERT_TRUE(library->init());
    const auto* factory = discovery_factory();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(library->entry().get_factory(CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT), factory);
    EXPECT_EQ(library->entry().get_factory("clap.preset-discovery-factory"), nullptr);

    // Exactly one provider descriptor is offered: index 1 is out of range and yields null. create
    // rejects both an unknown provider id and a null indexer.
    EXPECT_EQ(factory->count(factory), 1u);
    const auto* desc = factory->get_descriptor(factory, 0);
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(desc->clap_version.major, 1u);
    EXPECT_STREQ(desc->id, "labs.tolvane.ostrel.presets");
    EXPECT_STREQ(desc->name, "ostrel presets");
    EXPECT_STREQ(desc->vendor, "Tolvane Labs");
    EXPECT_EQ(factory->get_descriptor(factory, 1), nullptr);
    EXPECT_EQ(factory->create(factory, indexer.indexer(), "labs.tolvane.other"), nullptr);
    EXPECT_EQ(factory->create(factory, nullptr, desc->id), nullptr);

    const auto* made = factory->create(factory, indexer.indexer(), desc->id);
    ASSERT_NE(made, nullptr);
    // A pointer comparison: the provider's desc must be the descriptor the factory hands out, not
    // an equal copy.
    EXPECT_EQ(made->desc, desc);
    made->destroy(made);
    library->deinit();
    EXPECT_EQ(discovery_factory(), nullptr);
}

TEST_F(PresetDiscovery, ProviderDeclaresThePresetFileTypeAndBothLocationsWritingNothing) {
    ASSERT_NE(make_provider(), nullptr);
    ASSERT_EQ(indexer.filetypes.size(), 1u);
    EXPECT_EQ(indexer.filetypes[0].extension, "preset");
    EXPECT_EQ(indexer.filetypes[0].name, "ostrel preset");

    // Order matters: the factory location comes first, with plug-in kind and no path, and the user
    // folder comes second with the path under the temporary XDG_DATA_HOME.
    ASSERT_EQ(indexer.locations.size(), 2u);
    const DeclaredLocation& factory = indexer.locations[0];
    EXPECT_EQ(factory.kind, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN);
    EXPECT_EQ(factory.location, std::nullopt);
    EXPECT_EQ(factory.flags, CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT);
    const DeclaredLocation& user = indexer.locations[1];
    EXPECT_EQ(user.kind, CLAP_PRESET_DISCOVERY_LOCATION_FILE);
    EXPECT_EQ(user.location, root.string());
    EXPECT_EQ(user.flags, CLAP_PRESET_DISCOVERY_IS_USER_CONTENT);

    // The folder does not exist yet, and discovery does not make it.
    const Metadata all = indexer.crawl(provider);
    // The crawl still reports every factory preset with the user folder absent. An empty disk()
    // after it shows that discovery created nothing under the data home.
    EXPECT_TRUE(all.ok);
    EXPECT_EQ(all.presets.size(), kFactoryPresetCount);
    EXPECT_TRUE(disk().empty());
}

// With both XDG_DATA_HOME and HOME unset, no user folder can be formed. Locations are recorded
// during make_provider, so HOME can be put back before the assertions run.
TEST_F(PresetDiscovery, WithoutADataFolderOnlyTheFactoryLocationIsDeclared) {
    ::unsetenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    const std::string saved = home ? home : "";
    ::unsetenv("HOME");
    make_provider();
    if (!saved.empty()) ::setenv("HOME", saved.c_str(), 1);
    ASSERT_EQ(indexer.locations.size(), 1u);
    EXPECT_EQ(indexer.locations[0].kind, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN);
}

// Presets come back in factory-table order, so presets[i] pairs with table[i]. Each load key is
// "category/name": for example category Bass and name Tar Pit give "Bass/Tar Pit".
TEST_F(PresetDiscovery, EveryFactoryPresetIsFoundOnceWithItsMetadata) {
    ASSERT_NE(make_provider(), nullptr);
    const Metadata got =
        indexer.get_metadata(provider, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr);
    EXPECT_TRUE(got.ok);
    EXPECT_TRUE(got.errors.empty());
    EXPECT_TRUE(got.misuse.empty()) << got.misuse.front();
    const auto table = factory_presets();
    ASSERT_EQ(got.presets.size(), table.size());
    std::set<std::string> keys;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const FoundPreset& p = got.presets[i];
        const auto parsed = quillet::parse(table[i].text);
        ASSERT_TRUE(parsed.has_value());
        SCOPED_TRACE(p.name);
        EXPECT_EQ(p.name, table[i].name);
        ASSERT_TRUE(p.load_key.has_value());
        EXPECT_EQ(*p.load_key, std::string(table[i].category) + "/" + std::string(table[i].name));
        keys.insert(*p.load_key);
        EXPECT_EQ(
            p.plugin_ids,
            (std::vector<std::pair<std::string, std::string>>{{"clap", "labs.tolvane.ostrel"}}));
        EXPECT_EQ(p.features,
                  (std::vector<std::string>{"instrument", std::string(table[i].category)}));
        EXPECT_EQ(p.creators, std::vector<std::string>{"Tolvane Labs"});
        EXPECT_EQ(p.description, parsed->comment);
        EXPECT_FALSE(p.timestamps.has_value());
    }
    // The set collapses duplicates, so a size equal to the table's means no two factory presets
    // share a load key.
    EXPECT_EQ(keys.size(), table.size());
}

// The name comes from the file name ("Warm Pad", not the "Old Name" line) and subfolders such as
// Leads are searched. notes.txt lacks the .preset extension and yields neither a preset nor an
// error. Broken.preset yields one error with a line-numbered message and clears ok, but the crawl
// keeps going.
TEST_F(PresetDiscovery, UserPresetsAreFoundByFileNameAndBrokenOnesSkipped) {
    write(root / "Warm Pad.preset", user_preset_text("Old Name", "soft and slow"));
    write(root / "Leads" / "Buzz.preset", user_preset_text("Buzz", "a saw-like lead"));
    write(root / "Broken.preset", "name = Broken\nthis is no preset\n");
    write(root / "notes.txt", "not a preset\n");
    ASSERT_NE(make_provider(), nullptr);
    const std::vector<std::string> before = disk();

    const Metadata all = indexer.crawl(provider);
    EXPECT_TRUE(all.misuse.empty()) << all.misuse.front();
    EXPECT_FALSE(all.ok);  // the broken file's call failed; the crawl went on
    ASSERT_EQ(all.errors.size(), 1u);
    EXPECT_EQ(all.errors[0].message,
              (root / "Broken.preset").string() +
                  ": line 2: expected `key = value`, found \"this is no preset\"");

    // The user presets are picked out by location kind and expected in the order Buzz (in Leads)
    // then Warm Pad. A load key is absent because the file path alone locates them.
    std::vector<const FoundPreset*> user;
    for (const FoundPreset& p : all.presets)
        if (p.location_kind == CLAP_PRESET_DISCOVERY_LOCATION_FILE) user.push_back(&p);
    EXPECT_EQ(all.presets.size() - user.size(), kFactoryPresetCount);
    ASSERT_EQ(user.size(), 2u);
    EXPECT_EQ(user[0]->name, "Buzz");
    EXPECT_EQ(user[0]->location, (root / "Leads" / "Buzz.preset").string());
    EXPECT_EQ(user[1]->name, "Warm Pad");
    EXPECT_EQ(user[1]->description, "soft and slow");
    for (const FoundPreset* p : user) {
        EXPECT_EQ(p->load_key, std::nullopt);
        EXPECT_EQ(p->plugin_ids.size(), 1u);
        EXPECT_EQ(p->features, std::vector<std::string>{"instrument"});
        ASSERT_TRUE(p->timestamps.has_value());
        // The expected value is the file's modification time converted from file_clock to whole
        // seconds since the system-clock epoch. The first member of the pair is expected to be
        // unknown.
        const auto mtime = fs::last_write_time(*p->location);
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
            std::chrono::file_clock::to_sys(mtime).time_since_epoch());
        EXPECT_EQ(p->timestamps->second, static_cast<clap_timestamp_t>(seconds.count()));
        EXPECT_EQ(p->timestamps->first, CLAP_TIMESTAMP_UNKNOWN);
    }
    // Comparing with the snapshot taken before the crawl proves discovery wrote, renamed and
    // removed nothing.
    EXPECT_EQ(disk(), before);
}

// Three distinct failures, each reporting exactly one error and no presets: a missing file reports
// ENOENT with the system text after the path; a FILE location with a null path; and kind 7, which
// is neither of the two declared kinds.
TEST_F(PresetDiscovery, BadLocationsFailWithAReason) {
    ASSERT_NE(make_provider(), nullptr);
    const std::string missing = (root / "Gone.preset").string();
    Metadata got =
        indexer.get_metadata(provider, CLAP_PRESET_DISCOVERY_LOCATION_FILE, missing.c_str());
    EXPECT_FALSE(got.ok);
    ASSERT_EQ(got.errors.size(), 1u);
    EXPECT_EQ(got.errors[0].os_error, ENOENT);
    EXPECT_EQ(got.errors[0].message, missing + ": No such file or directory");
    EXPECT_TRUE(got.presets.empty());

    got = indexer.get_metadata(provider, CLAP_PRESET_DISCOVERY_LOCATION_FILE, nullptr);
    EXPECT_FALSE(got.ok);
    ASSERT_EQ(got.errors.size(), 1u);
    EXPECT_EQ(got.errors[0].message, "no preset file given");

    got = indexer.get_metadata(provider, 7, nullptr);
    EXPECT_FALSE(got.ok);
    ASSERT_EQ(got.errors.size(), 1u);
    EXPECT_EQ(got.errors[0].message, "unknown preset location kind 7");
}

// The receiver refuses after the third preset. The provider must stop reporting there, yet the
// call still counts as succeeded, and the indexer recorded no misuse.
TEST_F(PresetDiscovery, ReportingStopsWhenTheReceiverSaysSo) {
    ASSERT_NE(make_provider(), nullptr);
    indexer.stop_after = 3;
    const Metadata got =
        indexer.get_metadata(provider, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr);
    EXPECT_TRUE(got.ok);
    EXPECT_EQ(got.presets.size(), 3u);
    EXPECT_TRUE(got.misuse.empty()) << got.misuse.front();
}

}  // namespace
}  // namespace ostrel::testing
