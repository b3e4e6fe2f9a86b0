/*
 * Checks the two fixed word lists used to build random names, and that name takes one adjective
 * and then one noun from the generator, each chosen by step() modulo the list length.
 */
#include "quillet-model/random_name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace quillet {
namespace {

TEST(RandomName, WordListsAreSortedDistinctAndComplete) {
    // The counts are fixed because each index is step() modulo a list length, so changing a list
    // changes the name every seed gives.
    EXPECT_EQ(kNameAdjectives.size(), 824u);
    EXPECT_EQ(kNameNouns.size(), 193u);
    EXPECT_TRUE(std::is_sorted(kNameAdjectives.begin(), kNameAdjectives.end()));
    EXPECT_TRUE(std::is_sorted(kNameNouns.begin(), kNameNouns.end()));
    EXPECT_EQ(std::set<std::string_view>(kNameAdjectives.begin(), kNameAdjectives.end()).size(),
              824u);
    EXPECT_EQ(std::set<std::string_view>(kNameNouns.begin(), kNameNouns.end()).size(), 193u);
    EXPECT_EQ(kNameAdjectives.front(), "Absent");
    EXPECT_EQ(kNameAdjectives[34], "Ashen");
    EXPECT_EQ(kNameAdjectives.back(), "Zesty");
    EXPECT_EQ(kNameNouns.front(), "Apron");
    EXPECT_EQ(kNameNouns[4], "Bagel");
    EXPECT_EQ(kNameNouns.back(), "Zipper");
}

TEST(RandomName, AdjectiveThenNounFromTwoDraws) {
    Rng rng(777), shadow(777);
    for (int i = 0; i < 200; ++i) {
        // The shadow generator repeats the draws in the same order, adjective first, so swapping
        // the order would fail.
        const std::string adjective(kNameAdjectives[shadow.step() % 824]);
        const std::string noun(kNameNouns[shadow.step() % 193]);
        EXPECT_EQ(name(rng), adjective + " " + noun);
    }
    // Equal states afterwards show that each call to name uses exactly two steps.
    EXPECT_EQ(rng.state(), shadow.state());
}

}  // namespace
}  // namespace quillet
