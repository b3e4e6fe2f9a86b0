/*
 * Checks how Reply::and_ merges two replies, and that theme::with sets the current theme only
 * while its action runs.
 */
#include "quillet/panel.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "quillet/theme.h"

namespace quillet {
namespace {

TEST(Reply, AndCombinesByTheFixedPrecedence) {
    const auto p = std::shared_ptr<Panel>();
    const Rect a{1, 2, 3, 4}, b{5, 6, 7, 8};
    // The pairs show Close over Open, Replace over Redraw, Redraw over Nothing and Damage, and
    // Damage over Nothing. Two Damages merge their rects in order.
    EXPECT_TRUE(Reply::and_(Reply::close(), Reply::open(p)).is<Reply::Close>());
    EXPECT_TRUE(Reply::and_(Reply::redraw(), Reply::replace(p)).is<Reply::Replace>());
    EXPECT_TRUE(Reply::and_(Reply::nothing(), Reply::redraw()).is<Reply::Redraw>());
    EXPECT_TRUE(Reply::and_(Reply::damage({a}), Reply::nothing()).is<Reply::Damage>());
    EXPECT_TRUE(Reply::and_(Reply::damage({a}), Reply::redraw()).is<Reply::Redraw>());
    const Reply joined = Reply::and_(Reply::damage({a}), Reply::damage({b}));
    ASSERT_TRUE(joined.is<Reply::Damage>());
    EXPECT_EQ(std::get<Reply::Damage>(joined.kind).rects, (std::vector<Rect>{a, b}));
}

TEST(Theme, WithRestoresThePreviousThemeEvenWhenTheActionThrows) {
    Theme red;
    red.slots[2] = {255, 0, 0, 255};
    EXPECT_EQ(theme::current(), Theme{});
    const Rgba seen = theme::with(red, [] { return theme::current().slots[2]; });
    EXPECT_EQ(seen, (Rgba{255, 0, 0, 255}));
    // Even when the action throws, the default theme is back afterwards.
    EXPECT_THROW(theme::with(red, []() -> int { throw std::runtime_error("x"); }),
                 std::runtime_error);
    EXPECT_EQ(theme::current(), Theme{});
}

}  // namespace
}  // namespace quillet
