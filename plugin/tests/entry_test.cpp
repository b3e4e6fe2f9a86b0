// The entry, factory and descriptor of the built file, as a host sees them.

#include <cstring>
#include <string>
#include <vector>

#include "plugin/tests/plugin_fixture.h"

namespace ostrel::testing {
namespace {

using namespace clap_test;

using Entry = PluginFile;

// Read straight from the entry, before any init.
TEST_F(Entry, DeclaresClapVersion122) {
    const auto& v = library->entry().clap_version;
    EXPECT_EQ(v.major, 1u);
    EXPECT_EQ(v.minor, 2u);
    EXPECT_EQ(v.revision, 2u);
}

// Before init no factory is returned. After it, only the exact factory id gets one.
TEST_F(Entry, FactoryOnlyForTheExactIdAndOnlyAfterInit) {
    const auto& entry = library->entry();
    EXPECT_EQ(entry.get_factory(CLAP_PLUGIN_FACTORY_ID), nullptr);
    ASSERT_TRUE(library->init());
    EXPECT_NE(entry.get_factory(CLAP_PLUGIN_FACTORY_ID), nullptr);
    // Near misses: empty, truncated, a trailing space, a suffix, another case and a different
    // factory id. A null id is refused as well.
    const char* wrong[] = {"",
                           "clap.plugin-factor",
                           "clap.plugin-factory ",
                           "clap.plugin-factory/2",
                           "CLAP.PLUGIN-FACTORY",
                           "clap.preset-discovery-factory"};
    for (const char* id : wrong) EXPECT_EQ(entry.get_factory(id), nullptr) << '"' << id << '"';
    EXPECT_EQ(entry.get_factory(nullptr), nullptr);
}

// init is counted: two inits need two deinits before the factory goes away. A deinit with no init
// before it changes nothing.
TEST_F(Entry, InitIsCountedAndTheLastDeinitReleases) {
    const auto& entry = library->entry();
    entry.deinit();  // before any init: harmless
    ASSERT_TRUE(library->init());
    ASSERT_TRUE(library->init());
    library->deinit();
    EXPECT_NE(entry.get_factory(CLAP_PLUGIN_FACTORY_ID), nullptr);
    library->deinit();
    EXPECT_EQ(entry.get_factory(CLAP_PLUGIN_FACTORY_ID), nullptr);
    // And it can be initialised again.
    ASSERT_TRUE(library->init());
    EXPECT_NE(entry.get_factory(CLAP_PLUGIN_FACTORY_ID), nullptr);
}

TEST_F(Entry, DescriptorFields) {
    ASSERT_TRUE(library->init());
    const clap_plugin_factory_t* f = library->factory();
    ASSERT_NE(f, nullptr);
    // Exactly one plug-in, so index 1 gives null.
    EXPECT_EQ(f->get_plugin_count(f), 1u);
    EXPECT_EQ(f->get_plugin_descriptor(f, 1), nullptr);
    const clap_plugin_descriptor_t* d = f->get_plugin_descriptor(f, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->clap_version.major, 1u);
    EXPECT_STREQ(d->id, "labs.tolvane.ostrel");
    EXPECT_STREQ(d->name, "ostrel");
    EXPECT_STREQ(d->vendor, "Tolvane Labs");
    EXPECT_STREQ(d->version, "0.1.7");
    // The optional strings are empty, never null.
    for (const char* empty : {d->url, d->manual_url, d->support_url, d->description}) {
        ASSERT_NE(empty, nullptr);
        EXPECT_STREQ(empty, "");
    }
    std::vector<std::string> features;
    // The feature list is read up to its null terminator.
    for (const char* const* p = d->features; *p != nullptr; ++p) features.emplace_back(*p);
    EXPECT_EQ(features, (std::vector<std::string>{"instrument", "synthesizer", "stereo"}));
}

TEST_F(Entry, CreatesOnlyItsOwnPlugin) {
    ASSERT_TRUE(library->init());
    const clap_plugin_factory_t* f = library->factory();
    // Truncated, extended, upper-cased and shortened ids, plus the empty string and null, all
    // create nothing.
    const char* wrong[] = {"", "labs.tolvane", "labs.tolvane.ostrel2", "LABS.TOLVANE.OSTREL",
                           "labs.tolvane.ostre"};
    for (const char* id : wrong) EXPECT_EQ(f->create_plugin(f, host.host(), id), nullptr) << id;
    EXPECT_EQ(f->create_plugin(f, host.host(), nullptr), nullptr);

    // The exact id creates a plug-in whose descriptor carries that id. It is destroyed right away.
    const clap_plugin_t* p = f->create_plugin(f, host.host(), kPluginId);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->desc->id, kPluginId);
    p->destroy(p);
}

}  // namespace
}  // namespace ostrel::testing
