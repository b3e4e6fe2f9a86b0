#pragma once
// The built plug-in with its user preset folder under a fresh temporary XDG_DATA_HOME, and a
// preset-discovery provider made through the library's factory, as a host's indexer makes one.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plugin/tests/plugin_fixture.h"
#include "tests/support/preset_indexer.h"
#include "tests/support/probe.h"

namespace ostrel::testing {

class PresetFiles : public PluginFile {
  protected:
    void SetUp() override {
        ASSERT_FALSE(temp_.path().empty());
        data_home = temp_.path();
        ::setenv("XDG_DATA_HOME", data_home.c_str(), 1);
        root = data_home / "Tolvane Labs" / "ostrel" / "presets";
        PluginFile::SetUp();
    }
    void TearDown() override {
        if (provider != nullptr) provider->destroy(provider);
        provider = nullptr;
        PluginFile::TearDown();
    }

    const clap_test::clap_preset_discovery_factory_t* discovery_factory() const {
        return static_cast<const clap_test::clap_preset_discovery_factory_t*>(
            library->entry().get_factory(clap_test::CLAP_PRESET_DISCOVERY_FACTORY_ID));
    }

    // Inits the library and makes and inits the provider on `indexer`.
    const clap_test::clap_preset_discovery_provider_t* make_provider() {
        EXPECT_TRUE(library->init());
        const auto* factory = discovery_factory();
        EXPECT_NE(factory, nullptr);
        if (factory == nullptr) return nullptr;
        const auto* desc = factory->get_descriptor(factory, 0);
        provider = factory->create(factory, indexer.indexer(), desc->id);
        EXPECT_NE(provider, nullptr);
        if (provider != nullptr) {
            EXPECT_TRUE(provider->init(provider));
        }
        return provider;
    }

    // Writes a file, creating its folders.
    void write(const std::filesystem::path& file, const std::string& text) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

    // Every path under the data home, sorted: a before/after picture of the disk.
    std::vector<std::string> disk() const {
        std::vector<std::string> paths;
        for (const auto& e : std::filesystem::recursive_directory_iterator(data_home))
            paths.push_back(e.path().string());
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    probe::TempDir temp_{"ostrel-presets"};  // removed after TearDown
    std::filesystem::path data_home;
    std::filesystem::path root;  // the user preset folder
    clap_test::PresetIndexer indexer;
    const clap_test::clap_preset_discovery_provider_t* provider = nullptr;
};

}  // namespace ostrel::testing
