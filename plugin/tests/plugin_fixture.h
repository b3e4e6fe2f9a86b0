#pragma once
// Loads the built plug-in file once per test and gives the test a host.

#include <gtest/gtest.h>

#include <optional>

#include "tests/support/clap_test_host.h"

namespace ostrel::testing {

inline constexpr char kPluginId[] = "labs.tolvane.ostrel";

class PluginFile : public ::testing::Test {
  protected:
    void SetUp() override {
        auto lib = clap_test::ClapLibrary::open(OSTREL_CLAP_PATH);
        ASSERT_TRUE(lib.has_value()) << lib.error();
        library.emplace(std::move(*lib));
    }
    void TearDown() override {
        instance.reset();
        library.reset();
    }

    // An initialised instance on `host`.
    clap_test::PluginInstance& make_instance() {
        EXPECT_TRUE(library->init());
        instance = clap_test::PluginInstance::create(*library, host, kPluginId);
        EXPECT_TRUE(instance.has_value());
        EXPECT_TRUE(instance->init());
        return *instance;
    }

    std::optional<clap_test::ClapLibrary> library;
    clap_test::TestHost host;
    std::optional<clap_test::PluginInstance> instance;
};

}  // namespace ostrel::testing
