/*
 * Checks Layout's queries against a fixed table of ten controls in two page groups: looking up a
 * group index by name, listing the controls of a group ordered by item, hit testing a point on the
 * shown pages, and visibility. The shown vector gives the page on view for each group index, and
 * both hit_test_shown and visible read it.
 */
#include "quillet-core/layout.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace quillet {
namespace {

constexpr uint16_t kKnob = 0, kScope = 8, kMeter = 9, kTab = 12;

// Both groups share these two default skin sets, so each group has pages 0 and 1.
const std::array<SkinSet, 2> kPages{};
const std::array<PageGroupRecord, 2> kGroups{{
    {"fx", kPages, {100, 40, 90, 60}},
    {"op", kPages, {0, 80, 50, 40}},
}};
const std::array<Control, 10> kControls{{
    {{10, 10, 20, 20}, "a", nullptr, kKnob, 0, "", 0, {}},
    {{40, 10, 20, 20}, "b", nullptr, kKnob, 0, "", 1, {}},
    {{110, 50, 20, 20}, "fx0", nullptr, kKnob, 0, "", 2, PageRef{0, 0}},
    {{110, 50, 20, 20}, "fx1", nullptr, kKnob, 0, "", 3, PageRef{0, 1}},
    {{10, 40, 60, 30}, "scope", nullptr, kScope, 0, "", 4, {}},
    {{60, 40, 10, 30}, "meter", nullptr, kMeter, 0, "", 5, {}},
    {{100, 10, 20, 10}, "tab_b", nullptr, kTab, 1, "fx", 6, {}},
    {{125, 10, 20, 10}, "tab_a", nullptr, kTab, 0, "fx", 7, {}},
    {{20, 20, 20, 20}, "over", nullptr, kKnob, 0, "", 8, {}},
    {{150, 10, 10, 10}, "radio", nullptr, 11, 1, "fx", 9, {}},
}};
const Layout kLayout{kControls, kGroups, 200, 120};

TEST(Layout, GroupsAreFoundByNameAndSortedByItem) {
    EXPECT_EQ(kLayout.page_group("op"), uint16_t{1});
    EXPECT_EQ(kLayout.page_group("show"), std::nullopt);
    // tab_a has item 0 and comes first, while tab_b and radio share item 1. An unknown group index
    // such as 7 gives an empty list.
    EXPECT_EQ(kLayout.tabs(0), (std::vector<ControlId>{7, 6, 9}));
    EXPECT_EQ(kLayout.tabs(1), (std::vector<ControlId>{}));
    EXPECT_EQ(kLayout.tabs(7), (std::vector<ControlId>{}));
    EXPECT_EQ(kLayout.radio_group("fx"), (std::vector<ControlId>{7, 6, 9}));
    EXPECT_EQ(kLayout.radio_group("none"), (std::vector<ControlId>{}));
}

TEST(Layout, HitTestTakesTheLastVisibleControlAndSkipsDisplays) {
    struct Case {
        std::vector<uint16_t> shown;
        Point p;
        std::optional<ControlId> want;
    };
    // Point {20, 29} is inside both a (x 10..29) and over (x 20..39), and over comes later in the
    // table. Page 2 does not exist, so neither fx0 nor fx1 answers.
    const Case cases[] = {
        {{0}, {15, 15}, 0},
        {{0}, {10, 10}, 0},             // left and top edges belong to the control
        {{0}, {30, 15}, std::nullopt},  // the right edge does not
        {{0}, {20, 29}, 8},             // the later of two overlapping controls
        {{0}, {25, 25}, 8},
        {{0}, {40, 30}, std::nullopt},  // bottom-right corner of "over" is outside
        {{0}, {50, 50}, std::nullopt},  // only the scope lies here
        {{0}, {65, 50}, std::nullopt},  // scope and meter overlap here
        {{0}, {115, 55}, 2},
        {{1}, {115, 55}, 3},
        {{}, {115, 55}, 2},  // a group beyond the list shows page 0
        {{2}, {115, 55}, std::nullopt},
        {{0}, {-1, -1}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kLayout.hit_test_shown(c.shown, c.p), c.want) << c.p.x << "," << c.p.y;
}

TEST(Layout, VisibilityFollowsTheShownPage) {
    const std::vector<uint16_t> page1{1};
    EXPECT_TRUE(kLayout.visible(0, page1));
    EXPECT_FALSE(kLayout.visible(2, page1));
    EXPECT_TRUE(kLayout.visible(3, page1));
    // An empty list shows page 0 of group 0, so fx1 on page 1 is hidden; id 99 is past the end of
    // the table.
    EXPECT_FALSE(kLayout.visible(3, {}));
    EXPECT_FALSE(kLayout.visible(99, page1));
}

}  // namespace
}  // namespace quillet
