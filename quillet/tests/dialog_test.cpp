#include "quillet/dialog.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

TEST(CentredOver, CentresRoundsAndStaysTwoUnitsInsideTheEditor) {
    struct Case {
        Rect area;
        dialog::Size size;
        Rect want;
    };
    const dialog::Size editor{1120, 546};
    const Case cases[] = {
        {{0, 0, 1120, 546}, {280, 130}, {420, 208, 280, 130}},
        {{0, 0, 1121, 547}, {280, 130}, {421, 209, 280, 130}},   // 420.5 rounds up
        {{1000, 500, 100, 40}, {260, 74}, {858, 470, 260, 74}},  // pushed in from the corner
        {{-50, -50, 20, 20}, {260, 74}, {2, 2, 260, 74}},
        {{0, 0, 100, 100}, {1200, 600}, {2, 2, 1200, 600}},  // too big: the top left wins
    };
    for (const Case& c : cases)
        EXPECT_EQ(dialog::centred_over(c.area, c.size, editor), c.want)
            << c.area.x << "," << c.area.y;
}

}  // namespace
}  // namespace quillet
