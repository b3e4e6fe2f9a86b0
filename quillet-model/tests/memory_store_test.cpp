#include "quillet-model/memory_store.h"

#include <gtest/gtest.h>

#include "quillet-model/tests/store_contract.h"

namespace quillet {
namespace {

using testing::StoreContract;
using testing::StoreFactory;

INSTANTIATE_TEST_SUITE_P(
    Memory, StoreContract,
    ::testing::Values(StoreFactory{"MemoryStore", [] { return std::make_unique<MemoryStore>(); }},
                      StoreFactory{"SharedMemoryStore",
                                   [] {
                                       return std::make_unique<SharedStore>(
                                           std::make_unique<MemoryStore>());
                                   }}),
    [](const auto& info) { return info.param.label; });

// The memory store has no folders on disk to check: a move into a folder it doesn't
// know creates the folder, as a write would.
TEST(MemoryStore, MoveIntoANewFolderCreatesIt) {
    MemoryStore store;
    ASSERT_TRUE(store.write({"p", std::nullopt}, "P"));
    ASSERT_TRUE(store.move_to({"p", std::nullopt}, "Fresh"));
    EXPECT_EQ(store.read({"p", "Fresh"}), "P");
}

TEST(SharedStore, CopiesShareOneStore) {
    SharedStore a(std::make_unique<MemoryStore>());
    SharedStore b = a;
    ASSERT_TRUE(a.write({"x", "F"}, "text"));
    EXPECT_EQ(b.read({"x", "F"}), "text");
    ASSERT_TRUE(b.rename({"x", "F"}, "y"));
    EXPECT_TRUE(a.exists({"y", "F"}));
    EXPECT_EQ(a.create_folder(), "New Folder");
    EXPECT_EQ(b.tree().size(), 3u);
}

}  // namespace
}  // namespace quillet
