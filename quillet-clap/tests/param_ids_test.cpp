/*
 * Checks that ParamIds::build maps each parameter's id to its position in the table, and that it
 * rejects tables with a missing or repeated id by naming the parameters at fault. Also checks that
 * new_shared turns such a rejection into one prefixed line on stderr plus a short error, while a
 * valid table yields a shared state whose processing counter starts at zero.
 */
#include "quillet-clap/param_ids.h"

#include <gtest/gtest.h>

#include "quillet-clap/shared.h"
#include "quillet-clap/tests/fake_plugin.h"

namespace quillet::clap {
namespace {

using testing::param_spec;

TEST(ParamIds, LooksUpIdsThatAreNotIndices) {
    // The ids are scattered and include 0 and 1000, so a lookup that took ids for positions or
    // assumed a dense range would fail the index checks below.
    const std::vector<bridge::ParamSpec> table{param_spec("A", 40), param_spec("B", 7),
                                               param_spec("C", 1000), param_spec("D", 0)};
    auto ids = ParamIds::build(table);
    ASSERT_TRUE(ids.has_value());
    EXPECT_EQ(ids->size(), 4u);
    EXPECT_EQ(ids->index(40), 0u);
    EXPECT_EQ(ids->index(7), 1u);
    EXPECT_EQ(ids->index(1000), 2u);
    EXPECT_EQ(ids->index(0), 3u);
    // The neighbours of each present id, and the largest uint32_t, must all miss, so the lookup is
    // exact rather than a range or nearest match.
    for (uint32_t missing : {1u, 8u, 39u, 41u, 999u, 1001u, 0xFFFFFFFFu})
        EXPECT_FALSE(ids->index(missing).has_value()) << missing;
}

struct BadTable {
    std::vector<bridge::ParamSpec> table;
    const char* message;
};

TEST(ParamIds, BrokenTablesNameTheCulprits) {
    // The expected texts are compared whole, so any change in build's wording must be made here
    // too. A missing id is reported by its table position and name.
    const BadTable cases[] = {
        {{param_spec("Op 1 Num", 0), param_spec("Op 1 Fixed", bridge::kNoClapId)},
         "param 1 (\"Op 1 Fixed\") has no id. Give every ParamSpec a stable `.id(n)`; hosts save "
         "automation and projects against it"},
        {{param_spec("Filter Cutoff", 12), param_spec("Volume", 3), param_spec("Filter Res", 12)},
         "params \"Filter Cutoff\" and \"Filter Res\" share id 12. Param ids must be unique"},
        // Table order decides the order of the names, whatever the sort does.
        {{param_spec("Z", 5), param_spec("Y", 1), param_spec("X", 5), param_spec("W", 2)},
         "params \"Z\" and \"X\" share id 5. Param ids must be unique"},
    };
    for (const auto& c : cases) {
        auto ids = ParamIds::build(c.table);
        ASSERT_FALSE(ids.has_value());
        EXPECT_EQ(ids.error(), c.message);
    }
}

TEST(NewShared, InvalidTablePrintsOneLineAndFailsShortly) {
    const std::vector<bridge::ParamSpec> table{param_spec("Alpha", 1), param_spec("Beta", 1)};
    ::testing::internal::CaptureStderr();
    // The caller gets only a generic error. The detailed text goes to stderr, prefixed with the id
    // string passed as the second argument and ending in a single newline.
    auto shared = new_shared(table, "labs.tolvane.ostrel");
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(shared.has_value());
    EXPECT_EQ(shared.error(), "invalid parameter table (details on stderr)");
    EXPECT_EQ(err,
              "labs.tolvane.ostrel: params \"Alpha\" and \"Beta\" share id 1. Param ids must be "
              "unique\n");
}

TEST(NewShared, ValidTableStartsNotProcessing) {
    const std::vector<bridge::ParamSpec> table{param_spec("Alpha", 0), param_spec("Beta", 1)};
    auto shared = new_shared(table, "labs.tolvane.ostrel");
    ASSERT_TRUE(shared.has_value());
    EXPECT_EQ((*shared)->processing.load(), 0);
    // Id 1 sits at position 1, so this confirms the shared state carries the ParamIds built from
    // the table.
    EXPECT_EQ((*shared)->param_ids.index(1), 1u);
}

}  // namespace
}  // namespace quillet::clap
